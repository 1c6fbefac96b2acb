#!/bin/bash
# SPDX-License-Identifier: ISC
# The bundle's Turtle files validate against the LV2 schema files that
# lv2-dev installs, and lv2info lists both plug-ins with their ports and the
# twelve factory presets.
source "$(dirname "$0")/host_check_common.sh"
need sord_validate
need lv2info
dpkg-query -W lv2-dev >/dev/null 2>&1 || skip "lv2-dev not installed"

schemas=$(dpkg -L lv2-dev | grep '^/usr/lib/lv2/.*\.ttl$' | sed 's|^|file://|')
ours=$(ls "$bundle"/*.ttl | sed 's|^|file://|')
# shellcheck disable=SC2086
sord_validate $schemas $ours >"$work/validate.log" 2>&1 || { cat "$work/validate.log"; echo "sord_validate failed"; exit 1; }
tail -n 1 "$work/validate.log"
grep -q "Found 0 errors" "$work/validate.log" || { cat "$work/validate.log"; exit 1; }

presets="Banked|Half the Bands|The Other Half|Mids Scoop|Low Ringing|Mid Ringing|High Ringing|Twin Peaks|Presence|Low Boost|Mid Boost|High Boost"
for uri in $stereo_uri $mono_uri; do
  lv2info "$uri" >"$work/info.txt" 2>&1 || { cat "$work/info.txt"; exit 1; }
  ports=$(grep -c "^	Port [0-9]*:" "$work/info.txt")
  want=$([ $uri = $stereo_uri ] && echo 24 || echo 22)
  [ "$ports" -eq "$want" ] || { cat "$work/info.txt"; echo "$uri: $ports ports, want $want"; exit 1; }
  IFS='|'
  for name in $presets; do
    grep -q "^	         $name\$" "$work/info.txt" || { echo "$uri: preset '$name' not listed"; exit 1; }
  done
  unset IFS
  for line in "Symbol:      low_pass" "Name:        Low Pass" "Symbol:      band_5600" \
              "Name:        Bandwdth" "Minimum:     0.050000" "Maximum:     0.950000" \
              "Default:     0.900000" "Symbol:      wet_level" "Maximum:     15.000000" \
              "Default:     2.000000" "Symbol:      dry_level" "Minimum:     -80.000000" \
              "Symbol:      control" "Symbol:      notify" "http://lv2plug.in/ns/ext/state#interface"; do
    grep -q "$line" "$work/info.txt" || { echo "$uri: lv2info does not show '$line'"; exit 1; }
  done
  echo "$uri: $ports ports, 12 presets"
done

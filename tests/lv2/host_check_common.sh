# SPDX-License-Identifier: ISC
# Sourced by the LV2 host checks. Arguments of every check: the bundle, the
# varnel tool, the WAV helper. Gives what tests/support/host_check.sh gives
# (skip, need, a scratch folder $work removed on exit) and an LV2_PATH that
# holds only this bundle and the LV2 schema bundles lv2-dev installs, so
# hosts see no stale copy from ~/.lv2.
. "$(dirname "${BASH_SOURCE[0]}")/../support/host_check.sh"
bundle=$1
varnel=$2
wav_check=$3
shift 3

stereo_uri=urn:quillon:varnel:stereo
mono_uri=urn:quillon:varnel:mono

mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/varnel.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2"

# The ports the renders set, as LV2 symbol=value (render_vst sets the same).
lv2_settings_symbols="wet_level=6 bandwidth=0.3 band_500=-20 low_pass=-64 dry_level=-12"

# Renders IN through the VST build with the settings above: OUT, block size.
render_vst() {
  local in=$1 out=$2 block=$3
  "$varnel" render "$in" "$out" --tail 0 --block "$block" --set "Wet Level=6" --set Bandwidth=0.3 \
    --set 500Hz=-20 --set "Low Pass=-64" --set "Dry Level=-12" >/dev/null
}

#!/bin/sh
# Scans the plug-in with Ardour's VST2 scanner in a throw-away HOME and checks
# what the host would list.
set -eu
plugin="$1"
scanner=/usr/lib/ardour7/ardour-vst-scanner
[ -x "$scanner" ] || { echo "ardour-vst-scanner not installed: skipped"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$plugin"
info=$(cat "$home"/.cache/ardour7/vst/*.v2i)
echo "$info"
for want in 'id="1448234572"' 'name="Varnel"' 'creator="Quillon, Inc."' 'category="Effect"' \
            'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="1"' 'can_process_replace="1"'; do
  case "$info" in
    *"$want"*) ;;
    *) echo "scanner did not report $want"; exit 1 ;;
  esac
done
echo "scanner accepted the plug-in"

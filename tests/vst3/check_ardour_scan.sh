#!/bin/sh
# Scans the VST 3 bundle with Ardour's VST 3 scanner in a throw-away HOME and
# checks what the host would list.
set -eu
bundle="$1"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || { echo "ardour-vst3-scanner not installed: skipped"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$bundle"
info=$(cat "$home"/.cache/ardour7/vst/*.v3i)
echo "$info"
for want in 'uid="0D019EF0B8B746A4A6507E3FAD3EC8C9"' 'name="Varnel"' 'vendor="Quillon, Inc."' \
            'category="Fx|EQ|Filter"' "version=\"$2\"" 'n_inputs="2"' 'n_outputs="2"' \
            'n_midi_inputs="1"'; do
  case "$info" in
    *"$want"*) ;;
    *) echo "scanner did not report $want"; exit 1 ;;
  esac
done
echo "scanner accepted the plug-in"

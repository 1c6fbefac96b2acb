#!/bin/sh
# SPDX-License-Identifier: ISC
# Qtractor's out-of-process plug-in scanner must list Varnel from both
# builds: name, audio 2:2, MIDI 1:0, its controls (17 for the VST build, 19
# with the CLAP Program and Bypass parameters) and, where the build has an editor, GUI.
# Skipped (77) where Qtractor is not installed; CI installs it.
set -eu
vst="$1"; clap="$2"; clap_gui="$3"
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "qtractor_plugin_scan not installed: skipped"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# One request a line, TYPE:PATH (a line without a colon crashes the scanner).
out=$(printf 'CLAP:%s\nVST2:%s\n' "$clap" "$vst" |
  HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout 60 "$scanner")
echo "$out"
check() {  # line prefix, fields that must follow, flag that must be present or ""
  line=$(echo "$out" | grep "^$1|Varnel|" || true)
  [ -n "$line" ] || { echo "no $1 line for Varnel"; exit 1; }
  case "$line" in
    "$1|Varnel|$2|"*) ;;
    *) echo "$1: expected $2, got $line"; exit 1 ;;
  esac
  if [ -n "$3" ]; then
    flags=$(echo "$line" | cut -d'|' -f6)
    case ",$flags," in *",$3,"*) ;; *) echo "$1: no $3 flag in $flags"; exit 1 ;; esac
  fi
}
check VST "2:2|1:0|17:0" GUI
if [ "$clap_gui" = 1 ]; then check CLAP "2:2|1:0|19:0" GUI; else check CLAP "2:2|1:0|19:0" ""; fi
echo "Qtractor's scanner lists both builds"

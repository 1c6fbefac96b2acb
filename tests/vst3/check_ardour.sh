#!/bin/bash
# SPDX-License-Identifier: ISC
# Ardour's headless engine (ardour7-lua, Dummy backend) with the VST 3 build:
# Ardour's own scanner lists it, a session loads it, chooses the program
# Mids Scoop the way Ardour chooses VST 3 programs (its program-change
# parameter), moves Wet Level and Dry Level and exports; the session saved
# and reopened keeps the program's values and the two moved ones, and the
# track's bypass, which Ardour hands to the plug-in's Bypass parameter, and
# exports the same level (the Dummy backend's noise differs from run to run:
# levels are compared there). Then one session
# holds both builds on the same input, the VST 2 one with its polarity
# inverted, both on Mids Scoop: the master bus carries their difference,
# which must stay 60 dB below the input's level (the first session's
# export, whose wet path is at -80 dB). (Not silent: each
# instance's parameter glides start when Ardour creates it and settle a few
# units in the last place apart, so two instances, even of one build, differ
# by about -90 dB here. Our own hosts show the builds bit-identical given the
# same history.)
# ardour7-lua aborts while quitting now and then: ardour_lua_export
# tolerates that once the export is written, and runs a session that died
# before it again (three tries).
# About one comparison session in fifteen, crashed or not, exports a
# difference as loud as the signal itself although both instances report the
# same values: the comparison is taken from up to three sessions, each
# failing one's figures printed. A real difference between the builds shows
# in every session.
# Arguments: Varnel.vst3, varnel.so, the WAV helper.
source "$(dirname "$0")/../support/ardour_common.sh"
bundle=$1
vst=$2
wav_check=$3
need ardour7-lua
need_ardour_scanner vst3
need_ardour_scanner vst
script="$(cd "$(dirname "$0")" && pwd)/ardour_session.lua"
ardour_home
export LXVST_PATH="$work/vst" VST_PATH="$work/vst"
mkdir -p "$HOME/.vst3" "$LXVST_PATH"
cp -r "$bundle" "$HOME/.vst3/Varnel.vst3"
cp "$vst" "$LXVST_PATH/varnel.so"
# Ardour trusts a scanner's cache only if it is newer than the plug-in's
# file, to the second: copies made in the same second as the scan would be
# left out. The copies are dated a minute back.
find "$HOME/.vst3" "$LXVST_PATH" -exec touch -d "1 minute ago" {} +
# Exports as 32-bit float without dither (Ardour's own float WAV format), so
# that samples can be compared.
export VARNEL_PRESET=8a4e7d52-4f0e-4b0c-9d3e-5f1c2a6b7e90
mkdir -p "$HOME/.config/ardour7/export"
cat >"$HOME/.config/ardour7/export/varnel-float.preset" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$VARNEL_PRESET" name="Varnel float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
</ExportPreset>
EOF

# Ardour lists a VST 2 plug-in from its scanner's cache once it has seen the
# file: one run first, then the scanners.
echo 'print("plug-ins listed")' >"$work/first.lua"
timeout 120 ardour7-lua "$work/first.lua" >/dev/null 2>&1 || true
ardour_scan vst3 "$HOME/.vst3/Varnel.vst3" -q
ardour_scan vst "$LXVST_PATH/varnel.so" -q

run() {  # mode folder settings; a failed try's session goes, unless it is reopened
  local stale=("$2/session")
  [ "$1" = reopen ] && stale=()
  VARNEL_MODE=$1 VARNEL_OUT=$2 VARNEL_SETTINGS=${3:-} \
    ardour_lua_export 3 "$2/$1.log" "$script" "${stale[@]}"
}

mkdir -p "$work/vst3"
# Wet Level to -80 dB and Dry Level to 0 dB.
run make "$work/vst3" "15=-80 16=0"
run reopen "$work/vst3"
grep "program loaded" "$work/vst3/make.log"
# The session's bypass went to the plug-in's Bypass parameter and came back.
for log in make reopen; do
  grep "^BYPASS" "$work/vst3/$log.log"
  grep -q "^BYPASS enabled=false active=true" "$work/vst3/$log.log" ||
    { echo "Ardour's bypass did not reach the plug-in's Bypass parameter ($log)"; exit 1; }
done
made=$("$wav_check" rms "$work/vst3/render-make.wav")
reopened=$("$wav_check" rms "$work/vst3/render-reopen.wav")
for session in 1 2 3; do
  rm -rf "$work/both"
  mkdir -p "$work/both"
  run compare "$work/both"
  # From 1 s on: the program's glides have settled.
  difference=$("$wav_check" peak "$work/both/render-compare.wav" 48000)
  awk -v a="$made" -v d="$difference" 'BEGIN { exit !(d == "-inf" || d <= a - 60) }' && break
  echo "note: comparison session $session: the builds' difference peaks at $difference dBFS;" \
    "RMS $("$wav_check" rms "$work/both/render-compare.wav") dBFS"
  grep -E "program loaded|VALUES" "$work/both/compare.log" || true
done

# Mids Scoop's values (1: 0 dB, 4: -40 dB, 7: -64 dB, 14: 0.5) and the two
# moved levels, before and after reopening.
want="VALUES 1=0.000 4=-40.000 7=-64.000 14=0.500 15=-80.000 16=0.000"
for mode in make reopen; do
  got=$(grep "^VALUES" "$work/vst3/$mode.log")
  echo "VST 3, $mode: $got"
  [ "$got" = "$want" ] || { echo "expected $want"; exit 1; }
done
echo "RMS: VST 3 $made dBFS, reopened $reopened dBFS; the two builds' difference" \
  "peaks at $difference dBFS after 1 s"
awk -v a="$made" -v b="$reopened" -v d="$difference" 'BEGIN {
  if (a < -40) { print "the input did not come through"; exit 1 }
  if (a - b < -0.2 || a - b > 0.2) { print "the reopened session sounds different"; exit 1 }
  if (d != "-inf" && d > a - 60) { print "the VST 3 and VST 2 builds sound different"; exit 1 }
}'
echo "Ardour loads, saves and reopens the VST 3 build, which sounds as the VST 2 build"

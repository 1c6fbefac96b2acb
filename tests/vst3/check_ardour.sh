#!/bin/bash
# Ardour's headless engine (ardour7-lua, Dummy backend) with the VST 3 build:
# Ardour's own scanner lists it, a session loads it, chooses the program
# Mids Scoop the way Ardour chooses VST 3 programs (its program-change
# parameter), moves Wet Level and Dry Level and exports; the session saved
# and reopened keeps the program's values and the two moved ones. The same
# session made with the VST 2 build exports the same level. (The Dummy
# backend's sine waves start at a phase, and reach the track at a frequency,
# that vary from run to run: levels are compared, on the dry path, which
# does not depend on the frequency.)
# ardour7-lua 7 corrupts its heap now and then and aborts while quitting
# (with Ardour's own plug-ins as well): an abort after the export was
# written is tolerated; a run that died before is run once more.
# Arguments: Varnel.vst3, varnel.so, the WAV helper.
set -eu
bundle=$1
vst=$2
wav_check=$3
command -v ardour7-lua >/dev/null || { echo "skipped: ardour7-lua not installed"; exit 77; }
for scanner in ardour-vst3-scanner ardour-vst-scanner; do
  [ -x /usr/lib/ardour7/$scanner ] || { echo "skipped: $scanner not installed"; exit 77; }
done
script="$(cd "$(dirname "$0")" && pwd)/ardour_session.lua"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" LXVST_PATH="$work/vst" VST_PATH="$work/vst"
mkdir -p "$HOME/.vst3" "$LXVST_PATH"
cp -r "$bundle" "$HOME/.vst3/Varnel.vst3"
cp "$vst" "$LXVST_PATH/varnel.so"
# Ardour trusts a scanner's cache only if it is newer than the plug-in's
# file, to the second: copies made in the same second as the scan would be
# left out. The copies are dated a minute back.
find "$HOME/.vst3" "$LXVST_PATH" -exec touch -d "1 minute ago" {} +

# Ardour lists a VST 2 plug-in from its scanner's cache once it has seen the
# file: one run first, then the scanners.
echo 'print("plug-ins listed")' >"$work/first.lua"
timeout 120 ardour7-lua "$work/first.lua" >/dev/null 2>&1 || true
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/Varnel.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f -q "$LXVST_PATH/varnel.so"

run() {  # type mode folder settings
  local log="$3/$2.log"
  for attempt in 1 2; do
    status=0
    VARNEL_TYPE=$1 VARNEL_MODE=$2 VARNEL_OUT=$3 VARNEL_SETTINGS=${4:-} \
      timeout 180 ardour7-lua "$script" >"$log" 2>&1 ||
      status=$?
    [ $status -eq 0 ] && return 0
    if grep -q "^export written" "$log"; then
      echo "note: ardour7-lua exited with $status while quitting, after the export was written"
      return 0
    fi
    tail -n 20 "$log"
    [ $attempt = 2 ] && { echo "ardour7-lua failed twice ($1 $2)"; exit 1; }
    echo "note: ardour7-lua exited with $status before the export was written; once more"
    [ "$2" = make ] && rm -rf "$3/session"
  done
}

mkdir -p "$work/vst3" "$work/vst2"
# Wet Level to -80 dB and Dry Level to 0 dB: the ends of their ranges, 0 and
# 1 for the VST 2 build, so both builds get the very same values.
run VST3 make "$work/vst3" "15=-80 16=0"
run VST3 reopen "$work/vst3"
run LXVST make "$work/vst2" "15=0 16=1"
grep "program loaded" "$work/vst3/make.log"

# Mids Scoop's values (1: 0 dB, 4: -40 dB, 7: -64 dB, 14: 0.5) and the two
# moved levels, before and after reopening.
want="VALUES 1=0.000 4=-40.000 7=-64.000 14=0.500 15=-80.000 16=0.000"
for mode in make reopen; do
  got=$(grep "^VALUES" "$work/vst3/$mode.log")
  echo "VST 3, $mode: $got"
  [ "$got" = "$want" ] || { echo "expected $want"; exit 1; }
done
levels=()
for render in vst3/render-make vst3/render-reopen vst2/render-make; do
  levels+=("$("$wav_check" rms "$work/$render.wav")")
done
echo "RMS: VST 3 ${levels[0]} dBFS, reopened ${levels[1]} dBFS, VST 2 ${levels[2]} dBFS"
awk -v a="${levels[0]}" -v b="${levels[1]}" -v c="${levels[2]}" 'BEGIN {
  if (a < -40) { print "the input did not come through"; exit 1 }
  d1 = a - b; d2 = a - c
  if (d1 < -0.2 || d1 > 0.2 || d2 < -0.2 || d2 > 0.2) { print "levels differ"; exit 1 }
}'
echo "Ardour loads, saves and reopens the VST 3 build, which sounds as the VST 2 build"

#!/bin/bash
# SPDX-License-Identifier: ISC
# Ardour's headless engine (ardour7-lua, Dummy backend) loads the stereo and
# the mono plug-in by URI and exports its sine-wave input through them twice,
# with Wet Level at -80 dB: with Dry Level at 0 dB the input comes through,
# with Dry Level at -80 dB the render must be at least 60 dB quieter. The dry
# path does not depend on the sine's frequency, so the levels are stable.
# Before the first stereo render Ardour loads the factory preset Mids Scoop,
# which must set the ports to that program's values.
# ardour7-lua aborts while quitting in about a third of the runs, with
# Ardour's own a-comp as often as with Varnel (valgrind finds no error in
# the plug-in): ardour_lua_export tolerates that once the export is written,
# and runs a session that died before it once more.
source "$(dirname "$0")/host_check_common.sh"
source "$(dirname "$0")/../support/ardour_common.sh"
need ardour7-lua
ardour_home

for channels in 2 1; do
  uri=$([ $channels = 2 ] && echo $stereo_uri || echo $mono_uri)
  levels=()
  for dry in 0 -80; do
    out="$work/ardour-$channels-$dry"
    mkdir -p "$out"
    preset=""
    [ $channels = 2 ] && [ $dry = 0 ] && preset="Mids Scoop"
    VARNEL_PRESET=$preset VARNEL_EXPECT="1=0 3=-20 4=-40 7=-64 11=-20 14=0.5 15=1 16=-80" \
    VARNEL_URI=$uri VARNEL_CHANNELS=$channels VARNEL_OUT=$out VARNEL_DRY=$dry \
      ardour_lua_export 2 "$out/log" "$(dirname "$0")/ardour_render.lua" \
      "$out/render.wav" "$out/session"
    grep "plug-in .* loaded\|preset .* loaded" "$out/log"
    [ -f "$out/render.wav" ] || { tail -n 40 "$out/log"; echo "no render.wav"; exit 1; }
    levels+=("$("$wav_check" rms "$out/render.wav")")
  done
  echo "$uri: RMS ${levels[0]} dBFS with Dry Level 0 dB, ${levels[1]} dBFS with -80 dB"
  awk -v open="${levels[0]}" -v closed="${levels[1]}" 'BEGIN {
    if (open < -40) { print "the input did not come through at Dry Level 0 dB"; exit 1 }
    if (open - closed < 60) { print "Dry Level -80 dB lowered the output by only " open - closed " dB"; exit 1 }
  }'
done

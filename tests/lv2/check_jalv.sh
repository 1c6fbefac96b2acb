#!/bin/bash
# SPDX-License-Identifier: ISC
# jalv's GTK front-end shows Varnel's editor: on an Xvfb of its own and a JACK
# server of its own (dummy driver, a unique name), jalv.gtk3 loads the stereo
# plug-in with its UI; lv2_ui_probe finds the editor embedded in jalv's
# window, checks the knobs, drags one, starts and cancels a MIDI learn (the
# outline comes back from the DSP through jalv), saves a screenshot
# (VARNEL_SCREENSHOT, else into the scratch folder) and closes the window.
# jalv must then exit by itself, leaving no process behind. A second run loads the factory preset
# Mids Scoop from the command line (jalv.gtk3 --preset): the knobs must show
# that program's values.
#   extra argument: the lv2_ui_probe helper
source "$(dirname "$0")/host_check_common.sh"
probe=$1
need jalv.gtk3
need jackd
need Xvfb

pids=""
stop_all() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
}
cleanup_hooks="stop_all"

# A display of our own: the probe's pointer drag must not meet other tests'.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids="$! $pids"
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# A JACK server of our own, found by name.
export JACK_DEFAULT_SERVER="varnel-lv2-check-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jack.log" 2>&1 &
jack_pid=$!
pids="$jack_pid $pids"
sleep 1
kill -0 $jack_pid 2>/dev/null || { cat "$work/jack.log"; echo "jackd did not start"; exit 1; }

export NO_AT_BRIDGE=1 GTK_A11Y=none

# One jalv.gtk3 session: the program its knobs must show, a screenshot file,
# then jalv's own options.
run_jalv() {
  local program=$1 shot=$2
  shift 2
  jalv.gtk3 "$@" "$stereo_uri" >"$work/jalv.log" 2>&1 &
  local jalv_pid=$!
  pids="$jalv_pid $pids"
  if ! "$probe" "$shot" "$program"; then
    cat "$work/jalv.log"
    exit 1
  fi
  # Closing the window ends jalv.
  for _ in $(seq 100); do kill -0 $jalv_pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $jalv_pid 2>/dev/null; then
    cat "$work/jalv.log"
    echo "jalv.gtk3 still runs 10 s after its window was closed"
    exit 1
  fi
  wait $jalv_pid || { cat "$work/jalv.log"; echo "jalv.gtk3 exited with an error"; exit 1; }
  local left
  left=$(pgrep -f "jalv.gtk3 .*$stereo_uri" || true)
  [ -z "$left" ] || { echo "processes left behind: $left"; exit 1; }
  echo "jalv.gtk3 closed cleanly"
}

shot=${VARNEL_SCREENSHOT:-$work/jalv.png}
run_jalv 0 "$shot"
echo "screenshot: $shot"
run_jalv 3 "$work/jalv-preset.png" --preset urn:quillon:varnel:preset:3

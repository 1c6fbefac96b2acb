#!/bin/bash
# Ardour's headless engine (ardour7-lua, Dummy backend) hands its bypass to
# the stereo plug-in's lv2:enabled port (the plug-in stays in the signal and
# crossfades), and a saved session keeps the plug-in bypassed when it is
# opened again. Like check_ardour.sh, an abort while quitting after the work
# was done is tolerated (ardour7-lua 7 corrupts its heap now and then).
source "$(dirname "$0")/host_check_common.sh"
need ardour7-lua
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

# Ardour numbers a plug-in's parameters by its control input ports: the
# enabled port is the eighteenth, after the seventeen controls.
port=17
for step in create reopen; do
  done_line=$([ $step = create ] && echo "session saved" || echo "bypass kept")
  status=0
  VARNEL_URI=$stereo_uri VARNEL_OUT=$work VARNEL_STEP=$step VARNEL_PORT=$port \
    timeout 180 ardour7-lua "$(dirname "$0")/ardour_bypass.lua" >"$work/$step.log" 2>&1 || status=$?
  grep "^inserted\|^bypassed\|^reopened" "$work/$step.log" || true
  if ! grep -q "^$done_line" "$work/$step.log"; then
    tail -n 30 "$work/$step.log"
    echo "ardour7-lua did not get to '$done_line' (exit $status)"
    exit 1
  fi
  [ $status -eq 0 ] || echo "note: ardour7-lua exited with $status while quitting, after '$done_line'"
done

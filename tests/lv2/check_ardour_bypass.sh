#!/bin/bash
# SPDX-License-Identifier: ISC
# Ardour's headless engine (ardour7-lua, Dummy backend) hands its bypass to
# the stereo plug-in's lv2:enabled port (the plug-in stays in the signal and
# crossfades), and a saved session keeps the plug-in bypassed when it is
# opened again.
source "$(dirname "$0")/host_check_common.sh"
source "$(dirname "$0")/../support/ardour_common.sh"
need ardour7-lua
ardour_home

# Ardour numbers a plug-in's parameters by its control input ports: the
# enabled port is the eighteenth, after the seventeen controls.
for step in create reopen; do
  done_line=$([ $step = create ] && echo "session saved" || echo "bypass kept")
  # A failed creation leaves a half session; a reopening only reads.
  leftovers=$([ $step = create ] && echo "$work/session" || echo "$work/none")
  VARNEL_URI=$stereo_uri VARNEL_OUT=$work VARNEL_STEP=$step VARNEL_PORT=17 \
    ardour_lua_until 2 "$work/$step.log" "$(dirname "$0")/ardour_bypass.lua" "$done_line" \
    "$leftovers"
  grep "^inserted\\|^bypassed\\|^reopened" "$work/$step.log"
  grep -q "^$done_line" "$work/$step.log" || { tail -n 30 "$work/$step.log"; exit 1; }
done

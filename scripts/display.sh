# SPDX-License-Identifier: ISC
# Sourced by the test scripts: when no X display is set, starts a virtual one
# (Xvfb) on the given display number and stops it when the script exits.
ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  export DISPLAY=":$1"
  # -noreset: a server whose last client leaves would otherwise reset and
  # refuse the next connection for a moment.
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

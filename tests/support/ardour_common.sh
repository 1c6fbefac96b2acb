# SPDX-License-Identifier: ISC
# Sourced by the checks against Ardour 7 (the VST 2, VST 3 and LV2 builds):
# its plug-in scanners and what they cache, a private home for its
# configuration, and its Lua session tool run until it has written an
# export. The Lua scripts those checks run load ardour_common.lua (named by
# VARNEL_ARDOUR_LUA) for what they share.
. "$(dirname "${BASH_SOURCE[0]}")/host_check.sh"

ardour_lib=/usr/lib/ardour7
export VARNEL_ARDOUR_LUA
VARNEL_ARDOUR_LUA="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/ardour_common.lua"

# Skips unless Ardour's scanner for KIND (vst or vst3) is installed.
need_ardour_scanner() {
  [ -x "$ardour_lib/ardour-$1-scanner" ] || skip "ardour-$1-scanner not installed"
}

# Ardour writes its configuration and caches in this home, in $work.
ardour_home() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$HOME"
}

# Ardour's scanner for KIND (vst or vst3) on FILE, forced; further
# arguments (-q) go to the scanner.
ardour_scan() {
  local kind=$1 file=$2
  shift 2
  LD_LIBRARY_PATH=$ardour_lib "$ardour_lib/ardour-$kind-scanner" -f "$@" "$file"
}

# Scans FILE with the scanner for KIND and fails unless the entry it caches
# holds each of the further arguments.
ardour_scan_lists() {
  local kind=$1 file=$2 info want
  shift 2
  ardour_scan "$kind" "$file"
  info=$(cat "$HOME"/.cache/ardour7/vst/*."$([ "$kind" = vst ] && echo v2i || echo v3i)")
  echo "$info"
  for want in "$@"; do
    case "$info" in
      *"$want"*) ;;
      *) echo "scanner did not report $want"; exit 1 ;;
    esac
  done
  echo "scanner accepted the plug-in"
}

# Runs ardour7-lua on SCRIPT, its output in LOG, up to TRIES times, until
# it has printed a line starting with DONE; the paths after them are removed
# before each try (what a failed try left). ardour7-lua 7 corrupts its heap
# now and then and aborts while quitting, with Ardour's own plug-ins as well:
# an abort after DONE counts as done; a run that died before it is tried
# again.
ardour_lua_until() {
  local tries=$1 log=$2 script=$3 done_line=$4 attempt status
  shift 4
  for ((attempt = 1; attempt <= tries; ++attempt)); do
    rm -rf "$@"
    status=0
    timeout 180 ardour7-lua "$script" >"$log" 2>&1 || status=$?
    [ $status -eq 0 ] && return 0
    if grep -q "^$done_line" "$log"; then
      echo "note: ardour7-lua exited with $status while quitting, after '$done_line'"
      return 0
    fi
    tail -n 20 "$log"
    [ $attempt = "$tries" ] && { echo "ardour7-lua failed $tries times ($log)"; exit 1; }
    echo "note: ardour7-lua exited with $status before '$done_line'; again"
  done
}

# The same for a script that ends by writing an export.
ardour_lua_export() {
  local tries=$1 log=$2 script=$3
  shift 3
  ardour_lua_until "$tries" "$log" "$script" "export written" "$@"
}

#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# scripts/setup.sh waits for a package manager that is busy elsewhere: with
# the dpkg front-end lock held by another process (as unattended upgrades
# hold it after boot), apt_get says what it waits for, then succeeds once
# the lock is free; with no time left it gives up and says so. As root
# only (the lock is root's); skipped (77) otherwise.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to hold the dpkg lock"; exit 77; }
command -v python3 >/dev/null || { echo "skipped: no python3"; exit 77; }
lock=/var/lib/dpkg/lock-frontend
[ -e "$lock" ] || { echo "skipped: no $lock"; exit 77; }

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT

# Holds the lock as apt does (a POSIX record lock) for $1 seconds.
hold_lock() {
  python3 -c '
import fcntl, sys, time
f = open(sys.argv[1], "w")
fcntl.lockf(f, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(float(sys.argv[2]))' "$lock" "$1" >"$work/held" &
  holder=$!
  for _ in $(seq 100); do
    grep -q held "$work/held" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "could not take the lock to start with"
}

source "$source_dir/scripts/apt_wait.sh"
export DEBIAN_FRONTEND=noninteractive

# Busy for 8 s: waited for, then done.
hold_lock 8
start=$(date +%s)
VARNEL_APT_WAIT=120 apt_get install -y -qq >/dev/null 2>"$work/err"
status=$?
elapsed=$(($(date +%s) - start))
cat "$work/err"
[ "$status" -eq 0 ] || fail "apt_get failed ($status) instead of waiting"
grep -q "waiting for the package manager" "$work/err" || fail "no line said what it waits for"
[ "$elapsed" -ge 5 ] || fail "done after ${elapsed} s, before the lock was free"
wait "$holder" 2>/dev/null
holder=""

# Busy past the limit: it gives up with a message, not at once.
hold_lock 30
VARNEL_APT_WAIT=5 apt_get install -y -qq >/dev/null 2>"$work/err"
status=$?
cat "$work/err"
[ "$status" -ne 0 ] || fail "apt_get succeeded while the lock was held"
grep -q "still busy after 5 s" "$work/err" || fail "giving up said nothing"
echo "setup waits for a busy package manager"

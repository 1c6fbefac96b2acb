# SPDX-License-Identifier: ISC
# apt-get that waits its turn. On a freshly booted machine unattended
# upgrades (or another apt) may hold the package manager's locks for
# minutes; apt-get would fail at once with "Could not get lock". This runs
# it again every few seconds, saying what it waits for, until it gets the
# locks or VARNEL_APT_WAIT seconds (default 900) have passed. Any other
# failure ends at once. Sourced by setup.sh; `apt_get ARGS...` as apt-get.

apt_get() {
  local limit=${VARNEL_APT_WAIT:-900} waited=0 said=0 status errors
  errors=$(mktemp)
  while :; do
    # apt's own wait for the dpkg lock, in short steps so the lists lock
    # (apt-get update), which it does not wait for, gets the same loop.
    if ${sudo:-} apt-get -o DPkg::Lock::Timeout=5 "$@" 2>"$errors"; then
      status=0
    else
      status=$?
    fi
    if [ "$status" -eq 0 ] || ! grep -qiE "could not get lock|unable to acquire the dpkg frontend lock|unable to lock" "$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ "$waited" -ge "$limit" ]; then
      cat "$errors" >&2
      echo "setup.sh: the package manager was still busy after ${limit} s; giving up" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ "$said" -eq 0 ]; then
      local holder
      holder=$(grep -oiE "held by process [0-9]+( \([^)]*\))?" "$errors" | head -n 1)
      echo "setup.sh: waiting for the package manager to finish (its lock is ${holder:-held by another program}; up to ${limit} s)" >&2
      said=1
    fi
    sleep 5
    waited=$((waited + 10))
  done
}

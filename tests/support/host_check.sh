# SPDX-License-Identifier: ISC
# Sourced by the checks against real hosts (tests/lv2/host_check_common.sh,
# ardour_common.sh): skipping where a host is missing, and a scratch folder
# ($work) removed on exit, after the cleanup_hooks a check adds.
[ -n "${varnel_host_check:-}" ] && return 0
varnel_host_check=1
set -eu

# Exit code CTest counts as skipped.
skip() { echo "skipped: $*"; exit 77; }
need() { command -v "$1" >/dev/null 2>&1 || skip "$1 not installed"; }

work=$(mktemp -d)
cleanup_hooks=""
cleanup() {
  for hook in $cleanup_hooks; do "$hook" || true; done
  rm -rf "$work"
}
trap cleanup EXIT

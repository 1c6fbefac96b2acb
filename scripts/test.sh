#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Runs every test suite: set-up, build, CTest (GUI tests on a virtual X
# display when no display is available), then the sanitizer suites and a
# short fuzzing round. Exits non-zero when any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build tests
bash scripts/build.sh

source scripts/display.sh
ensure_display 97

passed=0
failed=0
run_suite() {  # name, command...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "== $name FAILED"; fi
}
run_suite "main suite" ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ "${VARNEL_QUICK_TESTS:-0}" != 1 ]; then
  run_suite "sanitizer suites" bash scripts/sanitizers.sh
  run_suite "fuzzing" bash scripts/fuzz.sh --ci
  # The package suite installs into the system: only where we are root (CI).
  if [ "$(id -u)" -eq 0 ]; then run_suite "package" bash scripts/check_package.sh; fi
fi
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

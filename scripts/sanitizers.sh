#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the project with clang twice and runs the tests under the
# sanitizers: the whole suite under AddressSanitizer + UndefinedBehavior-
# Sanitizer (build-asan/), the threaded tests (label "threads") under
# ThreadSanitizer (build-tsan/). Prints a summary; exits non-zero if either
# suite fails or a sanitizer reports anything.
set -euo pipefail
cd "$(dirname "$0")/.."
asan_dir=${ASAN_BUILD_DIR:-build-asan}
tsan_dir=${TSAN_BUILD_DIR:-build-tsan}
jobs=${JOBS:-2}

configure() {  # build dir, sanitizers
  CC=clang CXX=clang++ cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNEL_BUILD_BENCH=OFF -DVARNEL_UNITY_BUILD=OFF -DVARNEL_SANITIZE="$2" >/dev/null
}

# The GUI tests and the editor parts of the reliability tests need a display.
source scripts/display.sh
ensure_display 96

# Any report stops the process, so the test fails; leaks are checked at exit.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/reliability/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export VARNEL_STRESS_SECONDS=${VARNEL_STRESS_SECONDS:-4}

status=0
start=$SECONDS
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole suite ($asan_dir)"
configure "$asan_dir" address,undefined
cmake --build "$asan_dir" -j"$jobs"
# Ardour's and Qtractor's scanners are not instrumented, so they cannot load an instrumented
# plug-in; the ordinary suite runs that check.
if ctest --test-dir "$asan_dir" --output-on-failure -j"$jobs" -E '^(plugin_ardour_scanner|clap_qtractor_scanner|vst3_ardour_scanner|vst3_ardour_headless)$' \
     > "$asan_dir/sanitizer-tests.log" 2>&1; then asan="passed"; else asan="FAILED"; status=1; fi
grep -E "tests passed|tests failed" "$asan_dir/sanitizer-tests.log" || true
[ "$asan" = passed ] || tail -n 80 "$asan_dir/sanitizer-tests.log"
asan_time=$((SECONDS - start))

start=$SECONDS
echo "== ThreadSanitizer: threaded tests ($tsan_dir)"
configure "$tsan_dir" thread
cmake --build "$tsan_dir" -j"$jobs" --target varnel test_thread_stress test_lifetime test_clap_threads test_vst3_threads
if ctest --test-dir "$tsan_dir" --output-on-failure -L threads \
     > "$tsan_dir/sanitizer-tests.log" 2>&1; then tsan="passed"; else tsan="FAILED"; status=1; fi
grep -E "tests passed|tests failed" "$tsan_dir/sanitizer-tests.log" || true
[ "$tsan" = passed ] || tail -n 80 "$tsan_dir/sanitizer-tests.log"
grep -h "held .* audio blocks" "$tsan_dir"/Testing/Temporary/LastTest.log 2>/dev/null | head -n 1 || true
tsan_time=$((SECONDS - start))

echo "== Sanitizer summary"
echo "  ASan+UBSan, whole suite:    $asan (${asan_time}s, log $asan_dir/sanitizer-tests.log)"
echo "  TSan, threaded tests:       $tsan (${tsan_time}s, log $tsan_dir/sanitizer-tests.log)"
exit $status

#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the fuzz targets (tests/fuzz) with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/ and runs each from its
# committed seed corpus for a bounded time:
#   scripts/fuzz.sh --ci        about a minute in all (CI)
#   scripts/fuzz.sh SECONDS     SECONDS per target (default 60)
# Inputs that find new paths go to build-fuzz/corpus/<target>/ (the committed
# seeds stay as they are); an input that crashes or fails a check is saved in
# build-fuzz/findings/. Reports executions and executions per second per
# target; exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${JOBS:-2}

seconds=60
case "${1:-}" in
  --ci) seconds=12 ;;
  "") ;;
  *) seconds=$1 ;;
esac

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEL_BUILD_BENCH=OFF -DVARNEL_SANITIZE=address,undefined -DVARNEL_FUZZ=ON >/dev/null
targets=$(cmake --build "$build_dir" --target help | sed -n 's/^\.\.\. \(fuzz_[a-z0-9_]*\).*/\1/p' | sort)
# shellcheck disable=SC2086
cmake --build "$build_dir" -j"$jobs" --target $targets

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$build_dir/findings"
status=0
summary=""
for target in $targets; do
  name=${target#fuzz_}
  work="$build_dir/corpus/$name"
  mkdir -p "$work"
  log="$build_dir/$target.log"
  echo "== $target: ${seconds}s"
  if "$build_dir/tests/fuzz/$target" "$work" "tests/fuzz/corpus/$name" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
       -print_final_stats=1 -artifact_prefix="$build_dir/findings/$name-" >"$log" 2>&1; then
    result="clean"
  else
    result="FOUND SOMETHING (see $log)"
    status=1
    grep -E "ERROR|fuzz check failed|runtime error|Test unit written" "$log" | head -n 5 || true
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  summary+=$(printf '  %-18s %10s runs %8s runs/s  %s' "$target" "${runs:-?}" "${rate:-?}" "$result")$'\n'
done

echo "== Fuzzing summary (${seconds}s per target)"
printf '%s' "$summary"
exit $status

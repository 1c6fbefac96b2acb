#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Instructions per stereo frame of one host block (stereo, 512 frames,
# 44.1 kHz) through each plug-in format, counted by callgrind, and each
# format's overhead against the VST build: figures that do not move with
# machine load. Valgrind hides AVX-512, so the effect runs its AVX2 build.
#
#   bench/callgrind_formats.sh [BUILD_DIR]   (default: build; needs valgrind
#                                             and the bench_formats target)
set -euo pipefail

build=${1:-build}
bench="$build/bench/bench_formats"
[ -x "$bench" ] || { echo "no $bench: build the bench_formats target first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

calls=200
frames=$((calls * 512))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {
  local out="$work/callgrind.out"
  rm -f "$out"
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*measuredCalls*' \
    "$bench" --count "$1" "$calls" >/dev/null 2>&1 || { echo -; return; }
  awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

vst=$(count format/vst)
printf '%-18s %14s %10s\n' case "instr/frame" "vs VST"
for name in format/direct format/vst format/lv2 format/clap format/clap-param; do
  total=$([ "$name" = format/vst ] && echo "$vst" || count "$name")
  awk -v n="$name" -v t="$total" -v v="$vst" -v f="$frames" 'BEGIN {
    if (t == "-") { printf "%-18s %14s\n", n, "not run"; exit }
    printf "%-18s %14.2f %+9.2f%%\n", n, t / f, v == "-" ? 0 : (t / v - 1) * 100 }'
done

#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Instructions per frame of Varnel's processReplacing, plain and fast (SSE2 and
# AVX2 builds of the filter bank), counted by callgrind: figures that do not
# move with machine noise. Valgrind runs no AVX-512 (and hides it from the
# program), so the AVX-512 build is timed by bench_processing only.
#
#   scripts/callgrind.sh [BUILD_DIR]     (default: build; needs valgrind and
#                                         the callgrind_driver target built)
set -euo pipefail

build=${1:-build}
driver="$build/bench/callgrind_driver"
[ -x "$driver" ] || { echo "no $driver: build the callgrind_driver target first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

frames=16384
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions executed by the driver's measured calls of processReplacing;
# "-" where the driver cannot run that engine (a processor without AVX2).
count() {
  local out="$work/callgrind.out"
  rm -f "$out"
  valgrind --tool=callgrind --callgrind-out-file="$out" \
    --toggle-collect=measuredCalls \
    "$driver" "$@" >/dev/null 2>&1 || { echo -; return; }
  awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

printf '%-14s %6s %-10s %10s %10s %10s %14s\n' path block kind plain sse2 avx2 "avx2 / plain"
run() {
  local channels=$1 block=$2 kind=$3 extra=${4:-}
  local plain sse2 avx2
  plain=$(count plain "$channels" "$block" "$frames" $extra)
  sse2=$(count sse2 "$channels" "$block" "$frames" $extra)
  avx2=$(count avx2 "$channels" "$block" "$frames" $extra)
  # The driver runs whole blocks: FRAMES rounded up to a multiple of BLOCK.
  awk -v c="$channels" -v b="$block" -v k="$kind" -v p="$plain" -v s="$sse2" -v a="$avx2" \
    -v n=$(( (frames + block - 1) / block * block )) \
    'function per(x) { return x == "-" ? "-" : sprintf("%.1f", x / n) }
     BEGIN { printf "%-14s %6d %-10s %10s %10s %10s %14s\n", c, b, k, per(p), per(s), per(a),
             a == "-" ? "-" : sprintf("%.3f", a / p) }'
}

for channels in stereo mono-to-both mono; do
  for block in 16 17 64 512; do
    run "$channels" "$block" steady
  done
done
for block in 16 512; do
  run stereo "$block" same-q same-value
  run stereo "$block" glide glide
done
echo "(instructions per frame; a frame is one sample of every channel the path runs;"
echo " same-q sets the bandwidth to its own value every call, glide swings it)"

#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Configures and builds into build/ (override with BUILD_DIR): everything, or
# with --main only the plug-ins and the tool (no tests, benchmarks or fuzz
# targets). Other arguments go to cmake. Both use the same build folder, so
# a full build after a --main one compiles only what the tests add.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
# Ninja compiles a library's sources while the libraries it links still
# compile, where Make finishes them first: a quarter off a clean build on two
# cores. A build folder keeps the generator it was first configured with.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
parts=(-DVARNEL_BUILD_TESTS=ON -DVARNEL_BUILD_BENCH=ON)
if [ "${1:-}" = --main ]; then
  parts=(-DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_BENCH=OFF)
  shift
fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${parts[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

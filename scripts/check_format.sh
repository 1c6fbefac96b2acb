#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Every C and C++ file of ours is formatted as .clang-format says. Prints
# the files that are not and fails if there are any. To fix them:
#   scripts/check_format.sh --fix
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' '*.inc')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exec "$0"
fi
unformatted=$(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
  echo "not formatted as .clang-format says (scripts/check_format.sh --fix):"
  echo "$unformatted"
  exit 1
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Every C and C++ line of ours fits .clang-format's column limit. Prints the
# lines that do not and fails if there are any. To fix them:
#   scripts/check_columns.sh --fix   (reformats just those lines)
set -euo pipefail
cd "$(dirname "$0")/.."
limit=$(sed -n 's/^ColumnLimit: *//p' .clang-format)
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' '*.inc')
long=$(awk -v limit="$limit" 'length > limit { print FILENAME ":" FNR ": " length " columns" }' "${files[@]}")
if [ -n "$long" ] && [ "${1:-}" = --fix ]; then
  # One clang-format call per file, with all its long lines, so that the
  # line numbers still hold.
  awk -v limit="$limit" 'length > limit { lines[FILENAME] = lines[FILENAME] " --lines=" FNR ":" FNR }
       END { for (f in lines) print f lines[f] }' "${files[@]}" |
    while read -r file ranges; do
      # shellcheck disable=SC2086
      clang-format -i $ranges "$file"
    done
  exec "$0"
fi
if [ -n "$long" ]; then
  echo "lines longer than $limit columns:"
  echo "$long"
  exit 1
fi

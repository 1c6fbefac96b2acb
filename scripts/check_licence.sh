#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Every source and script file of the project says its licence in its first
# lines: "SPDX-License-Identifier: ISC" (after a #! line where there is one).
# Reads the files git tracks; skipped (77) outside a git checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout"; exit 77; }
missing=0
while IFS= read -r file; do
  case $file in
    tests/fuzz/corpus/*) continue ;;
    *.h | *.hpp | *.c | *.cpp | *.inc | *.sh | *.py | *.cmake | *.lua | */CMakeLists.txt | \
      CMakeLists.txt | .ci/run | packaging/varnel.bash-completion) ;;
    *) continue ;;
  esac
  [ -f "$file" ] || continue
  if ! head -n 3 "$file" | grep -q "SPDX-License-Identifier: ISC"; then
    echo "no SPDX-License-Identifier in the first lines of $file"
    missing=$((missing + 1))
  fi
done < <(git ls-files)
[ "$missing" -eq 0 ] && echo "every source and script file names its licence"
[ "$missing" -eq 0 ]

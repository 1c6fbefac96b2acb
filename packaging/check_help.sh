#!/bin/bash
# SPDX-License-Identifier: ISC
# Checks that varnel's help texts, and the manual page made from them, name
# every command and every option the tool accepts, and nothing it refuses.
# usage: check_help.sh VARNEL SOURCE_DIR MANPAGE.1
#
# The options are every option name written as a string in tools/ (the
# commands' option tables); a command accepts an option when
# `varnel COMMAND OPTION x --help` parses (unknown options end with exit 2).
set -uo pipefail
tool=$1 source_dir=$2 manpage=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Does the text name this word as a whole (not a prefix of --set-normalized)?
names() { grep -qE -- "(^|[^a-z-])$2([^a-z-]|$)" <<<"$1"; }

top_help=$("$tool" --help) || fail "varnel --help failed"
commands=$(awk '/^commands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1 }' <<<"$top_help")

# The commands main() dispatches are the ones the help lists.
dispatched=$(grep -oE 'command == "[a-z]+"' "$source_dir/tools/main.cpp" | sed -E 's/.*"(.*)"/\1/' |
             grep -vx help | sort -u)
[ "$dispatched" = "$(sort -u <<<"$commands")" ] ||
  fail "commands in main.cpp ($(echo $dispatched)) differ from 'varnel --help' ($(echo $commands))"
names "$top_help" --version || fail "'varnel --help' does not mention --version"
"$tool" --version | grep -qE '^varnel [0-9]+\.[0-9]+\.[0-9]+$' || fail "varnel --version: $("$tool" --version)"

options=$(grep -ohE '"--?[a-z][a-z-]*"' "$source_dir"/tools/*.cpp "$source_dir"/tools/*.h | tr -d '"' |
          grep -vxE -- '--help|-h|--version' | sort -u)
[ -n "$options" ] || fail "no option names found in tools/"

rendered=$(MANWIDTH=200 man -l "$manpage" 2>&1) || fail "man cannot render $manpage"
for command in $commands; do
  help=$("$tool" "$command" --help) || { fail "varnel $command --help failed"; continue; }
  names "$rendered" "varnel $command" || fail "the manual page has no section for $command"
  for option in $options; do
    "$tool" "$command" "$option" x --help >/dev/null 2>&1
    accepted=$?
    if [ $accepted -eq 0 ] && ! names "$help" "$option"; then
      fail "varnel $command accepts $option but its help does not say so"
    elif [ $accepted -eq 2 ] && names "$help" "$option"; then
      fail "varnel $command --help names $option but the command refuses it"
    fi
    if names "$help" "$option" && ! names "$rendered" "$option"; then
      fail "the manual page lacks $option of $command"
    fi
  done
done

[ $failures -eq 0 ] && echo "help texts and manual page cover every command and option"
[ $failures -eq 0 ]

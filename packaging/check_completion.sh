#!/bin/bash
# SPDX-License-Identifier: ISC
# Drives the bash completion as bash would for a table of command lines and
# checks what it offers.
# usage: check_completion.sh VARNEL COMPLETION_SCRIPT
set -u
bash_completion=/usr/share/bash-completion/bash_completion
[ -r $bash_completion ] || { echo "bash-completion not installed: skipped"; exit 77; }
tool=$(realpath "$1")
source $bash_completion
source "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir folder && touch song.wav mine.fxp

offers() {  # the completions of a command line, the cursor at its end
  COMP_LINE="$tool ${1#varnel }"
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _varnel varnel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
# line | what it must offer, sorted
cases=(
  "varnel re|render"
  "varnel p|plot preset"
  "varnel --v|--version"
  "varnel render --fl|--float"
  "varnel render --set|--set --set-normalized"
  "varnel plot --a|--all"
  "varnel demo --|--help --jobs --plugin"
  "varnel preset s|save show"
  "varnel render --program |"
  "varnel render --preset m|mine.fxp"
  "varnel render s|song.wav"
  "varnel gui --screenshot f|folder"
)
for case in "${cases[@]}"; do
  line=${case%%|*} want=${case#*|}
  got=$(offers "$line")
  [ "$got" = "$want" ] || { echo "FAIL: '$line' offers '$got', expected '$want'"; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] && echo "completion: ${#cases[@]} command lines complete as expected"
[ $failures -eq 0 ]

#!/bin/sh
# SPDX-License-Identifier: ISC
# Writes varnel's manual page from the template and the tool's own help:
# `varnel --help` gives the list of commands, and each `varnel COMMAND --help`
# becomes that command's section, so the page and the tool never disagree.
# usage: make_manpage.sh VARNEL TEMPLATE OUTPUT.1 VERSION DATE
# Writes OUTPUT.1 and OUTPUT.1.gz (compressed as Debian wants it).
set -eu
tool=$1 template=$2 output=$3 version=$4 date=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Help text (stdin) to roff. The help texts share one shape: a usage line
# (with more synopses indented below it), paragraphs of prose, headings like
# "options:", and items indented by two spaces ("  --tail SECONDS  text")
# whose text continues on deeper-indented lines.
to_roff() {
  awk -v with_usage="$1" '
    function escape(s) {
      gsub(/\\/, "\\e", s)
      gsub(/-/, "\\-", s)
      if (s ~ /^[.\047]/) s = "\\&" s
      return s
    }
    function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
    function end_usage() { if (in_usage) { print ".fi"; in_usage = 0 } }
    /^usage: / {
      if (with_usage) { print ".nf"; print escape(substr($0, 8)); in_usage = 1 }
      next
    }
    in_usage && /^ +varnel / { print escape(trim($0)); next }
    { end_usage() }
    /^ *$/ { if (!paragraph) print ".PP"; paragraph = 1; in_item = 0; next }
    /^  [^ ]/ {
      line = trim($0)
      gap = match(line, /  +/)
      term = gap ? substr(line, 1, gap - 1) : line
      text = gap ? trim(substr(line, gap)) : ""
      print ".TP"
      print "\\fB" escape(term) "\\fR"
      if (text != "") print escape(text)
      in_item = 1; paragraph = 0
      next
    }
    /^   / { print escape(trim($0)); paragraph = 0; next }
    /^[^ ].*:$/ {
      if (in_item || !paragraph) print ".PP"
      print "\\fB" escape($0) "\\fR"
      print ".br"
      in_item = 0; paragraph = 0
      next
    }
    {
      if (in_item) print ".PP"
      print escape($0)
      in_item = 0; paragraph = 0
    }
    END { end_usage() }
  '
}

"$tool" --help > "$work/help"
to_roff 0 < "$work/help" > "$work/command_list"

# The commands: the first word of each item under "commands:".
commands=$(awk '/^commands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1 }' "$work/help")
[ -n "$commands" ] || { echo "make_manpage: no commands in 'varnel --help'" >&2; exit 1; }
: > "$work/commands"
for command in $commands; do
  "$tool" "$command" --help > "$work/help.$command" ||
    { echo "make_manpage: 'varnel $command --help' failed" >&2; exit 1; }
  {
    printf '.SS "varnel %s"\n' "$command"
    to_roff 1 < "$work/help.$command"
  } >> "$work/commands"
done

awk -v version="$version" -v date="$date" -v list="$work/command_list" -v commands="$work/commands" '
  /^@MAN_COMMAND_LIST@$/ { while ((getline line < list) > 0) print line; next }
  /^@MAN_COMMANDS@$/ { while ((getline line < commands) > 0) print line; next }
  { gsub(/@VARNEL_VERSION@/, version); gsub(/@MAN_DATE@/, date); print }
' "$template" > "$work/page"
mv "$work/page" "$output"
gzip -9n < "$output" > "$output.gz"

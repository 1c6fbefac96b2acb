#!/bin/sh
# `varnel gui` from the outside: its options parse like every other
# command's (exit 2 and a one-line reason for a malformed command line), and
# with an X display its screenshot is the editor's 580 x 521 window.
set -u
varnel="$1"
plugin="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

expect() {  # expect CODE TEXT ARGS...: exit code CODE and TEXT in the output
  code="$1"; text="$2"; shift 2
  "$varnel" gui "$@" >"$dir/out" 2>&1
  got=$?
  if [ "$got" -ne "$code" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$dir/out"; }; then
    echo "varnel gui $*: exit $got, wanted $code with '$text'; said:"; cat "$dir/out"
    failed=1
  fi
}

expect 0 "usage: varnel gui" --help
expect 0 "usage: varnel gui" -h
expect 2 "unknown option --bogus" --bogus
expect 2 "takes no arguments" stray
expect 2 "--screenshot needs a value" --screenshot
expect 1 "no such plug-in file" --plugin "$dir/missing.so"

if [ -n "${DISPLAY:-}" ]; then
  expect 0 "" --plugin "$plugin" --screenshot "$dir/shot.png"
  # A PNG's header: the signature, then IHDR with width and height (big-endian).
  size=$(od -An -tx1 -j16 -N8 "$dir/shot.png" 2>/dev/null | tr -d ' \n')
  if [ "$size" != "0000024400000209" ]; then
    echo "the screenshot is not a 580 x 521 PNG (header bytes: $size)"
    failed=1
  fi
else
  echo "no DISPLAY: the screenshot is not checked"
fi
exit $failed

#!/bin/sh
# SPDX-License-Identifier: ISC
# `varnel gui` from the outside: its options parse like every other
# command's (exit 2 and a one-line reason for a malformed command line), and
# with an X display its screenshot is the editor's 580 x 521 window, or the
# 1160 x 1042 one with --scale 2 (on a virtual screen of its own, large
# enough to hold it).
set -u
varnel="$1"
plugin="$2"
dir=$(mktemp -d)
xvfb_pid=
trap 'rm -rf "$dir"; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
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
expect 2 "--scale needs a positive number" --scale big
expect 2 "--scale needs a positive number" --scale 0
expect 2 "--scale needs a value" --scale

png_size() {  # the width and height in a PNG's IHDR (big-endian), as hex
  od -An -tx1 -j16 -N8 "$1" 2>/dev/null | tr -d ' \n'
}

if [ -n "${DISPLAY:-}" ]; then
  expect 0 "" --plugin "$plugin" --screenshot "$dir/shot.png"
  # A PNG's header: the signature, then IHDR with width and height (big-endian).
  size=$(png_size "$dir/shot.png")
  if [ "$size" != "0000024400000209" ]; then
    echo "the screenshot is not a 580 x 521 PNG (header bytes: $size)"
    failed=1
  fi
else
  echo "no DISPLAY: the screenshot is not checked"
fi

if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
  DISPLAY=":$(head -n1 "$dir/display")" expect 0 "" --plugin "$plugin" --scale 2 \
    --screenshot "$dir/shot2.png"
  size=$(png_size "$dir/shot2.png")
  if [ "$size" != "0000048800000412" ]; then
    echo "the --scale 2 screenshot is not a 1160 x 1042 PNG (header bytes: $size)"
    failed=1
  fi
else
  echo "no Xvfb: the --scale 2 screenshot is not checked"
fi
exit $failed

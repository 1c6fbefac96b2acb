#!/bin/bash
# SPDX-License-Identifier: ISC
# Installs a build into a scratch folder (DESTDIR) and checks that every part
# the build made lands in the folder its VARNEL_*_INSTALL_DIR names, the
# LV2 bundle, the CLAP plug-in and the VST 3 bundle included when the build
# has them, and that nothing lands anywhere else.
# usage: check_install.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

setting() { sed -nE "s|^$1:[A-Z]+=(.*)$|\1|p" "$build/CMakeCache.txt"; }
prefix=$(setting CMAKE_INSTALL_PREFIX)
folder() {  # a layout folder as an absolute path
  local dir
  dir=$(setting "$1")
  [[ $dir == /* ]] && echo "$dir" || echo "$prefix/$dir"
}
vst=$(folder VARNEL_VST_INSTALL_DIR) lv2=$(folder VARNEL_LV2_INSTALL_DIR)
clap=$(folder VARNEL_CLAP_INSTALL_DIR) bin=$(folder VARNEL_BIN_INSTALL_DIR)
data=$(folder VARNEL_DATA_INSTALL_DIR) vst3=$(folder VARNEL_VST3_INSTALL_DIR)

DESTDIR=$scratch cmake --install "$build" >/dev/null || fail "cmake --install failed"

expected=("$vst/varnel.so" "$bin/varnel" "$bin/varnel-live" "$data/man/man1/varnel.1.gz"
          "$data/bash-completion/completions/varnel" "$data/doc/varnel/README.md"
          "$data/doc/varnel/copyright" "$data/doc/varnel/changelog.gz"
          "$data/applications/com.quillon.Varnel.desktop"
          "$data/metainfo/com.quillon.Varnel.metainfo.xml"
          "$data/icons/hicolor/48x48/apps/varnel.png" "$data/icons/hicolor/scalable/apps/varnel.svg")
[ -d "$build/varnel.lv2" ] && expected+=("$lv2/varnel.lv2/manifest.ttl")
[ -f "$build/varnel.clap" ] && expected+=("$clap/varnel.clap")
[ -d "$build/Varnel.vst3" ] && expected+=("$vst3/Varnel.vst3/Contents/x86_64-linux/Varnel.so")
for file in "${expected[@]}"; do
  [ -f "$scratch$file" ] || fail "not installed: $file"
done
[ -x "$scratch$bin/varnel" ] || fail "$bin/varnel is not executable"

# Every installed file is under one of the layout's folders.
while IFS= read -r file; do
  file=${file#"$scratch"}
  case $file in
    "$vst"/* | "$lv2"/* | "$clap"/* | "$vst3"/* | "$bin"/* | "$data"/*) ;;
    *) fail "installed outside the layout: $file" ;;
  esac
done < <(find "$scratch" -type f -o -type l)

[ $failures -eq 0 ] && echo "installed ${#expected[@]} parts into the layout's folders"
[ $failures -eq 0 ]

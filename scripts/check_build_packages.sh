#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Checks that the main job's packages (`setup.sh --list build`) are enough to
# build the plug-ins and the tool: every system header their sources include
# (the compiler's dependency files in BUILD_DIR) and every library the built
# plug-ins and tool load belongs to one of those packages or to a package
# they depend on. A header or library of a test-only package (GoogleTest,
# X11 test extensions, the hosts...) here means the demo would not build on
# a machine set up for the main job alone.
# Usage: check_build_packages.sh BUILD_DIR FOLDER... where the folders are
# those whose targets make the plug-ins and the tool. Exits 77 (skipped)
# off Debian.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: check_build_packages.sh BUILD_DIR FOLDER..." >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
shift
main_folders=("$@")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
command -v dpkg-query >/dev/null && command -v apt-cache >/dev/null || exit 77

# The build group and everything it pulls in (installed packages only).
mapfile -t group < <(bash "$source_dir/scripts/setup.sh" --list build)
allowed=$(apt-cache depends --recurse --installed --no-recommends --no-suggests \
            --no-conflicts --no-breaks --no-replaces --no-enhances "${group[@]}" |
          grep -v '^ ' | sed 's/:.*//' | sort -u)

# System files the main targets use: headers from the compiler's dependency
# records of the main folders' objects, libraries from ldd. Make leaves the
# records as .o.d files; Ninja reads them into its log and deletes them.
dependencies() {
  if [ -f "$build_dir/build.ninja" ]; then
    ninja -C "$build_dir" -t deps | awk -v folders="${main_folders[*]}" '
      BEGIN { n = split(folders, list, " ") }
      /^[^ \t]/ { main = 0; for (i = 1; i <= n; ++i) if (index($0, list[i] "/") == 1) main = 1; next }
      main { print $1 }'
  else
    for folder in "${main_folders[@]}"; do
      [ -d "$build_dir/$folder" ] || continue
      find "$build_dir/$folder" -name '*.o.d' -exec cat {} +
    done | tr ' \\' '\n\n'
  fi
}
headers=$(dependencies | grep -E '^/(usr|lib)' || true)
[ -n "$headers" ] || { echo "no dependency records in $build_dir: build it first" >&2; exit 1; }
files=$(
  printf '%s\n' "$headers"
  for binary in "$build_dir/varnel.so" "$build_dir/varnel.clap" "$build_dir/tools/varnel" \
                "$build_dir"/varnel.lv2/*.so; do
    [ -f "$binary" ] && ldd "$binary" | awk '$3 ~ /^\// { print $3 }'
  done
)

# The package owning each file. dpkg knows a /usr-merged file by one of its
# paths only, so the files it does not know are asked again by their other
# names.
owner_of() {  # paths... -> "package path" lines for the paths dpkg knows
  dpkg-query -S "$@" 2>/dev/null | sed -E 's/^([^:,]+)[^ ]* (.*)$/\1 \2/' || true
}
mapfile -t paths < <(printf '%s\n' "$files" | sort -u)
known=$(owner_of "${paths[@]}")
mapfile -t unknown < <(comm -23 <(printf '%s\n' "${paths[@]}") \
                               <(printf '%s\n' "$known" | cut -d' ' -f2- | sort -u))
other_names=()
for file in "${unknown[@]}"; do
  real=$(realpath "$file")
  other_names+=("$real" "${real#/usr}")
done
known_again=""
[ ${#unknown[@]} -eq 0 ] || known_again=$(owner_of "${other_names[@]}")
owners=$(
  printf '%s\n' "$known"
  for i in "${!unknown[@]}"; do
    line=$(grep -m1 -e " ${other_names[2 * i]}\$" -e " ${other_names[2 * i + 1]}\$" \
             <<<"$known_again" || true)
    if [ -n "$line" ]; then echo "${line%% *} ${unknown[i]}"; else echo "? ${unknown[i]}"; fi
  done
)

problems=$(printf '%s\n' "$owners" | sort -u | awk -v allowed="$allowed" '
  BEGIN { n = split(allowed, list, "\n"); for (i = 1; i <= n; ++i) ok[list[i]] = 1 }
  $1 == "?" { print "no package owns " $2; next }
  !($1 in ok) { print $2 " comes from " $1 ", which is not in the build group (scripts/setup.sh)" }')
if [ -n "$problems" ]; then
  echo "$problems"
  exit 1
fi
echo "the main build uses files of:" $(printf '%s\n' "$owners" | awk '{ print $1 }' | sort -u)

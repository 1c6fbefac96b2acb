#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the packages (scripts/package.sh), checks the Debian package with
# lintian, installs it into this system, checks Varnel from the installed
# files alone, removes it and checks that nothing is left behind; then checks
# that the tarball holds the same files and works where it is unpacked.
# Installs into the system, so it runs only as root (CI).
set -uo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "check_package.sh installs a package: run it as root"; exit 1; }
source_dir=$(pwd)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! bash scripts/package.sh > "$scratch/package.log" 2>&1; then
  tail -n 30 "$scratch/package.log"
  echo "FAIL: building the packages"
  exit 1
fi
deb=$(grep '\.deb$' "$scratch/package.log" | tail -n 1)
tarball=$(grep '\.tar\.gz$' "$scratch/package.log" | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)
echo "$deb (version $version), $tarball"

step "lintian"
# Warnings lintian may give that are explained here, one per line:
#   (none at present)
explained_warnings=()
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh tests)"
lintian_report=$(lintian --fail-on none "$deb" 2>&1 | grep -v '^running with root privileges')
echo "${lintian_report:-no tags}"
grep -q '^E: ' <<<"$lintian_report" && fail "lintian reports errors"
while IFS= read -r warning; do
  tag=$(awk '{ print $3 }' <<<"$warning")
  [[ " ${explained_warnings[*]} " == *" $tag "* ]] || fail "lintian warning not explained: $warning"
done < <(grep '^W: ' <<<"$lintian_report")

step "no build paths in the packaged files"
dpkg-deb -x "$deb" "$scratch/deb"
grep -rlF "$source_dir" "$scratch/deb" && fail "packaged files name the build folder $source_dir"

# What the system looks like without Varnel: the package's own files and the
# names under /usr and /etc, to compare after removal.
dpkg -s varnel >/dev/null 2>&1 && dpkg --purge varnel >/dev/null
snapshot() { find /usr /etc -xdev 2>/dev/null | sort; }
snapshot > "$scratch/before"
package_paths=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -E 's|^\./|/|; s|/$||' | grep -v '^$')

step "install"
if ! dpkg -i "$deb"; then
  DEBIAN_FRONTEND=noninteractive apt-get -f install -y -qq || fail "apt-get -f install"
fi
[ "$(dpkg-query -W -f='${Status}' varnel 2>/dev/null)" = "install ok installed" ] || fail "varnel is not installed"

step "checks from the installed files"
home=$(mktemp -d)  # an empty home: nothing found in ~/.vst by mistake
run() { env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }
[ "$(run sh -c 'command -v varnel')" = /usr/bin/varnel ] || fail "varnel is not /usr/bin/varnel"
version_text=$(run varnel --version)
[ "$(head -n 1 <<<"$version_text")" = "varnel $version" ] || fail "varnel --version says '$version_text'"
grep -q "ISC license" <<<"$version_text" || fail "varnel --version names no licence: '$version_text'"
info=$(run varnel info 2>&1) || fail "varnel info: $info"
head -1 <<<"$info" | grep -qF "(/usr/lib/vst/varnel.so)" || fail "varnel info did not load /usr/lib/vst/varnel.so"
# The VST vendor version is the package version: 1.1.0 is 1100.
IFS=. read -r major minor patch <<<"$version"
vendor=$((major * 1000 + minor * 100 + patch * 10))
grep -qE "^  version +$vendor \(vendor\)" <<<"$info" || fail "vendor version is not $vendor: $(grep '^  version' <<<"$info")"
run bash tests/plugin/check_ardour_scan.sh /usr/lib/vst/varnel.so >/dev/null ||
  fail "Ardour's VST scanner refused /usr/lib/vst/varnel.so"
if [ -d /usr/lib/lv2/varnel.lv2 ]; then
  uris=$(run lv2ls | grep -i varnel)
  [ -n "$uris" ] || fail "lv2ls does not list Varnel"
  for uri in $uris; do
    grep -qF "file:///usr/lib/lv2/varnel.lv2/" <<<"$(run lv2info "$uri")" || fail "lv2info does not find $uri in /usr/lib/lv2"
  done
  # LV2 versions: the minor doubled (odd minors mean development builds), the patch.
  lv2_versions=$(grep -ohE 'lv2:(minor|micro)Version [0-9]+' /usr/lib/lv2/varnel.lv2/*.ttl | sort -u)
  [ "$lv2_versions" = "$(printf 'lv2:microVersion %d\nlv2:minorVersion %d' "$patch" $((2 * minor)))" ] ||
    fail "LV2 versions are not those of $version: $(echo $lv2_versions)"
fi
if [ -e /usr/lib/clap/varnel.clap ]; then
  grep -qxF "$version" <<<"$(strings -a /usr/lib/clap/varnel.clap)" || fail "varnel.clap does not carry version $version"
  # Renders through the installed CLAP and VST plug-ins are the same samples.
  run sh tests/support/check_render_matches_vst.sh /usr/bin/varnel /usr/lib/vst/varnel.so /usr/lib/clap/varnel.clap >/dev/null ||
    fail "varnel render through /usr/lib/clap/varnel.clap differs from the VST build or fails"
  # Qtractor's scanner lists both installed builds (with the editor when built in).
  clap_gui=0
  grep -qs '^VARNEL_CLAP_GUI:INTERNAL=ON' "${BUILD_DIR:-build-package}/CMakeCache.txt" && clap_gui=1
  run sh tests/clap/check_qtractor_scan.sh /usr/lib/vst/varnel.so /usr/lib/clap/varnel.clap $clap_gui >/dev/null ||
    fail "Qtractor's scanner does not list the installed builds"
fi
# Minimal images tell dpkg to skip manual pages (path-exclude); there the
# packaged page is read instead of the installed one.
if grep -qsE '^path-exclude[ =]+/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  echo "dpkg here skips manual pages: reading the packaged varnel(1)"
  manual=$(run env MANWIDTH=80 man -l "$scratch/deb/usr/share/man/man1/varnel.1.gz" 2>&1) || fail "man: $manual"
else
  [ "$(run man -w varnel)" = /usr/share/man/man1/varnel.1.gz ] || fail "man does not find varnel(1)"
  manual=$(run env MANWIDTH=80 man varnel 2>&1) || fail "man varnel: $manual"
fi
for section in NAME SYNOPSIS COMMANDS "varnel render" "varnel preset" FILES; do
  grep -qF "$section" <<<"$manual" || fail "man varnel has no '$section'"
done
# The desktop entry and the AppStream description, as desktops and
# software centres read them, with the icon they name.
desktop=/usr/share/applications/com.quillon.Varnel.desktop
metainfo=/usr/share/metainfo/com.quillon.Varnel.metainfo.xml
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
report=$(appstreamcli validate --no-net --explain "$metainfo" 2>&1) || fail "appstreamcli: $report"
for size in 16x16 32x32 48x48 256x256 scalable; do
  ls /usr/share/icons/hicolor/$size/apps/varnel.* >/dev/null 2>&1 || fail "no $size icon"
done
completion=$(run bash -c '. /usr/share/bash-completion/bash_completion && __load_completion varnel && complete -p varnel')
grep -q _varnel <<<"$completion" || fail "bash completion for varnel does not load"
rm -rf "$home"

step "remove"
dpkg --purge varnel >/dev/null || fail "dpkg --purge varnel"
for path in $package_paths; do
  [ -e "$path" ] || continue
  # Folders shared with other packages (/usr/lib/vst, /usr/share/man/man1)
  # stay; anything of ours does not.
  if [ -d "$path" ] && { grep -qxF "$path" "$scratch/before" || dpkg -S "$path" >/dev/null 2>&1; }; then continue; fi
  fail "left behind: $path"
done
ls /var/lib/dpkg/info/varnel.* >/dev/null 2>&1 && fail "dpkg still has files of varnel"
# New names under /usr and /etc belong to other packages (installed meanwhile
# by apt-get -f or by someone else) or are a fault.
snapshot > "$scratch/after"
while IFS= read -r path; do
  dpkg -S "$path" >/dev/null 2>&1 || fail "left behind: $path"
done < <(comm -13 "$scratch/before" "$scratch/after")

step "tarball"
tar -xzf "$tarball" -C "$scratch"
top=$scratch/$(basename "$tarball" .tar.gz)
[ -f "$top/INSTALL" ] || fail "the tarball has no INSTALL note"
deb_files=$(cd "$scratch/deb/usr" && find . -type f | sort)
tar_files=$(cd "$top" && find . -type f ! -path ./INSTALL | sort)
[ "$deb_files" = "$tar_files" ] || fail "the tarball and the package differ: $(diff <(echo "$deb_files") <(echo "$tar_files") | grep '^[<>]')"
# Unpacked anywhere, the tool finds the plug-in beside it.
home=$(mktemp -d)
info=$(env -i HOME="$home" PATH=/usr/bin:/bin "$top/bin/varnel" info 2>&1)
head -n 1 <<<"$info" | grep -qF "($top/lib/vst/varnel.so)" || fail "the unpacked tool does not find lib/vst/varnel.so"
rm -rf "$home"

[ $failures -eq 0 ] && echo "package checks passed"
[ $failures -eq 0 ]

#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the packages into out/: the Debian package varnel_<version>_<arch>.deb
# and the tarball varnel-<version>-linux-<cpu>.tar.gz with the same files,
# from a build of the system layout in build-package/ (BUILD_DIR overrides;
# extra arguments go to cmake). Prints the two paths.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
source_dir=$(pwd)
build_dir=${BUILD_DIR:-build-package}

# Debian's own compiler and linker flags: hardening, and build paths mapped
# to "." so none ends up in the binaries.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# Dates in the manual page and changelog: the last commit's, so the same
# commit gives the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEL_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" "$@" >/dev/null
cmake --build "$build_dir" -j"${JOBS:-$(nproc)}"

rm -rf "$build_dir/cpack"
(cd "$build_dir" && cpack -B "$source_dir/$build_dir/cpack" >/dev/null)
version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=(.*)$/\1/p' "$build_dir/CMakeCache.txt")

# CPack gives a package with a shared object anywhere under /usr/lib ldconfig
# calls in postinst and postrm. Plug-ins are not in the linker's path, so the
# package goes without maintainer scripts.
deb=$(ls "$build_dir"/cpack/varnel_"$version"_*.deb)
unpacked=$build_dir/cpack/unpacked
dpkg-deb -R "$deb" "$unpacked"
rm -f "$unpacked/DEBIAN/postinst" "$unpacked/DEBIAN/postrm"
dpkg-deb --root-owner-group -Zxz -b "$unpacked" "$deb" >/dev/null

mkdir -p out
rm -f out/varnel_"$version"_*.deb out/varnel-"$version"-linux-*.tar.gz
cp "$build_dir"/cpack/varnel_"$version"_*.deb "$build_dir"/cpack/varnel-"$version"-linux-*.tar.gz out/
ls out/varnel_"$version"_*.deb out/varnel-"$version"-linux-*.tar.gz

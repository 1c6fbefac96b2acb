#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Installs the Debian 12 packages a job needs (as root, or with sudo), in
# groups:
#   build   building the plug-ins and the tool, and running the demo
#   tests   what the test suites need on top: GoogleTest, Google Benchmark,
#           clang and valgrind, Xvfb, the hosts and LV2 tools the tests
#           drive, the package checks' tools
# `setup.sh build` is the main job's set-up (scripts/demo.sh,
# scripts/package.sh); `setup.sh build tests` is scripts/test.sh's. Without
# arguments it installs every group. Does nothing when the packages are
# already there. `setup.sh --list GROUP...` prints the groups' packages, one
# a line, and installs nothing. A package manager busy elsewhere (unattended
# upgrades after boot) is waited for, up to VARNEL_APT_WAIT seconds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/apt_wait.sh"

# Compiler, CMake and Ninja, the libraries the plug-ins and the tool link
# (X11, JACK, cairo, libsndfile), the LV2 headers (lv2-dev) and the CLAP
# headers (dpf-source), and a font for the demo's pictures.
build_packages=(
  build-essential cmake ninja-build pkg-config
  libsndfile1-dev libcairo2-dev libx11-dev libjack-jackd2-dev
  liblo-dev
  lv2-dev dpf-source
  fonts-dejavu-core
)

tests_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev valgrind
  libxtst-dev xvfb xauth x11-utils
  ardour lsp-plugins-vst zam-plugins jackd2 qtractor audacity
  lilv-utils liblilv-dev lv2file jalv sordi
  python3 procps
  lintian man-db bash-completion file desktop-file-utils appstream
)

list_only=0
if [ "${1:-}" = --list ]; then
  list_only=1
  shift
fi
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build tests)
packages=()
for group in "${groups[@]}"; do
  case $group in
    build) packages+=("${build_packages[@]}") ;;
    tests) packages+=("${tests_packages[@]}") ;;
    *) echo "setup.sh: unknown group '$group' (build, tests)" >&2; exit 2 ;;
  esac
done

if [ "$list_only" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian 12 (as root, or
# with sudo). Does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libcairo2-dev libx11-dev libxtst-dev
  xvfb xauth x11-utils fonts-dejavu-core valgrind
  ardour lsp-plugins-vst zam-plugins python3 procps
  lv2-dev lilv-utils lv2file jalv sordi jackd2 qtractor dpf-source
  python3
  lintian man-db bash-completion file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

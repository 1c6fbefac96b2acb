#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Times the main job as a newcomer meets it: HEAD cloned into a new Debian 12
# system (debootstrap --variant=minbase, so not even a compiler), then
#   1. scripts/setup.sh build   what the demo installs first
#   2. scripts/demo.sh          the build and the demo, packages in place
#   3. scripts/demo.sh          again, from a new clone
# 1 + 2 is the demo on a fresh machine, 3 the demo on a machine that has the
# packages. --with-compiler installs build-essential and cmake before timing,
# as on a developer's machine. Needs root, debootstrap and the network; the
# base system is kept in WORK_DIR (default /var/tmp/varnel-first-run) for the
# next run. The apt sources are this machine's, so its mirror is timed.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "first_run.sh: needs root (chroot, mounts)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "first_run.sh: needs debootstrap" >&2; exit 2; }
with_compiler=0
[ "${1:-}" = --with-compiler ] && with_compiler=1
repo=$(pwd)
work=${WORK_DIR:-/var/tmp/varnel-first-run}
root=$work/root
mkdir -p "$work"

if [ ! -f "$work/base.tar" ]; then
  echo "Making a Debian 12 base system (once)"
  rm -rf "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" http://deb.debian.org/debian >/dev/null
  tar -C "$work/base" -cf "$work/base.tar" .
  rm -rf "$work/base"
fi

unmount() { for m in dev/pts dev sys proc; do umount -l "$root/$m" 2>/dev/null || true; done; }
trap unmount EXIT
unmount
rm -rf "$root"
mkdir -p "$root"
tar -xf "$work/base.tar" -C "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
if [ -d /etc/apt/sources.list.d ] && ls /etc/apt/sources.list.d/* >/dev/null 2>&1; then
  rm -f "$root/etc/apt/sources.list"
  cp /etc/apt/sources.list.d/* "$root/etc/apt/sources.list.d/"
fi
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
for m in sys dev dev/pts; do mount --bind "/$m" "$root/$m"; done

in_root() { chroot "$root" /bin/bash -c "$1"; }
timed() {  # label, command in the new system -> prints "label: N s"
  local start end
  start=$(date +%s.%N)
  in_root "$2" >"$work/$1.log" 2>&1 || { echo "$1 failed: $work/$1.log" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v l="$1" -v s="$start" -v e="$end" 'BEGIN { printf "%-8s %5.1f s\n", l ":", e - s }'
}

if [ "$with_compiler" = 1 ]; then
  in_root 'export DEBIAN_FRONTEND=noninteractive; apt-get update -qq &&
           apt-get install -y -qq --no-install-recommends build-essential cmake' >/dev/null
fi
git clone -q --no-local "$repo" "$root/root/varnel"
timed setup 'cd /root/varnel && bash scripts/setup.sh build'
timed demo 'cd /root/varnel && bash scripts/demo.sh'
rm -rf "$root/root/varnel"
git clone -q --no-local "$repo" "$root/root/varnel"
timed again 'cd /root/varnel && bash scripts/demo.sh'
unmount
rm -rf "$root"

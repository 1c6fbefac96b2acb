#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The main job: installs what building needs, builds the plug-ins and the
# tool (no tests), and renders the demo through all twelve factory programs
# into out/demo/. Its summary ends with the picture to look at first and how
# to install the plug-ins for a DAW.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
bash scripts/build.sh --main
build/tools/varnel demo out/demo
echo "Install the plug-ins for your DAW: cmake --install build   (~/.vst, ~/.lv2, ~/.clap, the tool in ~/.local/bin)"

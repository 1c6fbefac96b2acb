#!/usr/bin/env bash
# The main job: set up, build, and render the demo through all twelve factory
# programs into out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build/tools/varnel demo out/demo

#!/usr/bin/env bash
# Installs what is needed, builds, and plays the bundled demo video with its sound and the
# playback summary: in a window when there is a display, headless otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release
build/release/player/korvaplay /S build/release/demo.krv

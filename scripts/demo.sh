#!/usr/bin/env bash
# Installs what is needed, builds, and shows the bundled demo video's frame digests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release
build/release/tools/korvaconv --framemd5 build/release/demo.krv

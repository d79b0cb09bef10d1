#!/usr/bin/env bash
# Installs what is needed, builds the release and the sanitizer builds, runs every test
# in both, and gives the fuzz targets a short run over the sample and demo files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
for config in release asan; do
  bash scripts/build.sh "$config"
  echo "== tests ($config)"
  ctest --test-dir "build/$config" --output-on-failure -j 2
done
bash scripts/build.sh fuzz
echo "== fuzz smoke run"
bash fuzz/smoke.sh build/fuzz

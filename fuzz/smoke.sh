#!/usr/bin/env bash
# A short fuzz run seeded with the sample videos (when present) and the demo video.
# usage: fuzz/smoke.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
samples=${KORVANE_SAMPLES:-$here/../../shared/samples}
if [ -d "$samples" ]; then cp "$samples"/*.krv "$corpus"/ 2>/dev/null || true; fi
[ -f "$build/demo.krv" ] && cp "$build/demo.krv" "$corpus"/
"$build/fuzz/decoder_fuzz" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 12

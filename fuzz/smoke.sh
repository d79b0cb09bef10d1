#!/usr/bin/env bash
# A short fuzz run of each target: the decoder seeded with the sample videos (when present)
# and the demo video, the interpreter with the seed scripts and the command dictionary.
# usage: fuzz/smoke.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(mktemp -d)
scripts=$(mktemp -d)
trap 'rm -rf "$corpus" "$scripts"' EXIT
samples=${KORVANE_SAMPLES:-$here/../../shared/samples}
if [ -d "$samples" ]; then cp "$samples"/*.krv "$corpus"/ 2>/dev/null || true; fi
[ -f "$build/demo.krv" ] && cp "$build/demo.krv" "$corpus"/
"$build/fuzz/decoder_fuzz" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
# The seeds are copied so that the run's new inputs stay out of the source tree; the
# interpreter's error boxes go to stderr, which the run closes (reports still come through).
cp "$here"/script_seeds/*.ss "$scripts"/
"$build/fuzz/script_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
  -dict="$here/script.dict" -close_fd_mask=2 -print_final_stats=1 "$scripts" 2>&1 | tail -n 12

#!/usr/bin/env bash
# The player through SDL's disk audio driver, a device that takes sound at its own pace:
# the recording holds the whole decoded sound with no gap and no cut end, played once and
# looped three times without a ring frame.
set -u
player=$1 converter=$2 check=$3 video=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$converter" --wav "$dir/wav" "$video" || exit 1
status=0
for loops in 1 3; do
  switches=/S
  [ "$loops" -gt 1 ] && switches="/S /L$loops"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/out.raw" SDL_VIDEODRIVER=dummy KORVANE_CLOSINGBOX=0 \
    timeout 60 "$player" $switches "$video" > "$dir/summary.txt" 2> /dev/null
  echo -n "played $loops time(s): "
  "$check" "$dir/out.raw" "$dir/wav/track0.wav" "$loops" || status=1
  grep -q "Sound skips: 0" "$dir/summary.txt" || { echo "the summary counts skips"; status=1; }
done
exit $status

#!/usr/bin/env bash
# The player through SDL's disk audio driver, a device that takes sound at its own pace:
# the recording holds the whole decoded sound with no gap and no cut end, played once and
# looped three times without a ring frame and, when the sample videos are there, with one.
set -u
player=$1 converter=$2 check=$3 video=$4 ringed=${5:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
play() { # video loops
  rm -rf "$dir/wav"
  "$converter" --wav "$dir/wav" "$1" || { status=1; return; }
  local switches=/S
  [ "$2" -gt 1 ] && switches="/S /L$2"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/out.raw" SDL_VIDEODRIVER=dummy KORVANE_CLOSINGBOX=0 \
    timeout 60 "$player" $switches "$1" > "$dir/summary.txt" 2> /dev/null
  echo -n "$(basename "$1") played $2 time(s): "
  "$check" "$dir/out.raw" "$dir/wav/track0.wav" "$2" || status=1
  grep -q "Sound skips: 0" "$dir/summary.txt" || { echo "the summary counts skips"; status=1; }
}
play "$video" 1
play "$video" 3
if [ -f "$ringed" ]; then play "$ringed" 3; else echo "no sample with a ring frame: not played"; fi
exit $status

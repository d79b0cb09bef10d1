#!/usr/bin/env bash
# The player through SDL's disk audio driver, a device that takes sound at its own pace:
# the recording holds the whole decoded sound with no gap and no cut end, played once and
# looped three times without a ring frame and, when the sample videos are there, with one;
# and a script's ANIMATIONPLAY of three rounds.
set -u
player=$1 script=$2 converter=$3 check=$4 video=$5 ringed=${6:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
device() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/out.raw" SDL_VIDEODRIVER=dummy KORVANE_CLOSINGBOX=0 \
    timeout 60 "$@" 2> /dev/null
}
play() { # video loops
  rm -rf "$dir/wav"
  "$converter" --wav "$dir/wav" "$1" || { status=1; return; }
  local switches=/S
  [ "$2" -gt 1 ] && switches="/S /L$2"
  device "$player" $switches "$1" > "$dir/summary.txt"
  echo -n "$(basename "$1") played $2 time(s): "
  "$check" "$dir/out.raw" "$dir/wav/track0.wav" "$2" || status=1
  grep -q "Sound skips: 0" "$dir/summary.txt" || { echo "the summary counts skips"; status=1; }
}
play "$video" 1
play "$video" 3
if [ -f "$ringed" ]; then play "$ringed" 3; else echo "no sample with a ring frame: not played"; fi
printf "SCREENGRAPHICS g 320 200\nANIMATIONPLAY ok -1 -1 3 0 '%s'\n" "$video" > "$dir/play.ss"
rm -rf "$dir/wav"
"$converter" --wav "$dir/wav" "$video" && device "$script" "$dir/play.ss" || status=1
echo -n "ANIMATIONPLAY of three rounds: "
"$check" "$dir/out.raw" "$dir/wav/track0.wav" 3 || status=1
exit $status

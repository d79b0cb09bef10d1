#!/usr/bin/env bash
# Pause and resume with the space bar in a real window, the sound on SDL's disk audio
# driver: the recording holds one pause and no other gap, and the sound plays to its end.
set -u
player=$1 converter=$2 check=$3 video=$4
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool is missing"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$converter" --wav "$dir/wav" "$video" || exit 1
export XVFB_WINDOW="$(dirname "$0")/xvfb_window.sh" DIR="$dir"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$DIR/out.raw" KORVANE_CLOSINGBOX=0 "$0" "$1" 2>/dev/null &
  pid=$!
  . "$XVFB_WINDOW"
  find_window "$(basename "$1") - KorvaPlay" $pid || exit 1
  sleep 1.5
  xdotool key --window "$win" space
  sleep 1
  xdotool key --window "$win" space
  wait_for_end $pid 10 "after the end of the video"
' "$player" "$video" || exit 1
echo -n "paused and resumed: "
"$check" "$dir/out.raw" "$dir/wav/track0.wav" 1 --paused

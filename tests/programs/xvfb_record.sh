#!/usr/bin/env bash
# A person's keys in a real window on a virtual X server (pause, two steps, Escape) are
# recorded with --record; the recording replayed headless on the virtual clock must end
# on the same picture, after the same number of frames.
set -u
player=$1
video=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool is missing"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XVFB_WINDOW="$(dirname "$0")/xvfb_window.sh"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  SDL_AUDIODRIVER=dummy KORVANE_CLOSINGBOX=0 "$0" --record "$2/rec.txt" --screenshot "$2/live.png" /S "$1" >"$2/live.out" &
  pid=$!
  . "$XVFB_WINDOW"
  find_window "$(basename "$1") - KorvaPlay" $pid || exit 1
  sleep 1
  xdotool key --window "$win" space
  sleep 0.5
  xdotool key --window "$win" Return
  sleep 0.3
  xdotool key --window "$win" Return
  sleep 0.3
  xdotool key --window "$win" Escape
  wait_for_end $pid 5 "after Escape"
' "$player" "$video" "$dir" || exit 1
echo "== recorded"
cat "$dir/rec.txt"
KORVANE_HEADLESS=1 "$player" --input "$dir/rec.txt" --virtual-clock --screenshot "$dir/replay.png" \
  /S "$video" >"$dir/replay.out" 2>/dev/null || { echo "the replay failed"; exit 1; }
live=$(grep "Total frames played" "$dir/live.out")
replay=$(grep "Total frames played" "$dir/replay.out")
echo "live:   $live"
echo "replay: $replay"
[ -n "$live" ] && [ "$live" = "$replay" ] || { echo "different numbers of frames played"; exit 1; }
cmp "$dir/live.png" "$dir/replay.png" || { echo "the replay ends on another picture"; exit 1; }
case "$live" in *"played: 60") echo "the pause was not recorded"; exit 1 ;; esac
echo "same picture, same frames"

#!/usr/bin/env bash
# The player's window on a virtual X server, driven by real keys: F11 and "f" make it cover
# the screen and back, then the window is resized and the player quits. Writes to OUT the
# window's size after each step (sizes.txt: "step WIDTHxHEIGHT") and the last picture
# (shot.png) for the test to judge.
set -u
player=$1
video=$2
out=$3
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "xvfb-run, xdotool or xwininfo is missing"
  exit 77
fi
export XVFB_WINDOW="$(dirname "$0")/xvfb_window.sh"
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  player=$0 video=$1 out=$2
  SDL_AUDIODRIVER=dummy KORVANE_CLOSINGBOX=0 "$player" --screenshot "$out/shot.png" /L "$video" &
  pid=$!
  . "$XVFB_WINDOW"
  find_window "$(basename "$video") - KorvaPlay" $pid || exit 1
  size() { xwininfo -id "$win" | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w \"x\" h}"; }
  # The size after a step, once it has stopped changing.
  settled() {
    last=""
    for _ in $(seq 1 30); do
      sleep 0.1
      now=$(size)
      [ "$now" = "$last" ] && break
      last=$now
    done
    echo "$1 $now" >>"$out/sizes.txt"
  }
  sleep 0.5
  settled start
  for key in F11 F11 f f; do
    xdotool key --window "$win" $key
    settled "$key"
  done
  xdotool key --window "$win" space # paused: the picture holds still
  xdotool windowsize "$win" 700 500
  settled resized
  kill -0 $pid 2>/dev/null || { echo "the player ended by itself"; exit 1; }
  xdotool key --window "$win" Escape
  wait_for_end $pid 5 "after Escape"
' "$player" "$video" "$out"

#!/usr/bin/env bash
# Plays the demo in a real window on a virtual X server and quits it with a real Escape
# key press, then answers the closing box with Return.
set -u
player=$1
video=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "xvfb-run, xdotool or xwininfo is missing"
  exit 77
fi
export XVFB_WINDOW="$(dirname "$0")/xvfb_window.sh"
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  SDL_AUDIODRIVER=dummy "$0" /L "$1" &
  pid=$!
  . "$XVFB_WINDOW"
  find_window "$(basename "$1") - KorvaPlay" $pid || exit 1
  sleep 1
  kill -0 $pid 2>/dev/null || { echo "the player ended by itself"; exit 1; }
  xdotool key --window "$win" Escape
  for _ in $(seq 1 50); do
    kill -0 $pid 2>/dev/null || break
    # The closing box is another process'"'"'s window, which xdotool'"'"'s search does not see;
    # without a window manager it gets no focus of its own.
    box=$(xwininfo -root -tree | awk "/\"KorvaPlay - V/ {print \$1}" | head -n 1)
    [ -n "$box" ] && xdotool windowfocus "$box" >/dev/null 2>&1
    xdotool key Return >/dev/null 2>&1
    sleep 0.2
  done
  if kill -0 $pid 2>/dev/null; then kill $pid; echo "still running after Escape"; exit 1; fi
  wait $pid
' "$player" "$video"

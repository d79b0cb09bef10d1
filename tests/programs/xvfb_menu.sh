#!/usr/bin/env bash
# Runs a menu script in a real window on a virtual X server: a key, a click on one area, the
# pointer moved over another and a click on the third, all with xdotool; then answers the
# closing box. The choices the script wrote must be the key's name and the areas' names.
set -u
program=$1
menu=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool is missing"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$menu" "$work/menu.ss"
export XVFB_WINDOW="$(cd "$(dirname "$0")" && pwd)/xvfb_window.sh"
cd "$work" || exit 1
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  SDL_AUDIODRIVER=dummy KORVANE_CLOSINGBOX=0 "$0" --screenshot menu.png menu.ss > menu.log 2>&1 &
  pid=$!
  . "$XVFB_WINDOW"
  find_window Menu $pid || exit 1
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool key --window "$win" a; sleep 0.3
  xdotool mousemove $((X + 150)) $((Y + 120)); sleep 0.3
  xdotool click 1; sleep 0.3
  xdotool mousemove $((X + 160)) $((Y + 70)); sleep 0.3
  xdotool mousemove $((X + 100)) $((Y + 165)); sleep 0.3
  xdotool click 1
  wait_for_end $pid 5 "after the last choice"
' "$program" || { cat menu.log; exit 1; }
chosen=$(tr -d '\r' < chosen.txt | tr '\n' ' ')
if [ "$chosen" != "a PICTURES LEAVE " ]; then
  echo "choices written: '$chosen'"
  exit 1
fi
[ -s menu.png ] || { echo "no screenshot"; exit 1; }

#!/usr/bin/env bash
# A player paused in a real window on a virtual X server sleeps: over five seconds its
# process, all threads together, uses under 2% of a core. Sleeping until the next event it
# takes about 0.5%; a loop polling every millisecond took 2.5 to 4%.
set -u
player=$1
video=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool is missing"
  exit 77
fi
export XVFB_WINDOW="$(dirname "$0")/xvfb_window.sh"
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  SDL_AUDIODRIVER=dummy KORVANE_CLOSINGBOX=0 "$0" /L "$1" &
  pid=$!
  . "$XVFB_WINDOW"
  find_window "$(basename "$1") - KorvaPlay" $pid || exit 1
  sleep 1
  xdotool key --window "$win" space
  sleep 1
  ticks() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
  # Clock ticks of CPU time, user and system, of all the threads.
  hz=$(getconf CLK_TCK)
  before=$(ticks)
  sleep 5
  after=$(ticks)
  kill -0 $pid 2>/dev/null || { echo "the player ended while paused"; exit 1; }
  # Paused in a window, SIGTERM ends it at once.
  kill $pid
  (sleep 1; kill -KILL $pid 2>/dev/null) &
  wait $pid
  status=$?
  [ $status -eq 143 ] || { echo "SIGTERM while paused gave status $status, expected 143"; exit 1; }
  used=$((after - before))
  echo "paused: $used ticks of CPU time in 5 s ($((5 * hz)) ticks a core)"
  # 2% of a core over five seconds.
  [ $((used * 100)) -lt $((2 * 5 * hz)) ] || { echo "the paused player does not sleep"; exit 1; }
' "$player" "$video"

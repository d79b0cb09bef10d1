#!/usr/bin/env bash
# Started without a display (and here without a sound card), the player says so in its own
# one-line notices; the libraries it probes add nothing to standard error.
set -u
player=$1
video=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u KORVANE_HEADLESS -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER \
  KORVANE_CLOSINGBOX=0 "$player" /L "$video" >/dev/null 2>"$dir/stderr" &
pid=$!
sleep 1.5
kill $pid
wait $pid
if grep -v "^korvane: " "$dir/stderr"; then
  echo "FAIL: lines above are not the player's own notices"
  exit 1
fi
grep -q "^korvane: no window can be opened" "$dir/stderr" || { echo "FAIL: no notice"; exit 1; }
echo "ok: $(wc -l <"$dir/stderr") notice lines"

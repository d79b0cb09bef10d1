#!/usr/bin/env bash
# How much processor each of the interpreter's waits takes in a real window on a virtual
# X server: a script opens its window and waits; over 10 s the process's CPU time (user and
# system, all threads) is read from /proc. Target: under 5% of one core for every wait.
# Usage: bench/script_waits_cpu.sh build/release/script/korvascript build/release/demo.krv
set -u
interpreter=$(realpath "$1")
video=$(realpath "$2")
for tool in xvfb-run xdotool; do
  command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# name|window size|the commands after the window is open. The video plays in a window of its
# own size, as a presentation would show it; besides the waits its process decodes and
# presents 15 frames a second, each with a palette change that repaints the window.
waits=(
  "DELAY|640 480|DELAY 60000"
  "INPUTCHAR|640 480|INPUTCHAR K"
  "INPUTCHARORDELAY|640 480|INPUTCHARORDELAY K 60000"
  "INPUTSTR|640 480|INPUTSTR S 20 'Name: '"
  "INPUTSTRWIN|640 480|INPUTSTRWIN S -1 -1 20 'Name'"
  "ANIMATIONDELAY|320 200|ANIMATIONOPEN A 0 '$video'; ANIMATIONTOSCREEN A -1 -1
:frame
ANIMATIONADVANCE A
ANIMATIONDELAY A
GOTO 'frame'"
)

printf '%-18s %8s %8s\n' wait '% core' target
for entry in "${waits[@]}"; do
  IFS='|' read -r name size body <<<"$entry"
  body=${entry#*|*|}
  printf "SCREENWINDOWTITLE 'Waits'\nSCREENGRAPHICS R %s\nTEXT 'Waiting in %s'\n%s\n" \
    "$size" "$name" "$body" >"$dir/$name.ss"
  used=$(xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    cd "$2"
    SDL_AUDIODRIVER=dummy KORVANE_CLOSINGBOX=0 "$0" "$1.ss" >/dev/null 2>&1 &
    pid=$!
    sleep 2
    kill -0 $pid 2>/dev/null || { echo gone; exit 0; }
    ticks() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
    before=$(ticks); sleep 10; after=$(ticks)
    kill $pid; wait $pid 2>/dev/null
    echo $((after - before))
  ' "$interpreter" "$name" "$dir")
  if [ "$used" = gone ]; then
    printf '%-18s %8s %8s\n' "$name" "ended" "< 5.0"
    continue
  fi
  hz=$(getconf CLK_TCK)
  # Percent of one core over 10 s: ticks / (10 * hz) * 100.
  pct=$(awk -v u="$used" -v hz="$hz" 'BEGIN { printf "%.1f", u * 10 / hz }')
  verdict=$(awk -v p="$pct" 'BEGIN { print (p < 5) ? "met" : "MISSED" }')
  printf '%-18s %8s %8s %s\n' "$name" "$pct" "< 5.0" "$verdict"
done

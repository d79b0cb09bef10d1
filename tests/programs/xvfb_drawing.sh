#!/usr/bin/env bash
# Runs a drawing script in a real window on a virtual X server (24-bit) with --screenshot,
# writing OUT/window.png for the test to compare with the headless run.
set -u
interpreter=$1
script=$2
out=$3
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing"; exit 77; }
cd "$(dirname "$script")" || exit 1
SDL_AUDIODRIVER=dummy KORVANE_CLOSINGBOX=0 timeout 60 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$interpreter" --screenshot "$out/window.png" "$(basename "$script")"

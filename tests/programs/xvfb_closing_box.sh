#!/usr/bin/env bash
# On a virtual X server: a program showing its closing box or an error box ends within a
# second of SIGTERM with status 143; a killed program's box (shown by a child process) goes with it; and
# ClosingBox=0 in korvane.ini or KORVANE_CLOSINGBOX=0 leaves the box out, so runs end by
# themselves. No run on this machine, sound card or not, prints ALSA's own messages.
set -u
player=$1
interpreter=$2
video=$3
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "xvfb-run or xwininfo is missing"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'VARSET a 1\n' >"$dir/short.ss"
printf "GOTO ''\n" >"$dir/bad.ss"
mkdir "$dir/config"
printf '[Korvane]\nClosingBox=0\n' >"$dir/config/korvane.ini"

# -noreset: the server must not reset while no program is connected between the runs.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
player=$0 interpreter=$1 video=$2 dir=$3
failed=0
box_window() { xwininfo -root -tree | awk -v title="\"$1" "index(\$0, title) {print \$1}" | head -n 1; }
alive() { [ -n "$(ps -o stat= -p "$1" 2>/dev/null | grep -v Z)" ]; }

# program | box title | signal
for entry in "$player $video|KorvaPlay - V|TERM" "$interpreter $dir/short.ss|KorvaScript - V|TERM" \
             "$player $dir/missing.krv|KorvaPlay\"|TERM" "$interpreter $dir/bad.ss|Error\"|TERM" \
             "$player $video|KorvaPlay - V|KILL"; do
  IFS="|" read -r command title signal <<<"$entry"
  $command >/dev/null 2>"$dir/stderr" &
  pid=$!
  box=""
  for _ in $(seq 1 150); do
    box=$(box_window "$title")
    [ -n "$box" ] && break
    sleep 0.1
  done
  if [ -z "$box" ]; then
    kill -KILL $pid; wait $pid
    echo "FAIL $command: no closing box appeared: $(cat "$dir/stderr")"; failed=1; continue
  fi
  children=$(pgrep -P $pid)
  # The program must end within a second, or the watchdog ends it (status 137).
  (sleep 1; kill -KILL $pid 2>/dev/null) &
  watchdog=$!
  start=$(date +%s%N)
  kill -$signal $pid
  wait $pid
  status=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  kill $watchdog 2>/dev/null
  wait $watchdog 2>/dev/null
  # Its box, a child process, is gone too (a zombie nobody reaps here counts as gone).
  gone=0
  for _ in $(seq 1 50); do
    gone=1
    for child in $children; do alive $child && gone=0; done
    [ -n "$(box_window "$title")" ] && gone=0
    [ $gone = 1 ] && break
    sleep 0.02
  done
  expected=$((128 + $(kill -l $signal)))
  if [ $gone = 0 ]; then
    kill -KILL $children 2>/dev/null
    echo "FAIL $command: its box is still there a second after SIG$signal"
    failed=1
  elif [ $status -ne $expected ]; then
    echo "FAIL $command: SIG$signal on the closing box gave $status after $elapsed ms, expected $expected"
    failed=1
  else
    echo "ok   $command: SIG$signal ended it in $elapsed ms with status $status, and its box"
  fi
done

# The closing box left out, by the settings file or the environment: the run ends alone.
for entry in "XDG_CONFIG_HOME=$dir/config|$player $video" "KORVANE_CLOSINGBOX=0|$player $video" \
             "XDG_CONFIG_HOME=$dir/config|$interpreter $dir/short.ss" \
             "KORVANE_CLOSINGBOX=0|$interpreter $dir/short.ss"; do
  IFS="|" read -r setting command <<<"$entry"
  env "$setting" $command >/dev/null 2>"$dir/stderr" &
  pid=$!
  for _ in $(seq 1 150); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid; wait $pid
    echo "FAIL $setting $command: still running after 15 s"; failed=1; continue
  fi
  wait $pid
  status=$?
  if [ $status -ne 0 ] || grep -q " - V3" "$dir/stderr"; then
    echo "FAIL $setting $command: status $status, standard error: $(cat "$dir/stderr")"
    failed=1
  elif grep -q "^ALSA" "$dir/stderr"; then
    echo "FAIL $command: ALSA messages on standard error: $(cat "$dir/stderr")"
    failed=1
  else
    echo "ok   $setting $command: ended by itself without the box"
  fi
done
exit $failed
' "$player" "$interpreter" "$video" "$dir"

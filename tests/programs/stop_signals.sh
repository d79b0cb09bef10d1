#!/usr/bin/env bash
# Headless, both programs end within a second of SIGTERM or SIGINT, whatever they are
# doing, with status 128 + the signal's number; the script's files are closed in order.
set -u
player=$1
interpreter=$2
video=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Background jobs of a shell without job control would start with SIGINT ignored.
set -m
export KORVANE_HEADLESS=1

printf "DEBUGFILE '%s/trace.txt'\nVARSET a 1\nDELAY 60000\n" "$dir" >"$dir/delay.ss"
printf ":again\nVARSET a 1\nGOTO 'again'\n" >"$dir/busy.ss"
# Input waits: the one key of the input file comes only after a minute.
printf "at 60000\nkey a\n" >"$dir/late.txt"
for wait in "INPUTCHAR K" "INPUTCHARORDELAY K 60000" "INPUTSTR S 10 'Name: '"; do
  printf "SCREENGRAPHICS R 64 48\n%s\n" "$wait" >"$dir/${wait%% *}.ss"
done

failed=0
# name | signal | expected status | command
cases=(
  "playing|TERM|143|$player /L $video"
  "playing|INT|130|$player /L $video"
  "waiting in DELAY|TERM|143|$interpreter $dir/delay.ss"
  "waiting in DELAY|INT|130|$interpreter $dir/delay.ss"
  "running without a wait|TERM|143|$interpreter $dir/busy.ss"
  "waiting in INPUTCHAR|TERM|143|$interpreter --input $dir/late.txt $dir/INPUTCHAR.ss"
  "waiting in INPUTCHARORDELAY|INT|130|$interpreter --input $dir/late.txt $dir/INPUTCHARORDELAY.ss"
  "waiting in INPUTSTR|TERM|143|$interpreter --input $dir/late.txt $dir/INPUTSTR.ss"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name signal expected command <<<"$entry"
  $command >/dev/null 2>"$dir/stderr" &
  pid=$!
  sleep 1
  if ! kill -0 $pid 2>/dev/null; then
    echo "FAIL $name: ended by itself: $(cat "$dir/stderr")"
    failed=1
    continue
  fi
  kill -$signal $pid
  start=$(date +%s%N)
  for _ in $(seq 1 50); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.02
  done
  elapsed=$((($(date +%s%N) - start) / 1000000))
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid
    wait $pid
    echo "FAIL $name: still running a second after SIG$signal"
    failed=1
    continue
  fi
  wait $pid
  status=$?
  if [ $status -ne $expected ]; then
    echo "FAIL $name: SIG$signal gave status $status, expected $expected"
    failed=1
  else
    echo "ok   $name: SIG$signal ended it in $elapsed ms with $status"
  fi
done

# The trace file was closed, not dropped: it holds the line that was waiting.
if ! grep -q "DELAY 60000" "$dir/trace.txt"; then
  echo "FAIL the script's trace file lost its last line"
  failed=1
fi

# A signal ignored by whoever started the program stays ignored (nohup, background jobs).
(
  trap '' INT
  exec $interpreter "$dir/delay.ss"
) >/dev/null 2>&1 &
pid=$!
sleep 1
kill -INT $pid
sleep 0.3
if ! kill -0 $pid 2>/dev/null; then
  echo "FAIL an ignored SIGINT ended the program"
  failed=1
else
  kill -TERM $pid
  wait $pid
  echo "ok   an ignored SIGINT stayed ignored"
fi
exit $failed

# Sourced by the tests that drive a program's real window on a virtual X server.
# find_window TITLE PID: sets $win to the first window titled TITLE (waiting up to 10 s),
# activated; without one, stops PID and returns 1.
find_window() {
  win=""
  for _ in $(seq 1 100); do
    win=$(xdotool search --name "^$1$" 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    kill "$2" 2>/dev/null
    wait "$2" 2>/dev/null
    echo "no window appeared"
    return 1
  fi
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  return 0
}

# wait_for_end PID SECONDS WHAT: the program ends within SECONDS and its status is returned;
# otherwise it is stopped and "still running WHAT" is said.
wait_for_end() {
  for _ in $(seq 1 $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    kill "$1"
    echo "still running $3"
    return 1
  fi
  wait "$1"
}

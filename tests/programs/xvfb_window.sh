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

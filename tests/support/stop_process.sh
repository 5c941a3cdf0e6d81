# Sourced by the test scripts that start the game and its X server:
# stop PID ends a process politely, then for good after two seconds, and
# reaps it. An empty or finished PID is fine.
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Sourced by the tests that run the highscore table server.
#
# free_port prints a loopback port nothing listens on (one of many tried at
# random, so that runs side by side rarely pick the same).
free_port() {
  local port
  for _ in $(seq 200); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# wait_healthy URL SECONDS PID [CURL OPTION...] waits until URL/healthz
# answers 200; fails at once when process PID has ended.
wait_healthy() {
  local url=$1 seconds=$2 pid=$3
  shift 3
  for _ in $(seq $((seconds * 10))); do
    curl -fsS -o /dev/null --max-time 2 "$@" "$url/healthz" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

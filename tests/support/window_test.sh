# Sourced by the test scripts that start the game in a window of an X server
# of their own. begin_window_test makes their scratch folder WORK (where the
# logs go) and cleans up at the exit; XVFB_PID, WM_PID and GAME_PID name what
# runs.
#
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

# Whether our X server owns display $1: its lock file names our server's
# process, and the socket is there. Two runs may try the same number at
# once; the lock decides which of them got it.
owns_display() {
  local owner
  owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock") || return 1
  [ "$owner" = "$XVFB_PID" ] && [ -S "/tmp/.X11-unix/X$1" ]
}

# start_xvfb FIRST LAST WxH LOG starts Xvfb on the first free display from
# :FIRST to :LAST with a 24-bit screen of WxH, its output in LOG. It sets
# XVFB_PID and DISPLAY_NUMBER and exports DISPLAY; it fails when no display
# was free. Numbers whose lock is taken are skipped, and the next one is
# taken if another run grabbed ours in between.
start_xvfb() {
  local n
  DISPLAY_NUMBER=""
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -nolisten tcp -screen 0 "$3x24" >"$4" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      owns_display "$n" && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && owns_display "$n"; then
      DISPLAY_NUMBER=$n
      export DISPLAY=":$n"
      return 0
    fi
    stop "$XVFB_PID"
    XVFB_PID=""
  done
  return 1
}

# begin_window_test NAME makes WORK, a scratch folder named after the test,
# and sets the exit to stop the game, the window manager and the X server,
# run the test's own more_cleanup where it has one, and remove WORK (kept
# when VEL_KEEP_WORK is set, to look at afterwards).
begin_window_test() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-$1.XXXXXX")
  XVFB_PID=""
  WM_PID=""
  GAME_PID=""
  trap end_window_test EXIT
  trap 'exit 130' INT TERM
}

# shellcheck disable=SC2317  # called by the trap
end_window_test() {
  stop "$GAME_PID"
  stop "$WM_PID"
  stop "$XVFB_PID"
  if declare -F more_cleanup >/dev/null; then more_cleanup; fi
  [ -n "${VEL_KEEP_WORK:-}" ] || rm -rf "$WORK"
}

# fail MESSAGE says what went wrong, then the end of every log in WORK (the
# game's output among them), and ends the test with status 1.
fail() {
  local log
  echo "FAIL: $*" >&2
  for log in "$WORK"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log") ---" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

# start_matchbox starts the window manager on DISPLAY, its output in
# WORK/wm.log, and sets WM_PID; the test fails when it does not start.
start_matchbox() {
  matchbox-window-manager -use_titlebar no >"$WORK/wm.log" 2>&1 &
  WM_PID=$!
  sleep 0.5
  kill -0 "$WM_PID" 2>/dev/null || fail "matchbox-window-manager did not start: $(cat "$WORK/wm.log")"
}

# game_running: whether the game (GAME_PID) still runs.
game_running() { kill -0 "$GAME_PID" 2>/dev/null; }

# find_game_window [SECONDS] sets WINDOW to the game's visible window
# (titled "Vel"), waiting up to SECONDS (10) by the clock; the test fails when
# the game ends first or no window shows (a start-up error box, say).
# shellcheck disable=SC2120  # SECONDS is optional
find_game_window() {
  local seconds=${1:-10}
  local give_up=$(($(date +%s%3N) + seconds * 1000))
  WINDOW=""
  while [ "$(date +%s%3N)" -lt "$give_up" ]; do
    game_running || fail "the game ended before its window appeared"
    WINDOW=$(xdotool search --onlyvisible --name '^Vel$' 2>/dev/null | head -n 1)
    [ -n "$WINDOW" ] && return 0
    sleep 0.1
  done
  fail "no visible window titled \"Vel\" within $seconds s (a start-up error box?)"
}

# escape_ends_game [WHEN]: Escape to the game's window must end the game
# within 5 s with exit code 0; WHEN tells the case in the failure.
escape_ends_game() {
  local status
  xdotool windowfocus "$WINDOW" 2>/dev/null
  xdotool key --clearmodifiers Escape
  for _ in $(seq 50); do
    game_running || break
    sleep 0.1
  done
  game_running && fail "the game was still running 5 s after Escape${1:+ ($1)}"
  status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  [ "$status" -eq 0 ] || fail "the game exited with code $status after Escape${1:+ ($1)}"
}

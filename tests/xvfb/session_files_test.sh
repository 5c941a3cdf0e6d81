#!/usr/bin/env bash
# The files a session leaves in the save folder, tried as a hostile tester
# would, on the real program under Xvfb: a link or a FIFO named
# last-session.demo is never written through and never hangs the start; a
# start that fails, or a session that only shows the title, leaves the last
# game's demo whole; a second game on the same folder says "Vel läuft
# bereits" and exits 1 while a demo playback is not held back, and a kill
# frees the folder; a full disk is told in a box while the game goes on and
# the demo stays readable; and the "no sound" box goes when SIGTERM comes.
#
# Usage: session_files_test.sh path/to/vel path/to/vel-replay
set -u

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: $0 path/to/vel path/to/vel-replay" >&2
  exit 2
fi
GAME_DIR=$(cd "$(dirname "$1")" && pwd)
REPLAY=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

for tool in Xvfb matchbox-window-manager xdotool xwininfo import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

# shellcheck source=../support/window_test.sh
. "$(dirname "$0")/../support/window_test.sh"
begin_window_test session-files
SECOND_PID=""
# shellcheck disable=SC2317  # called by the trap
more_cleanup() { stop "$SECOND_PID"; chmod -R u+w "$WORK" 2>/dev/null; }

start_xvfb 81 89 1024x768 "$WORK/xvfb.log" || fail "no free X display among :81 to :89"
start_matchbox

# A portable game folder: the program beside its pictures and sounds keeps
# its saves, settings and last session there.
GAME="$WORK/game"
mkdir -p "$GAME"
cp "$GAME_DIR/vel" "$GAME/"
ln -s "$GAME_DIR/Graphics" "$GAME/Graphics"
ln -s "$GAME_DIR/Sounds" "$GAME/Sounds"
LAST="$GAME/last-session.demo"

start_game() {
  (cd "$GAME" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec ./vel --window --scale 1 "$@") \
    >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  find_game_window 20
  xdotool windowfocus "$WINDOW" 2>/dev/null
}
keys() { xdotool windowfocus "$WINDOW" 2>/dev/null; xdotool key --delay 60 "$@"; }
# Plays a moment of a game (Space starts it from the title) and leaves.
play_a_little() {
  start_game
  sleep 1
  keys space
  sleep 1
  keys Left Left
  escape_ends_game "$1"
}
# The files beside the last session that a recording could have left.
no_leftovers() {
  local left
  left=$(find "$GAME" -maxdepth 1 -name 'last-session.demo.*' | head -n 3)
  [ -z "$left" ] || fail "left beside the last session ($1): $left"
}
# Waits up to $2 tenths of a second for a window titled $1 and sets BOX to
# it. SDL's message boxes name themselves in a way xdotool's search misses;
# the window tree shows them.
find_box() {
  BOX=""
  for _ in $(seq "$2"); do
    BOX=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\":" '$2 == name { print $1; exit }')
    [ -n "$BOX" ] && return 0
    sleep 0.1
  done
  return 1
}
shot() {
  import -window root "$WORK/$1.png" 2>/dev/null || fail "cannot take a screenshot"
  [ -n "${VEL_SHOTS:-}" ] && cp "$WORK/$1.png" "$VEL_SHOTS"/
  return 0
}

# --- A link named last-session.demo: the game replaces the link, never the
# file it points at.
echo "not the game's" >"$WORK/victim"
ln -s "$WORK/victim" "$LAST"
play_a_little "over a link"
[ "$(cat "$WORK/victim")" = "not the game's" ] || fail "the demo was written through the link"
[ -f "$LAST" ] && [ ! -L "$LAST" ] || fail "last-session.demo is not a file of its own"
grep -q '^end ' "$LAST" || fail "the last session over a link has no end line"
no_leftovers "over a link"
(cd "$GAME_DIR" && "$REPLAY" "$LAST") 2>"$WORK/replay.log" || fail "the last session does not play true"
cp "$LAST" "$WORK/last-game.demo"

# --- A session that only shows the title, and one that cannot start at all
# (no display), leave the last game's demo as it was.
start_game
sleep 1
escape_ends_game "title only"
cmp -s "$LAST" "$WORK/last-game.demo" || fail "a session that only showed the title replaced the demo"
(cd "$GAME" && env -u DISPLAY SDL_AUDIODRIVER=dummy ./vel) >"$WORK/nodisplay.log" 2>&1
[ $? -eq 1 ] || fail "a start without a display did not end with status 1"
cmp -s "$LAST" "$WORK/last-game.demo" || fail "a start that failed replaced the demo"
no_leftovers "failed start"

# --- A FIFO named last-session.demo does not hold the start up; a game
# replaces it.
rm -f "$LAST"
mkfifo "$LAST"
play_a_little "over a FIFO"
[ -f "$LAST" ] && grep -q '^end ' "$LAST" || fail "the FIFO was not replaced by the session"
cp "$LAST" "$WORK/last-game.demo"

# --- One game per save folder. The second start says so, in a box and on
# standard error, and exits 1; the first one's window, minimised, comes
# back to the front.
start_game
FIRST_PID=$GAME_PID
FIRST_WINDOW=$WINDOW
xdotool windowminimize "$FIRST_WINDOW" 2>/dev/null
sleep 0.5
(cd "$GAME" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec ./vel --window --scale 1) \
  >"$WORK/second.log" 2>&1 &
SECOND_PID=$!
find_box "Vel-Fehlermeldung" 100 || fail "the second start showed no box"
sleep 0.5
shot already-running
grep -q "Vel läuft bereits" "$WORK/second.log" || fail "the second start did not say Vel läuft bereits"
xwininfo -id "$FIRST_WINDOW" 2>/dev/null | grep -q "IsViewable" ||
  fail "the first game's window did not come back to the front"
xdotool windowfocus "$BOX" 2>/dev/null
xdotool key --window "$BOX" Return
for _ in $(seq 50); do kill -0 "$SECOND_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$SECOND_PID" 2>/dev/null && fail "the second start did not end after its box"
wait "$SECOND_PID"
status=$?
SECOND_PID=""
[ "$status" -eq 1 ] || fail "the second start ended with status $status, not 1"
kill -0 "$FIRST_PID" 2>/dev/null || fail "the second start ended the first game"

# A demo playback meanwhile is not held back. Its saves live in a scratch
# folder of its own, which goes when the playback is told to end (SIGTERM);
# one a killed playback left is swept by the next, a crowd of other names is
# no obstacle.
SCRATCH="$WORK/tmp"
mkdir -p "$SCRATCH/vel-demo-999999999-abcdef"
for i in $(seq 120); do mkdir "$SCRATCH/vel-demo-$$-$i"; done
(cd "$GAME" && TMPDIR="$SCRATCH" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec ./vel --window \
  --scale 1 --demo "$WORK/last-game.demo") >"$WORK/watch.log" 2>&1 &
SECOND_PID=$!
sleep 3
kill -0 "$SECOND_PID" 2>/dev/null || fail "the demo playback did not run beside the game: $(cat "$WORK/watch.log")"
grep -q "läuft bereits" "$WORK/watch.log" && fail "the demo playback was held back"
[ -d "$SCRATCH/vel-demo-999999999-abcdef" ] && fail "the stale scratch folder was not swept"
[ "$(find "$SCRATCH" -maxdepth 1 -name "vel-demo-$SECOND_PID-*" | wc -l)" -eq 1 ] ||
  fail "the playback has no scratch folder of its own"
kill -TERM "$SECOND_PID"
for _ in $(seq 50); do kill -0 "$SECOND_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$SECOND_PID" 2>/dev/null && fail "the demo playback did not end on SIGTERM"
wait "$SECOND_PID"
SECOND_PID=""
[ -z "$(find "$SCRATCH" -maxdepth 1 -name "vel-demo-*-??????")" ] ||
  fail "the playback's scratch folder outlived SIGTERM: $(ls "$SCRATCH" | grep -v "vel-demo-$$-")"

# vel-replay too takes its scratch folder with it when told to end.
sed 's/^end .*/end 200000 0000000000000000/' "$WORK/last-game.demo" >"$WORK/long.demo"
(cd "$GAME_DIR" && TMPDIR="$SCRATCH" exec "$REPLAY" "$WORK/long.demo") >/dev/null 2>"$WORK/long.log" &
SECOND_PID=$!
for _ in $(seq 50); do
  [ -n "$(find "$SCRATCH" -maxdepth 1 -name 'vel-replay-*')" ] && break
  sleep 0.1
done
[ -n "$(find "$SCRATCH" -maxdepth 1 -name 'vel-replay-*')" ] || fail "vel-replay made no scratch folder"
kill -TERM "$SECOND_PID"
wait "$SECOND_PID"
SECOND_PID=""
[ -z "$(find "$SCRATCH" -maxdepth 1 -name 'vel-replay-*')" ] ||
  fail "vel-replay's scratch folder outlived SIGTERM"

# The first game killed outright: the lock dies with it.
kill -9 "$FIRST_PID"
wait "$FIRST_PID" 2>/dev/null
GAME_PID=""
start_game
escape_ends_game "after a kill"
no_leftovers "after a kill"
cmp -s "$LAST" "$WORK/last-game.demo" || fail "a killed session on the title replaced the demo"

# --- A full disk (a file size limit fails writes the same way): a box
# names the demo, the game goes on, and the demo reads up to its last
# whole line.
DEMO="$WORK/full.demo"
(cd "$GAME" && trap '' XFSZ && ulimit -f 1 && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  exec ./vel --window --scale 1 --record "$DEMO") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
find_game_window 20
keys space
for _ in $(seq 40); do
  find_box "Vel-Fehlermeldung" 1 && break
  keys Left Right Left Right
done
find_box "Vel-Fehlermeldung" 50 || fail "no box told the failed recording"
sleep 0.5
shot recording-failed
grep -q "cannot write the demo $DEMO" "$WORK/game.log" || fail "standard error did not name the demo"
xdotool windowfocus "$BOX" 2>/dev/null
xdotool key --window "$BOX" Return
sleep 1
game_running || fail "the game ended after the failed recording"
find_game_window
keys Left Left
escape_ends_game "after the failed recording"
[ "$(tail -c 1 "$DEMO" | od -An -c | tr -d ' ')" = '\n' ] || fail "the cut demo ends inside a line"
(cd "$GAME_DIR" && "$REPLAY" "$DEMO") >/dev/null 2>"$WORK/replay.log"
[ $? -ne 2 ] || fail "the cut demo is not readable: $(cat "$WORK/replay.log")"

# --- The "no sound" box at start-up goes when the process is told to end,
# and leaves nothing behind.
(cd "$GAME" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=nosuchdriver exec ./vel --window) \
  >"$WORK/nosound.log" 2>&1 &
GAME_PID=$!
find_box "Vel-Fehlermeldung" 100 || fail "no sound box"
shot no-sound
kill -TERM "$GAME_PID"
for _ in $(seq 50); do game_running || break; sleep 0.1; done
game_running && fail "the no-sound box did not go on SIGTERM"
wait "$GAME_PID"
GAME_PID=""
no_leftovers "no-sound box"
cmp -s "$LAST" "$WORK/last-game.demo" || fail "the no-sound start touched the demo"

# --- A folder that cannot be written: no lock, no last session, but the
# game plays, and says why.
chmod a-w "$GAME"
if [ ! -w "$GAME" ]; then
  start_game
  escape_ends_game "read-only folder"
  grep -q "the last session is not kept" "$WORK/game.log" || fail "a read-only folder was not told"
fi
chmod u+w "$GAME"

echo "PASS: links, FIFOs, failed starts, a second game, a full disk and SIGTERM leave the session files sound"

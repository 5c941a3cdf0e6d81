#!/usr/bin/env bash
# A demo recorded in the real window is the game that was played: keys sent
# with xdotool to `vel --record` under Xvfb, then vel-replay plays the demo
# to the same save files the game wrote, byte for byte, and says it ran true;
# `vel --demo` plays it in the real window, says the same, and leaves the
# player's saves and last session as they were.
#
# Usage: demo_test.sh path/to/vel path/to/vel-replay
set -u

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: $0 path/to/vel path/to/vel-replay" >&2
  exit 2
fi
GAME_DIR=$(cd "$(dirname "$1")" && pwd)
REPLAY=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

for tool in Xvfb matchbox-window-manager xdotool xwininfo cmp import script timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

# shellcheck source=../support/window_test.sh
. "$(dirname "$0")/../support/window_test.sh"
begin_window_test demo

start_xvfb 81 89 1024x768 "$WORK/xvfb.log" || fail "no free X display among :81 to :89"
start_matchbox

# A portable game folder of its own: the program, its pictures and sounds,
# and saves that make any finished game a highscore (an empty table) and
# offer the start levels up to 8.
mkdir -p "$WORK/game" "$WORK/start"
cp "$GAME_DIR/vel" "$WORK/game/"
ln -s "$GAME_DIR/Graphics" "$WORK/game/Graphics"
ln -s "$GAME_DIR/Sounds" "$WORK/game/Sounds"
printf '\007\000\000\000' >"$WORK/game/Level.sav"
head -c 32 /dev/zero >"$WORK/game/Highscore.sav"
head -c 72 /dev/zero >"$WORK/game/HighscoreNames.sav"
cp "$WORK/game/"*.sav "$WORK/start/"
touch -d '2001-01-01' "$WORK/game/"*.sav
touch "$WORK/marker"

start_game() {
  (cd "$WORK/game" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec ./vel --window --scale 1 "$@") \
    >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  find_game_window
  xdotool windowfocus "$WINDOW" 2>/dev/null
}
keys() { xdotool windowfocus "$WINDOW" 2>/dev/null; xdotool key --delay 60 "$@"; }
wait_game() {
  for _ in $(seq "$1"); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end"
  wait "$GAME_PID"
  status=$?
  GAME_PID=""
}

# A demo file that cannot be written, or one that cannot be read, stops the
# game before its window opens, with status 2 and the reason on standard
# error. Standard error being no terminal (the game started from a menu or
# a file manager), the reason also shows in a message box, which stays
# until it is answered.
refused() {
  (cd "$WORK/game" && SDL_VIDEODRIVER=x11 exec ./vel "$@") 2>"$WORK/refused.log" &
  GAME_PID=$!
  local box=""
  for _ in $(seq 100); do
    # SDL's box has a title in UTF-8 alone and no class, which xdotool's
    # search does not see.
    box=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Vel\":" && $3 == "()" { print $1; exit }')
    [ -n "$box" ] && break
    game_running || break
    sleep 0.1
  done
  [ -n "$box" ] || fail "vel $* without a terminal showed no message box"
  game_running || fail "vel $* ended without waiting for its message box"
  import -window "$box" "$WORK/box.png" 2>/dev/null || fail "cannot take the box's picture"
  [ -n "${VEL_SHOTS:-}" ] && cp "$WORK/box.png" "$VEL_SHOTS/refused-$1.png"
  xdotool windowfocus "$box" 2>/dev/null
  xdotool key --clearmodifiers Return
  wait_game 50
}
refused --record "$WORK/no/such/folder/x.demo"
[ "$status" -eq 2 ] || fail "--record to an unwritable path ended with status $status, not 2"
grep -q "cannot write the demo" "$WORK/refused.log" || fail "--record gave no reason"
printf 'demo 1\nsave Level.sav **\n' >"$WORK/bad.demo"
refused --demo "$WORK/bad.demo"
[ "$status" -eq 2 ] || fail "--demo of a bad file ended with status $status, not 2"
grep -q "bad.demo line 2: " "$WORK/refused.log" || fail "--demo did not name the bad line"
# From a terminal the reason is told there alone: no box waits for an
# answer.
(cd "$WORK/game" && SDL_VIDEODRIVER=x11 timeout 20 script -qec "./vel --demo '$WORK/bad.demo'" /dev/null) \
  >"$WORK/refused.log" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "--demo of a bad file in a terminal ended with status $status, not 2"
grep -q "bad.demo line 2: " "$WORK/refused.log" || fail "--demo in a terminal did not name the bad line"
rm -f "$WORK/refused.log"

# The demo's name is beyond ASCII: the game reads and writes it by its UTF-8
# name, as the shell gives it.
DEMO="$WORK/Spiel-Ærøskøbing-日本語.demo"

# --- Record: start at level 8, swim right into the reef until the fish is
# lost, type a name (every few seconds, as the game's pace on a busy machine
# cannot be known; keys typed while playing are recorded like any other),
# and leave with Escape once the game has written its highscores.
start_game --record "$DEMO"
sleep 1
keys Up Up Up Up Up Up Up space
sleep 2
xdotool keydown Right
for _ in $(seq 40); do
  sleep 3
  keys a Return
  # A hit sets the fish's course; only a new press of Right steers it again,
  # and the typing ended the held key's repeat.
  xdotool keyup Right keydown Right
  [ -n "$(find "$WORK/game" -name Highscore.sav -newer "$WORK/marker")" ] && break
done
xdotool keyup Right
sleep 1
keys Escape
wait_game 100
[ "$status" -eq 0 ] || fail "the recording game ended with status $status"
# A score of 0 enters the table too; the game writes the set anew.
[ -n "$(find "$WORK/game" -name Highscore.sav -newer "$WORK/marker")" ] ||
  fail "the game wrote no highscores in two minutes (the fish was never lost?)"
grep -q '^end ' "$DEMO" || fail "the demo has no end line"
echo "recorded $(wc -c <"$DEMO") bytes, $(grep -c -E '^[0-9]+ ' "$DEMO") keys"

# --- vel-replay plays it with no option but the folder for its saves, which
# must come out as the game wrote them.
mkdir -p "$WORK/replayed"
(cd "$GAME_DIR" && "$REPLAY" --saves "$WORK/replayed" "$DEMO") 2>"$WORK/replay.log" ||
  fail "vel-replay did not play the demo true (status $?)"
for f in HighscoreNames.sav Highscore.sav Level.sav; do
  cmp "$WORK/game/$f" "$WORK/replayed/$f" || fail "$f differs between the game and vel-replay"
done
grep -q "ran true" "$WORK/replay.log" || fail "vel-replay did not say the demo ran true"

# --- Without --record the game keeps the session in its save folder, and
# replaces the one before.
echo "an older session" >"$WORK/game/last-session.demo"
start_game
sleep 1
keys space Left Left
sleep 1
keys Escape
wait_game 100
[ "$status" -eq 0 ] || fail "the game ended with status $status"
grep -q '^end ' "$WORK/game/last-session.demo" || fail "no last session kept"
(cd "$GAME_DIR" && "$REPLAY" "$WORK/game/last-session.demo") 2>"$WORK/replay.log" ||
  fail "the last session did not play true (status $?)"

# --- vel --demo plays it in the window and touches nothing of the player's;
# Tab fast-forwards, and the player's other keys do nothing. At the end the
# verdict stays over the last picture until a key.
cp "$WORK/game/"*.sav "$WORK/game/last-session.demo" "$WORK/game/settings.txt" "$WORK/start/"
# Waits for the verdict on standard error, while the window still shows it.
wait_verdict() {
  for _ in $(seq 900); do
    grep -q "$1" "$WORK/game.log" && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "vel --demo ended without showing its verdict"
    sleep 0.1
  done
  grep -q "$1" "$WORK/game.log" || fail "vel --demo did not say: $1"
  sleep 0.5
  kill -0 "$GAME_PID" 2>/dev/null || fail "the verdict did not stay on screen"
  import -window "$WINDOW" "$WORK/$2.png" 2>/dev/null || fail "cannot take the window's picture"
  [ -n "${VEL_SHOTS:-}" ] && cp "$WORK/$2.png" "$VEL_SHOTS"/
  keys space
}
start_game --demo "$DEMO"
keys Tab
keys space Left Down
wait_verdict "ran true" verdict-true
wait_game 100
[ "$status" -eq 0 ] || fail "vel --demo ended with status $status"
for f in HighscoreNames.sav Highscore.sav Level.sav last-session.demo settings.txt; do
  cmp -s "$WORK/start/$f" "$WORK/game/$f" || fail "vel --demo changed the player's $f"
done

# Escape stops the playback, with its verdict on screen too; such a demo is
# unchecked.
start_game --demo "$DEMO"
sleep 1
keys Escape
wait_verdict "stopped at frame" verdict-stopped
wait_game 100
[ "$status" -eq 5 ] || fail "vel --demo stopped by Escape ended with status $status, not 5"

echo "PASS: a demo recorded under X plays true in vel-replay, to the game's own saves, and in vel --demo"

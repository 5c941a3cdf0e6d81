#!/usr/bin/env bash
# A table game played in the real window and judged by a real table server:
# `vel --compete` under Xvfb, played by xdotool until the fish is lost and a
# name typed, is sent to a vel-table (SQLite) started here, accepted, and
# shown in its table with that name; the player's own saves and settings
# stay as they were. Then `vel --submit`: a bot-made table game is accepted
# (0), the same with a key moved and one with saves are refused with the
# reason (3), and a table that does not answer gives 6.
#
# Usage: compete_test.sh BUILD_DIR   (with vel, vel-table, vel-make-table-game)
set -u

if [ $# -ne 1 ] || [ ! -x "$1/game/vel" ] || [ ! -x "$1/vel-table" ]; then
  echo "usage: $0 BUILD_DIR (with game/vel, vel-table and vel-make-table-game built)" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
GAME_DIR=$BUILD/game

for tool in Xvfb matchbox-window-manager xdotool curl jq cmp; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

# shellcheck source=../support/window_test.sh
. "$(dirname "$0")/../support/window_test.sh"
# shellcheck source=../support/table_server.sh
. "$(dirname "$0")/../support/table_server.sh"
begin_window_test compete
SERVER_PID=""
# shellcheck disable=SC2317  # called by the trap
more_cleanup() { stop "$SERVER_PID"; }

PORT=$(free_port) || fail "no free port"
TABLE="http://127.0.0.1:$PORT"
"$BUILD/vel-table" --listen "127.0.0.1:$PORT" --db "sqlite:$WORK/table.sqlite" --workers 1 \
  >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
wait_healthy "$TABLE" 30 "$SERVER_PID" || fail "the table server did not come up"

start_xvfb 81 89 1024x768 "$WORK/xvfb.log" || fail "no free X display among :81 to :89"
start_matchbox

# A portable game folder: the program with its pictures and sounds, the
# player's own saves (start levels up to 8, an empty table: a game from them
# would be no table game) and settings naming the table.
mkdir -p "$WORK/game" "$WORK/before"
cp "$GAME_DIR/vel" "$WORK/game/"
ln -s "$GAME_DIR/Graphics" "$WORK/game/Graphics"
ln -s "$GAME_DIR/Sounds" "$WORK/game/Sounds"
printf '\007\000\000\000' >"$WORK/game/Level.sav"
head -c 32 /dev/zero >"$WORK/game/Highscore.sav"
head -c 72 /dev/zero >"$WORK/game/HighscoreNames.sav"
printf '# mine\nfullscreen = no\nscale = 1\nsound = on\ntable = %s\n' "$TABLE" \
  >"$WORK/game/settings.txt"
cp "$WORK/game/"*.sav "$WORK/game/settings.txt" "$WORK/before/"

keys() { xdotool windowfocus "$WINDOW" 2>/dev/null; xdotool key --delay 60 "$@"; }

# --- The table game, as a new player might play it: along the floor, where
# the crabs walk and the eggs lie, turning every ten seconds, and typing a
# name every few seconds (ignored while playing) until the verdict is told.
# A fresh start's built-in table asks for a name only from a few points on:
# a game that ends with fewer has no prompt, and the table refuses it for
# that. Either way the game the table replayed must be the one played: no
# other refusal is right.
(cd "$WORK/game" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec ./vel --window --scale 1 \
  --compete) >"$WORK/game.log" 2>&1 &
GAME_PID=$!
find_game_window
sleep 1
keys space
sleep 1
xdotool keydown Down keydown Right
way=Right
verdict=""
ended() { grep -qs '^end ' "$WORK"/game/compete-*.demo; }
for round in $(seq 160); do
  sleep 3
  # Once the game is over nothing more is typed: a key closes the verdict.
  ended && break
  # A key at a time, so that none is left to fall on the verdict.
  for key in x d o t o o l Return; do
    ended && break
    keys "$key"
  done
  # Nor a turn: a fresh press would close the verdict.
  ended && break
  if [ $((round % 3)) -eq 0 ]; then
    xdotool keyup "$way"
    [ "$way" = Right ] && way=Left || way=Right
  fi
  xdotool keyup Down keydown Down keydown "$way"
  verdict=$(grep -E ': (accepted|rejected|no answer)' "$WORK/game.log")
  [ -n "$verdict" ] && break
  game_running || break
done
# A key held as the game ends, its auto-repeat coming all the while, does
# not close the verdict: only a key pressed afresh does.
xdotool keyup Down keyup Left keyup Right
xdotool windowfocus "$WINDOW" 2>/dev/null
xdotool keydown Right
for _ in $(seq 300); do
  # Read once more after the game is gone: it tells the verdict before it
  # closes.
  verdict=$(grep -E ': (accepted|rejected|no answer)' "$WORK/game.log")
  [ -n "$verdict" ] && break
  game_running || break
  sleep 0.1
done
[ -n "$verdict" ] || fail "no verdict was told in eight minutes"
echo "$verdict"
case "$verdict" in
  *": accepted: place 1, "*) named=yes ;;
  *": rejected: Kein Name: "*) named=no ;;
  *) fail "the table did not take the game as it was played: $verdict" ;;
esac
# The verdict stays over the last picture until a key.
sleep 2
game_running || fail "the verdict did not wait for a key"
import -window root "$WORK/verdict.png" 2>/dev/null || true
[ -n "${VEL_SHOTS:-}" ] && cp "$WORK/verdict.png" "$VEL_SHOTS/compete-verdict.png"
xdotool keyup Right
keys space
for _ in $(seq 50); do
  game_running || break
  sleep 0.1
done
game_running && fail "a key did not close the verdict"
status=0
wait "$GAME_PID" || status=$?
GAME_PID=""
[ "$status" -eq 0 ] || fail "vel --compete ended with status $status"

DEMO=$(find "$WORK/game" -maxdepth 1 -name 'compete-*.demo')
[ "$(echo "$DEMO" | wc -l)" -eq 1 ] && [ -f "$DEMO" ] || fail "no one compete-*.demo kept: $DEMO"
[[ "$(basename "$DEMO")" =~ ^compete-[0-9]{8}-[0-9]{6}\.demo$ ]] || fail "misnamed: $DEMO"
[ "$(grep -c '^save .* -$' "$DEMO")" -eq 3 ] || fail "the table game did not start from no saves"
grep -q "kept in $DEMO" "$WORK/game.log" || fail "the game did not say where the demo is kept"
for file in Level.sav Highscore.sav HighscoreNames.sav settings.txt; do
  cmp -s "$WORK/before/$file" "$WORK/game/$file" || fail "the table game changed the player's $file"
done
[ -e "$WORK/game/last-session.demo" ] && fail "the table game wrote the player's last session"

table=$(curl -fsS "$TABLE/api/v1/table") || fail "cannot read the table"
if [ "$named" = yes ]; then
  # The name as far as it was typed once the prompt came up.
  name=$(echo "$table" | jq -r '.entries[0].name')
  [[ "XDOTOOL" == *"$name" ]] && [ -n "$name" ] && [[ "$verdict" == *", $name, "* ]] ||
    fail "the table shows: $table, the game told: $verdict"
  echo "PASS: vel --compete played to the name prompt, accepted and in the table: $table"
else
  [ "$(echo "$table" | jq '.entries | length')" = 0 ] || fail "a refused game is in the table: $table"
  echo "PASS: vel --compete played to its end with too few points for a name, refused for that"
fi

# --- vel --submit.
submit() {
  status=0
  (cd "$WORK/game" && env -u DISPLAY ./vel --submit "$@") >"$WORK/submit.out" 2>"$WORK/submit.err" ||
    status=$?
}
"$BUILD/vel-make-table-game" --seed 3 --out "$WORK/bot.demo" 2>/dev/null || fail "the bot made no game"
submit "$WORK/bot.demo" --table "$TABLE"
[ "$status" -eq 0 ] || fail "a bot's table game was not accepted (status $status): $(cat "$WORK/submit.err")"
grep -q 'accepted: place [0-9]' "$WORK/submit.out" || fail "no place printed: $(cat "$WORK/submit.out")"

# A demo with saves: no table game, refused before any replay.
sed '0,/^save Level.sav -$/s//save Level.sav BwAAAA==/' "$WORK/bot.demo" >"$WORK/saves.demo"
submit "$WORK/saves.demo"
[ "$status" -eq 3 ] || fail "a demo with saves gave status $status, not 3"
grep -q 'rejected: ' "$WORK/submit.err" || fail "no reason on standard error: $(cat "$WORK/submit.err")"
echo "refused: $(cat "$WORK/submit.err")"

# One key moved a frame later: the replay differs, and says where.
# (the first press well after the game has begun whose next line is at
# least two frames later, so that the frames still only go up).
awk '{ line[NR] = $0 }
  END {
    for (i = 1; i <= NR; i++) {
      split(line[i], a, " ")
      split(line[i + 1], b, " ")
      if (!done && line[i] ~ /^[0-9]+ down / && a[1] > 200 && b[1] ~ /^[0-9]+$/ && b[1] > a[1] + 1) {
        sub(/^[0-9]+/, a[1] + 1, line[i])
        done = 1
      }
      print line[i]
    }
  }' "$WORK/bot.demo" >"$WORK/moved.demo"
cmp -s "$WORK/bot.demo" "$WORK/moved.demo" && fail "no key was moved"
submit "$WORK/moved.demo"
[ "$status" -eq 3 ] || fail "a demo with a key moved gave status $status, not 3"
grep -q 'Bild [0-9]' "$WORK/submit.err" || fail "the reason names no frame: $(cat "$WORK/submit.err")"

# Nobody listening.
CLOSED=$(free_port) || fail "no free port"
submit "$WORK/bot.demo" --table "http://127.0.0.1:$CLOSED"
[ "$status" -eq 6 ] || fail "no table gave status $status, not 6"
echo "PASS: vel --submit exits 0 accepted, 3 refused with the reason, 6 without an answer"

#!/usr/bin/env bash
# `./play --table` as a new player runs it, with nothing of theirs yet: the
# one command serves the browser page at / and the table's API beside it,
# and keeps the table in the player's data folder. (Run after the page and
# the server are built, so that ./play finds nothing left to build.)
#
# Usage: play_table_test.sh
set -u
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/table_server.sh
. "$SOURCE/tests/support/table_server.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-play-table.XXXXXX")
PID=""
fail() {
  echo "FAIL: $*" >&2
  [ -s "$WORK/play.log" ] && { echo "--- play.log" >&2; tail -n 20 "$WORK/play.log" >&2; }
  exit 1
}
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

PORT=$(free_port) || fail "no free port"
URL="http://127.0.0.1:$PORT"
mkdir -p "$WORK/home"
# A fresh player: an empty home, no data folder of its own named.
HOME="$WORK/home" XDG_DATA_HOME="" "$SOURCE/play" --table --listen "127.0.0.1:$PORT" \
  >"$WORK/play.log" 2>&1 &
PID=$!
wait_healthy "$URL" 300 "$PID" || fail "./play --table did not come up on $URL"

for file in / /index.html /page.js /game.js /game.wasm; do
  status=$(curl -sS -o "$WORK/body" -w '%{http_code}' "$URL$file") || fail "no answer for $file"
  [ "$status" = 200 ] && [ -s "$WORK/body" ] || fail "$file: status $status"
done
curl -fsS "$URL/" | grep -q '<canvas' || fail "/ is not the game's page"
table=$(curl -fsS "$URL/api/v1/table") || fail "no table at /api/v1/table"
[ "$(echo "$table" | jq '.entries | length')" = 0 ] || fail "a new table is not empty: $table"
[ -s "$WORK/home/.local/share/vel/table.sqlite" ] || fail "the table is not in the player's data folder"
echo "PASS: ./play --table serves the page and the table, kept in the player's data folder"

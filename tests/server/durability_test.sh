#!/usr/bin/env bash
# kill -9 during a load run loses nothing: vel-table takes submissions of
# real table games from the load tool while, at random moments, the server
# itself or one of its verifier processes is killed with SIGKILL (the server
# is started again at once, on the same database). The load tool sends again
# whatever got no answer, then waits for the verdicts. Every submission that
# got a 2xx must still be there and have exactly one verdict, which never
# changes once given; in the database no job may be left over. Every game is
# a real one with a name, each another game, so every verdict must be an
# acceptance.
#
# Usage: durability_test.sh BUILD_DIR sqlite
#        durability_test.sh BUILD_DIR postgresql URL   (a cluster: the test
#                                                       makes its own database)
# VEL_DURABILITY_SEED gives the same kill moments again (default: random,
# printed).
set -u

if [ $# -lt 2 ] || [ ! -x "$1/vel-table" ] || { [ "$2" = postgresql ] && [ $# -ne 3 ]; } ||
  { [ "$2" != sqlite ] && [ "$2" != postgresql ]; }; then
  echo "usage: $0 BUILD_DIR sqlite | $0 BUILD_DIR postgresql URL" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
BACKEND=$2
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/table_server.sh
. "$SOURCE/tests/support/table_server.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-durability.XXXXXX")
SERVER_PID=""
LOAD_PID=""
fail() {
  echo "FAIL ($BACKEND): $*" >&2
  for log in load.log server.log; do
    [ -s "$WORK/$log" ] && { echo "--- $log" >&2; tail -n 30 "$WORK/$log" >&2; }
  done
  exit 1
}
cleanup() {
  [ -n "$LOAD_PID" ] && kill "$LOAD_PID" 2>/dev/null && wait "$LOAD_PID" 2>/dev/null
  [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  [ -n "$PG_DATABASE" ] && psql -X -q -d "$PG_CLUSTER" -c "DROP DATABASE $PG_DATABASE" >/dev/null 2>&1
  if [ -n "${VEL_KEEP_WORK:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# A database of its own in the cluster at URL $1, dropped at the end; DB
# names it.
fresh_database() {
  PG_DATABASE="vel_durability_$$"
  PG_CLUSTER=$1
  psql -X -q -d "$PG_CLUSTER" -c "CREATE DATABASE $PG_DATABASE" >/dev/null || return 1
  DB=$(echo "$PG_CLUSTER" | sed "s|^\(postgresql://[^/]*/\)[^?]*|\1$PG_DATABASE|")
}
PG_DATABASE=""

SEED=${VEL_DURABILITY_SEED:-$RANDOM}
RANDOM=$SEED
echo "-- $BACKEND, kill moments from seed $SEED (VEL_DURABILITY_SEED)"

if [ "$BACKEND" = sqlite ]; then
  DB="sqlite:$WORK/table.sqlite"
else
  fresh_database "$3" || fail "cannot make a database in $3"
fi

SUBMISSIONS=240
echo "-- $SUBMISSIONS table games made by the bot, each another game with a name"
# The table takes each game once: a second submission of the same game, even
# from other keys, is refused. So that every verdict here must be an
# acceptance, no two submissions are the same game, and each has a name: the
# bot ends some games below the name prompt, and at some prompts types no
# letter before Enter; those are left out.
named() {
  awk '/the name prompt shows/ { prompt = 1 }
    prompt && $2 == "down" && $3 ~ /^[a-z]$/ { letter = 1 }
    END { exit !letter }' "$1"
}
mkdir -p "$WORK/demos"
seed=0
made=0
while [ "$made" -lt "$SUBMISSIONS" ] && [ "$seed" -lt $((SUBMISSIONS * 4)) ]; do
  seed=$((seed + 1))
  demo="$WORK/demos/$seed.demo"
  said=$("$BUILD/vel-make-table-game" --seed "$seed" --out "$demo" 2>&1) ||
    fail "the bot could not make a table game: $said"
  if named "$demo"; then made=$((made + 1)); else rm -f "$demo"; fi
done
[ "$made" -eq "$SUBMISSIONS" ] || fail "the bot made only $made named games from $seed seeds"

PORT=$(free_port) || fail "no free port"
URL="http://127.0.0.1:$PORT"
# A short lease, so that a job whose verifier was killed goes back to the
# queue within the run.
start_server() {
  "$BUILD/vel-table" --listen "127.0.0.1:$PORT" --db "$DB" --workers 2 --lease 5 --trust-proxy \
    >>"$WORK/server.log" 2>&1 &
  SERVER_PID=$!
  wait_healthy "$URL" 30 "$SERVER_PID" || fail "the server did not come up"
}
start_server

# The server's verifier processes: its children, and those of its launcher
# (a child that forks them) in the launcher's place.
verifiers() {
  local child
  for child in $(cat /proc/"$SERVER_PID"/task/*/children 2>/dev/null); do
    if [ "$(cat /proc/"$child"/comm 2>/dev/null)" = vel-verifiers ]; then
      cat /proc/"$child"/task/*/children 2>/dev/null
    else
      echo "$child"
    fi
  done | tr ' ' '\n' | grep .
}

echo "-- the load, and the kills"
"$BUILD/vel-table-load" --url "$URL" --demos "$WORK/demos" --submissions "$SUBMISSIONS" \
  --concurrency 60 --get-connections 1 --clients 60 --retry 40 --verdicts 150 \
  --ledger "$WORK/ledger" >"$WORK/load.log" 2>&1 &
LOAD_PID=$!
kills=0
worker_kills=0
server_kills=0
for round in $(seq 8); do
  # A moment from 0.2 to 1.1 s on: the load, with its kills and restarts,
  # lasts a few seconds, and the first three must fall within it.
  tenths=$((RANDOM % 10 + 2))
  sleep "$((tenths / 10)).$((tenths % 10))"
  kill -0 "$LOAD_PID" 2>/dev/null || break
  if ((round % 2 == 1)); then
    kill -9 "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
    echo "   killed the server ($round)"
    server_kills=$((server_kills + 1))
    # Its verifier processes end with it or soon after.
    start_server
  else
    victim=""
    # The first verifier process seen within 5 s.
    for _ in $(seq 500); do
      victim=$(verifiers | head -n 1)
      [ -n "$victim" ] && break
      sleep 0.01
    done
    if [ -n "$victim" ] && kill -9 "$victim" 2>/dev/null; then
      echo "   killed a verifier ($round)"
      worker_kills=$((worker_kills + 1))
    fi
  fi
  kills=$((kills + 1))
done
wait "$LOAD_PID"
status=$?
LOAD_PID=""
cat "$WORK/load.log"
[ "$server_kills" -ge 2 ] && [ "$worker_kills" -ge 1 ] ||
  fail "the load ended before two kills of the server and one of a verifier"
[ "$status" -eq 0 ] || fail "the load tool found faults (status $status)"

echo "-- every answered submission, once, with its verdict"
ANSWERED=$(wc -l <"$WORK/ledger")
[ "$ANSWERED" -ge $((SUBMISSIONS * 9 / 10)) ] ||
  fail "only $ANSWERED of $SUBMISSIONS submissions got a 2xx"
grep -q "^verdicts: $ANSWERED of $ANSWERED," "$WORK/load.log" || fail "not every submission has its verdict"
grep -q "; $ANSWERED accepted\$" "$WORK/load.log" || fail "a real game was not accepted"
cut -f 2 "$WORK/ledger" | sort -n >"$WORK/ids"
if [ "$BACKEND" = sqlite ]; then
  query() { sqlite3 -batch -noheader "$WORK/table.sqlite" "$1"; }
else
  query() { psql -X -A -t -q -d "$DB" -c "$1"; }
fi
# Stopped for the count: nothing moves while the database is read.
kill -TERM "$SERVER_PID" && wait "$SERVER_PID"
SERVER_PID=""
query "SELECT id FROM submissions WHERE status = 'accepted' ORDER BY id" >"$WORK/accepted" ||
  fail "cannot read the database"
comm -23 "$WORK/ids" "$WORK/accepted" >"$WORK/missing"
[ ! -s "$WORK/missing" ] || fail "answered but not accepted in the database: $(head "$WORK/missing" | tr '\n' ' ')"
[ "$(query "SELECT count(*) FROM jobs")" = 0 ] || fail "jobs are left in the queue"
[ "$(query "SELECT count(*) FROM submissions WHERE status NOT IN ('accepted', 'rejected')")" = 0 ] ||
  fail "submissions are left without a verdict"
echo "PASS ($BACKEND): $ANSWERED answered submissions each with one verdict through $server_kills kills of the server and $worker_kills of a verifier"

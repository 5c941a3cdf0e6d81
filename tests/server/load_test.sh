#!/usr/bin/env bash
# The table server under the load of many submissions at once (1000 unless
# VEL_LOAD_AT_ONCE says otherwise), each from a client of its own, while the table is fetched alongside: every answer must be a 2xx,
# or a 429 or 503 with Retry-After, and no verifier may run two replays at
# once (never more verifier processes than --workers). The load tool prints
# the times to the answers and the verifiers' memory; they are figures to
# read, not checked here.
#
# Usage: load_test.sh BUILD_DIR [sqlite | postgresql URL]   (URL: a cluster,
# in which the test makes a database of its own)
set -u

if [ $# -lt 1 ] || [ ! -x "$1/vel-table" ]; then
  echo "usage: $0 BUILD_DIR [sqlite | postgresql URL]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
BACKEND=${2:-sqlite}
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/table_server.sh
. "$SOURCE/tests/support/table_server.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-load.XXXXXX")
SERVER_PID=""
fail() {
  echo "FAIL ($BACKEND): $*" >&2
  [ -s "$WORK/server.log" ] && { echo "--- server.log" >&2; tail -n 30 "$WORK/server.log" >&2; }
  exit 1
}
cleanup() {
  [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  [ -n "$PG_DATABASE" ] && psql -X -q -d "$PG_CLUSTER" -c "DROP DATABASE $PG_DATABASE" >/dev/null 2>&1
  if [ -n "${VEL_KEEP_WORK:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# A database of its own in the cluster at URL $1, dropped at the end; DB
# names it.
fresh_database() {
  PG_DATABASE="vel_load_$$"
  PG_CLUSTER=$1
  psql -X -q -d "$PG_CLUSTER" -c "CREATE DATABASE $PG_DATABASE" >/dev/null || return 1
  DB=$(echo "$PG_CLUSTER" | sed "s|^\(postgresql://[^/]*/\)[^?]*|\1$PG_DATABASE|")
}
PG_DATABASE=""

if [ "$BACKEND" = postgresql ]; then
  fresh_database "$3" || fail "cannot make a database in $3"
else
  DB="sqlite:$WORK/table.sqlite"
fi
mkdir -p "$WORK/demos"
for seed in 1 3 7; do
  "$BUILD/vel-make-table-game" --seed "$seed" --out "$WORK/demos/$seed.demo" \
    2>>"$WORK/demos.log" || { cat "$WORK/demos.log" >&2; fail "the bot could not make a table game"; }
done

WORKERS=2
AT_ONCE=${VEL_LOAD_AT_ONCE:-1000}
# The submissions go out from one thread per core (at most 4, or
# VEL_LOAD_THREADS): one loop opening a thousand connections in turn would
# itself be most of the time measured.
CORES=$(nproc)
THREADS=${VEL_LOAD_THREADS:-$((CORES < 4 ? CORES : 4))}
PORT=$(free_port) || fail "no free port"
"$BUILD/vel-table" --listen "127.0.0.1:$PORT" --db "$DB" --workers "$WORKERS" --trust-proxy \
  --max-connections 1100 >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
wait_healthy "http://127.0.0.1:$PORT" 30 "$SERVER_PID" || fail "the server did not come up"

echo "-- $AT_ONCE submissions at once from $THREADS threads, $WORKERS verifiers, $BACKEND"
"$BUILD/vel-table-load" --url "http://127.0.0.1:$PORT" --demos "$WORK/demos" --submissions "$AT_ONCE" \
  --concurrency "$AT_ONCE" --clients "$AT_ONCE" --threads "$THREADS" --get-connections 4 --server-pid "$SERVER_PID" >"$WORK/load.log" 2>&1
status=$?
cat "$WORK/load.log"
[ "$status" -eq 0 ] || fail "the load tool found faults (status $status)"
most=$(sed -n 's/^verifier processes at once: at most \([0-9]*\);.*/\1/p' "$WORK/load.log")
[ -n "$most" ] || fail "the load tool did not watch the verifiers"
[ "$most" -le "$WORKERS" ] || fail "$most verifier processes ran at once with $WORKERS workers"
echo "PASS ($BACKEND): every answer a 2xx or a 429/503 with Retry-After; at most $most replays at once"

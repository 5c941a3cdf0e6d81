#!/usr/bin/env bash
# Two table servers on one PostgreSQL database, both verifying, each sent
# half of a load of submissions at once: every submission that got a 2xx
# from either gets exactly one verdict, which never changes, and the shared
# queue ends empty.
#
# Usage: two_servers_test.sh BUILD_DIR URL   (URL: a cluster, in which the
# test makes a database of its own)
set -u

if [ $# -lt 2 ] || [ ! -x "$1/vel-table" ]; then
  echo "usage: $0 BUILD_DIR URL" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
PG_CLUSTER=$2
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/table_server.sh
. "$SOURCE/tests/support/table_server.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-two-servers.XXXXXX")
PIDS=()
PG_DATABASE="vel_two_servers_$$"
fail() {
  echo "FAIL: $*" >&2
  for log in "$WORK"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}
cleanup() {
  for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  psql -X -q -d "$PG_CLUSTER" -c "DROP DATABASE IF EXISTS $PG_DATABASE" >/dev/null 2>&1
  if [ -n "${VEL_KEEP_WORK:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

psql -X -q -d "$PG_CLUSTER" -c "CREATE DATABASE $PG_DATABASE" >/dev/null ||
  fail "cannot make a database in $PG_CLUSTER"
DB=$(echo "$PG_CLUSTER" | sed "s|^\(postgresql://[^/]*/\)[^?]*|\1$PG_DATABASE|")

# Different games for each server, so that no submission is sent to both.
echo "-- table games made by the bot"
for set in a:1:3 b:7:2; do
  IFS=: read -r name first second <<<"$set"
  mkdir -p "$WORK/demos-$name"
  for seed in "$first" "$second"; do
    "$BUILD/vel-make-table-game" --seed "$seed" --out "$WORK/demos-$name/$seed.demo" \
      2>>"$WORK/demos.log" || fail "the bot could not make a table game"
  done
done

URLS=()
for name in a b; do
  port=$(free_port) || fail "no free port"
  "$BUILD/vel-table" --listen "127.0.0.1:$port" --db "$DB" --workers 2 --trust-proxy \
    >"$WORK/server-$name.log" 2>&1 &
  PIDS+=($!)
  wait_healthy "http://127.0.0.1:$port" 30 "$!" || fail "server $name did not come up"
  URLS+=("http://127.0.0.1:$port")
done

echo "-- 2 x 120 submissions at once, one half to each server"
LOADS=()
for i in 0 1; do
  name=$([ "$i" = 0 ] && echo a || echo b)
  "$BUILD/vel-table-load" --url "${URLS[$i]}" --demos "$WORK/demos-$name" --submissions 120 \
    --concurrency 120 --clients 120 --get-connections 1 --retry 30 --verdicts 180 \
    --ledger "$WORK/ledger-$name" >"$WORK/load-$name.log" 2>&1 &
  LOADS+=($!)
done
status=0
for pid in "${LOADS[@]}"; do wait "$pid" || status=1; done
cat "$WORK/load-a.log" "$WORK/load-b.log"
[ "$status" -eq 0 ] || fail "a load tool found faults"

for name in a b; do
  answered=$(wc -l <"$WORK/ledger-$name")
  [ "$answered" -gt 0 ] || fail "server $name took no submission"
  grep -q "^verdicts: $answered of $answered," "$WORK/load-$name.log" ||
    fail "not every submission to server $name has its verdict"
done
# Stopped for the count: nothing moves while the database is read.
for pid in "${PIDS[@]}"; do kill -TERM "$pid" && wait "$pid"; done
PIDS=()
query() { psql -X -A -t -q -d "$DB" -c "$1"; }
cut -f 2 "$WORK/ledger-a" "$WORK/ledger-b" | sort -n >"$WORK/ids"
[ -z "$(uniq -d "$WORK/ids")" ] || fail "the two servers gave out the same id"
query "SELECT id FROM submissions WHERE status IN ('accepted', 'rejected') ORDER BY id" \
  >"$WORK/judged" || fail "cannot read the database"
comm -23 "$WORK/ids" "$WORK/judged" >"$WORK/missing"
[ ! -s "$WORK/missing" ] || fail "answered but without a verdict: $(head "$WORK/missing" | tr '\n' ' ')"
[ "$(query "SELECT count(*) FROM jobs")" = 0 ] || fail "jobs are left in the queue"
[ "$(query "SELECT count(*) FROM submissions WHERE status NOT IN ('accepted', 'rejected')")" = 0 ] ||
  fail "submissions are left without a verdict"
echo "PASS: $(wc -l <"$WORK/ids") submissions to two servers on one database, each with one verdict"

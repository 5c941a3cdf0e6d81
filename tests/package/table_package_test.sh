#!/usr/bin/env bash
# The table server as a host gets it: the vel-table .deb is built and checked
# (lintian, its manual page against its --help, its systemd service), unpacked
# into a scratch root, and the unpacked program is started as the service
# starts it, behind a real nginx running the package's own example site with
# TLS (a throwaway self-signed certificate) on free loopback ports. A table
# game made by the bot is submitted through nginx and must come back
# accepted, in the table, with its demo served as it was stored.
#
# Usage: table_package_test.sh BUILD_DIR
set -u

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
  echo "usage: $0 BUILD_DIR (a configured and built tree)" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/table_server.sh
. "$SOURCE/tests/support/table_server.sh"

for tool in cpack dpkg-deb lintian nginx openssl curl jq systemd-analyze; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (scripts/setup)" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-table-package.XXXXXX")
SERVER_PID=""
NGINX_PID=""
fail() {
  echo "FAIL: $*" >&2
  for log in server.log nginx/error.log; do
    [ -s "$WORK/$log" ] && { echo "--- $log" >&2; tail -n 20 "$WORK/$log" >&2; }
  done
  exit 1
}
cleanup() {
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
  [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  if [ -n "${VEL_KEEP_WORK:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

echo "-- building the packages"
(cd "$WORK" && cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg") >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack could not build the packages"; }
DEB=$(ls "$WORK"/pkg/vel-table_*.deb 2>/dev/null | head -n 1)
[ -n "$DEB" ] || fail "no vel-table .deb in $WORK/pkg: $(ls "$WORK/pkg")"
VERSION=$(sed -n 's/^project(Vel VERSION \([0-9][0-9.]*\) .*/\1/p' "$SOURCE/CMakeLists.txt")
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] ||
  fail "the package's version $(dpkg-deb -f "$DEB" Version) is not the project's $VERSION"
dpkg-deb -f "$DEB" Depends | grep -q 'libc6' ||
  fail "the package's dependencies were not computed: $(dpkg-deb -f "$DEB" Depends)"

echo "-- lintian"
# The table's package is held to no warning either.
lintian --fail-on error,warning --tag-display-limit 0 "$DEB" >"$WORK/lintian.log" 2>&1 ||
  { cat "$WORK/lintian.log" >&2; fail "lintian found errors or warnings"; }
grep -v 'running with root privileges' "$WORK/lintian.log" || true

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT" || fail "cannot unpack $DEB"
PROGRAM="$ROOT/usr/bin/vel-table"
UNIT="$ROOT/usr/lib/systemd/system/vel-table.service"
SITE="$ROOT/usr/share/doc/vel-table/examples/nginx-vel-table.conf"
for f in "$PROGRAM" "$UNIT" "$SITE" "$ROOT/usr/share/man/man1/vel-table.1.gz" \
  "$ROOT/usr/share/doc/vel-table/copyright" "$ROOT/usr/share/doc/vel-table/changelog.gz"; do
  [ -e "$f" ] || fail "the package lacks ${f#"$ROOT"}"
done
[ -z "$(dpkg-deb -c "$DEB" | grep -E ' \./usr/(games|share/vel)/')" ] ||
  fail "the table's package carries the game's files"

echo "-- the manual page and --help"
zcat "$ROOT/usr/share/man/man1/vel-table.1.gz" >"$WORK/vel-table.1"
head -n 1 "$WORK/vel-table.1" | grep -qF "\"Vel $VERSION\"" || fail "the manual page does not name version $VERSION"
"$PROGRAM" --help >"$WORK/help.txt" 2>&1 || fail "vel-table --help failed: $(cat "$WORK/help.txt")"
# Every option the program lists is in the manual page, and the other way round.
grep -o -- '--[a-z][a-z-]*' "$WORK/help.txt" | sort -u >"$WORK/help-options"
sed 's/\\-/-/g' "$WORK/vel-table.1" | grep -o -- '--[a-z][a-z-]*' | sort -u >"$WORK/man-options"
diff "$WORK/help-options" "$WORK/man-options" >"$WORK/options.diff" ||
  fail "--help and the manual page name different options (< help, > manual): $(cat "$WORK/options.diff")"

echo "-- the systemd service"
# systemd checks the unit as it would load it, with the unpacked program.
sed "s|/usr/bin/vel-table|$PROGRAM|" "$UNIT" >"$WORK/vel-table.service"
systemd-analyze verify --man=no "$WORK/vel-table.service" >"$WORK/verify.log" 2>&1 ||
  { cat "$WORK/verify.log" >&2; fail "systemd-analyze does not accept the service"; }
# systemd's own rating of the sandbox: exposure 2.0 of 10 at most ("OK").
systemd-analyze security --offline=true --threshold=20 "$WORK/vel-table.service" >"$WORK/security.log" 2>&1 ||
  { cat "$WORK/security.log" >&2; fail "the service's sandbox rates worse than 2.0"; }
tail -n 1 "$WORK/security.log"
for setting in DynamicUser=yes StateDirectory=vel-table ProtectSystem=strict NoNewPrivileges=yes \
  ProtectHome=yes PrivateTmp=yes; do
  grep -qx "$setting" "$UNIT" || fail "the service lacks $setting"
done
EXEC=$(sed -n 's/^ExecStart=//p' "$UNIT")
# Its database lies in its state folder.
[[ "$EXEC" == "/usr/bin/vel-table "*"--db sqlite:/var/lib/vel-table/"* ]] ||
  fail "unexpected ExecStart: $EXEC"

echo "-- a table game made by the bot"
"$BUILD/vel-make-table-game" --seed 3 --out "$WORK/game.demo" 2>"$WORK/demo.log" ||
  { cat "$WORK/demo.log" >&2; fail "the bot could not make a table game"; }

echo "-- the packaged server, started as the service starts it"
PORT=$(free_port) || fail "no free port"
mkdir -p "$WORK/state"
# ExecStart's command, with the scratch state folder and a free port.
read -r -a COMMAND <<<"$EXEC"
COMMAND[0]=$PROGRAM
for i in "${!COMMAND[@]}"; do
  COMMAND[i]=${COMMAND[i]//\/var\/lib\/vel-table/$WORK/state}
  COMMAND[i]=${COMMAND[i]//127.0.0.1:8080/127.0.0.1:$PORT}
done
(cd "$WORK/state" && exec "${COMMAND[@]}" --workers 1) >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
wait_healthy "http://127.0.0.1:$PORT" 30 "$SERVER_PID" || fail "the server did not come up: ${COMMAND[*]}"

echo "-- nginx in front, with TLS"
TLS_PORT=$(free_port) || fail "no free port"
HTTP_PORT=$(free_port) || fail "no free port"
mkdir -p "$WORK/nginx/tmp"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
  -keyout "$WORK/nginx/key.pem" -out "$WORK/nginx/cert.pem" >"$WORK/openssl.log" 2>&1 ||
  { cat "$WORK/openssl.log" >&2; fail "openssl could not make a certificate"; }
# The package's site as shipped, with the scratch certificate, the loopback
# ports and the server's port put in.
sed -e "s|listen 443 ssl http2;|listen 127.0.0.1:$TLS_PORT ssl http2;|" \
  -e "s|listen 80;|listen 127.0.0.1:$HTTP_PORT;|" \
  -e '/listen \[::\]/d' \
  -e "s|server 127.0.0.1:8080;|server 127.0.0.1:$PORT;|" \
  -e "s|ssl_certificate .*|ssl_certificate $WORK/nginx/cert.pem;|" \
  -e "s|ssl_certificate_key .*|ssl_certificate_key $WORK/nginx/key.pem;|" \
  -e 's|server_name table.example.org;|server_name localhost;|' \
  -e 's|https://$host$request_uri|https://$host:'"$TLS_PORT"'$request_uri|' \
  "$SITE" >"$WORK/nginx/site.conf"
grep -q "127.0.0.1:$TLS_PORT ssl" "$WORK/nginx/site.conf" && grep -q "server 127.0.0.1:$PORT" "$WORK/nginx/site.conf" ||
  fail "the example site no longer has the lines this test fills in"
cat >"$WORK/nginx/nginx.conf" <<CONF
daemon off;
master_process on;
worker_processes 1;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log warn;
events { worker_connections 256; }
http {
  access_log $WORK/nginx/access.log;
  client_body_temp_path $WORK/nginx/tmp/body;
  proxy_temp_path $WORK/nginx/tmp/proxy;
  fastcgi_temp_path $WORK/nginx/tmp/fastcgi;
  uwsgi_temp_path $WORK/nginx/tmp/uwsgi;
  scgi_temp_path $WORK/nginx/tmp/scgi;
  include $WORK/nginx/site.conf;
}
CONF
# As root, nginx's workers run as nobody: they must reach the temporary folders.
[ "$(id -u)" -eq 0 ] && chmod 755 "$WORK" && chown -R nobody "$WORK/nginx/tmp"
nginx -t -q -p "$WORK/nginx" -e "$WORK/nginx/error.log" -c "$WORK/nginx/nginx.conf" 2>"$WORK/nginx-t.log" ||
  { cat "$WORK/nginx-t.log" >&2; fail "nginx does not accept the example site"; }
nginx -p "$WORK/nginx" -e "$WORK/nginx/error.log" -c "$WORK/nginx/nginx.conf" 2>>"$WORK/nginx/error.log" &
NGINX_PID=$!
URL="https://localhost:$TLS_PORT"
TLS=(--cacert "$WORK/nginx/cert.pem" --resolve "localhost:$TLS_PORT:127.0.0.1")
wait_healthy "$URL" 30 "$NGINX_PID" "${TLS[@]}" || fail "nginx did not come up on $URL"
curl -sS -o /dev/null -w '%{http_code} %{redirect_url}' "http://127.0.0.1:$HTTP_PORT/api/v1/table" \
  >"$WORK/redirect" || fail "no answer on plain HTTP"
[ "$(cat "$WORK/redirect")" = "301 https://127.0.0.1:$TLS_PORT/api/v1/table" ] ||
  fail "plain HTTP is not sent to HTTPS: $(cat "$WORK/redirect")"

echo "-- a submission through nginx"
curl -sS "${TLS[@]}" -D "$WORK/post.headers" -o "$WORK/post.json" -w '%{http_code}' \
  -H 'Content-Type: text/plain' --data-binary "@$WORK/game.demo" "$URL/api/v1/submissions" \
  >"$WORK/post.status" || fail "the submission got no answer"
[ "$(cat "$WORK/post.status")" = 202 ] ||
  fail "the submission was answered $(cat "$WORK/post.status"): $(cat "$WORK/post.json")"
ID=$(jq -r .id "$WORK/post.json")
[ -n "$ID" ] && [ "$ID" != null ] && [ "$(jq -r .token "$WORK/post.json")" != null ] ||
  fail "no id or token in $(cat "$WORK/post.json")"
grep -qi "^location: /api/v1/submissions/$ID" "$WORK/post.headers" || fail "no Location for $ID"
STATUS=""
for _ in $(seq 600); do
  curl -fsS "${TLS[@]}" "$URL/api/v1/submissions/$ID" >"$WORK/verdict.json" || fail "cannot ask for $ID"
  STATUS=$(jq -r .status "$WORK/verdict.json")
  [ "$STATUS" = accepted ] || [ "$STATUS" = rejected ] && break
  sleep 0.1
done
[ "$STATUS" = accepted ] || fail "the bot's game was not accepted: $(cat "$WORK/verdict.json")"
NAME=$(jq -r .entry.name "$WORK/verdict.json")
SCORE=$(jq -r .entry.score "$WORK/verdict.json")
[ -n "$NAME" ] && [ "$NAME" != null ] && [ "$SCORE" -gt 0 ] 2>/dev/null ||
  fail "the entry has no name or score: $(cat "$WORK/verdict.json")"
curl -fsS "${TLS[@]}" "$URL/api/v1/table?limit=10" >"$WORK/table.json" || fail "no table"
[ "$(jq -r --arg id "$ID" '.entries[] | select((.id|tostring) == $id) | "\(.rank) \(.name) \(.score)"' \
  "$WORK/table.json")" = "1 $NAME $SCORE" ] || fail "the entry is not first in the table: $(cat "$WORK/table.json")"
curl -fsS "${TLS[@]}" -D "$WORK/demo.headers" -o "$WORK/served.demo" "$URL/api/v1/entries/$ID/demo" ||
  fail "the entry's demo is not served"
cmp -s "$WORK/game.demo" "$WORK/served.demo" || fail "the served demo is not the one submitted"
grep -qi '^access-control-allow-origin: \*' "$WORK/demo.headers" || fail "the demo is not open to every page"

echo "-- the same game again, and one far too large"
[ "$(curl -sS "${TLS[@]}" -o /dev/null -w '%{http_code}' -H 'Content-Type: text/plain' \
  --data-binary "@$WORK/game.demo" "$URL/api/v1/submissions")" = 200 ] ||
  fail "the same demo again was not answered 200"
head -c 300000 /dev/zero | tr '\0' '#' >"$WORK/large.txt"
curl -sS "${TLS[@]}" -o "$WORK/large.json" -D "$WORK/large.headers" -w '%{http_code}' \
  -H 'Content-Type: text/plain' --data-binary "@$WORK/large.txt" "$URL/api/v1/submissions" \
  >"$WORK/large.status" || fail "no answer to a large body"
# nginx holds the server's limit itself.
[ "$(cat "$WORK/large.status")" = 413 ] || fail "a body over 256 KiB was answered $(cat "$WORK/large.status")"

echo "-- the server ends on SIGTERM"
kill -TERM "$SERVER_PID"
for _ in $(seq 100); do kill -0 "$SERVER_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$SERVER_PID" 2>/dev/null && fail "the server did not end within 10 s of SIGTERM"
wait "$SERVER_PID"
status=$?
SERVER_PID=""
[ "$status" -eq 0 ] || fail "the server ended with status $status on SIGTERM"
echo "PASS: vel-table packaged, lintian-clean, served through nginx with TLS, a bot's game accepted as $NAME $SCORE"

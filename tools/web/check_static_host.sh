#!/bin/sh
# Serves a built site with the nginx example of packaging/web/nginx-site.conf
# on 127.0.0.1 and checks what docs/web.md promises of it: the content types,
# gzip for the big files, no-cache for the service worker's files. Skips
# (exit 0, one line) where nginx is not installed.
#
#   tools/web/check_static_host.sh SITE_DIR
set -eu
SITE=$(cd "${1:?usage: check_static_host.sh SITE_DIR}" && pwd)
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$NGINX" ] || { echo "check_static_host: nginx not installed, skipped"; exit 0; }
WORK=$(mktemp -d)
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -e "s|listen 80;|listen 127.0.0.1:$PORT;|" -e "s|root /var/www/pocket-riddles;|root \"$SITE\";|" \
  "$ROOT/packaging/web/nginx-site.conf" >"$WORK/site.conf"
cat >"$WORK/nginx.conf" <<CONF
daemon off;
pid $WORK/nginx.pid;
error_log $WORK/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $WORK/tmp;
  include $WORK/site.conf;
}
CONF
mkdir "$WORK/tmp"
"$NGINX" -p "$WORK" -c "$WORK/nginx.conf" &
PID=$!
trap 'kill $PID 2>/dev/null; wait $PID 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$PORT/" && break
  sleep 0.1
done

fail=0
# check PATH HEADER VALUE: the response to a gzip-accepting GET has that header.
check() {
  got=$(curl -s -o /dev/null -D - -H 'Accept-Encoding: gzip' "http://127.0.0.1:$PORT/$1" |
    tr -d '\r' | awk -v h="$2" 'tolower($0) ~ "^" tolower(h) ":" { sub(/^[^:]*: */, ""); print }')
  if [ "$got" != "$3" ]; then
    echo "check_static_host: /$1: $2 is '$got', not '$3'" >&2
    fail=1
  fi
}
check "" Content-Type "text/html"
check pocket-riddles.wasm Content-Type application/wasm
check pocket-riddles.wasm Content-Encoding gzip
check pocket-riddles.js Content-Encoding gzip
check pocket-riddles.data Content-Encoding gzip
check levels/level-01.pack Content-Encoding gzip
check levels/index.json Content-Type application/json
check manifest.webmanifest Content-Type application/manifest+json
check sw.js Cache-Control no-cache
check sw.js Content-Type text/javascript
[ "$fail" = 0 ] || exit 1
echo "check_static_host: the nginx example serves $SITE with the right types, gzip and no-cache"

#!/bin/sh
# Builds the browser version and serves it on 127.0.0.1, printing the address.
#   ./tools/web/serve.sh [--port N]      (default 8080)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
"$ROOT/tools/setup.sh" web
SITE=$("$ROOT/tools/web/build.sh")
exec python3 "$ROOT/tools/web/serve.py" "$SITE" "$@"

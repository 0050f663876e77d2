#!/bin/sh
# Builds the browser version and runs its checks in headless Chromium
# (tests/web/test_web.py), printing the first-visit and frame figures.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
"$ROOT/tools/setup.sh" web
SITE=$("$ROOT/tools/web/build.sh")
"$ROOT/tools/web/check_static_host.sh" "$SITE"
# Lighthouse's mobile audit: performance (its figures printed), accessibility, best practices and SEO floors.
python3 "$ROOT/tools/web/lighthouse.py" "$SITE"
exec python3 "$ROOT/tests/web/test_web.py" "$SITE"

#!/bin/sh
# Builds the Debian package (deb.sh, lintian included), unpacks it into a
# temporary root and plays the packaged program headless from there: it
# must find its own data and answer with its first scene.
#
#   tools/packaging/check_deb.sh [OUT_DIR]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
DEB=$("$HERE/deb.sh" "$@")
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
dpkg-deb -x "$DEB" "$ROOT"
for f in usr/games/pocket-riddles usr/lib/pocket-riddles/pocket-riddles-desktop.so \
  usr/share/pocket-riddles/assets/build.json usr/share/man/man6/pocket-riddles.6.gz \
  usr/share/applications/com.qelt.pocketriddles.desktop \
  usr/share/icons/hicolor/scalable/apps/com.qelt.pocketriddles.svg; do
  [ -e "$ROOT/$f" ] || { echo "check_deb: the package has no /$f" >&2; exit 1; }
done
mkdir "$ROOT/elsewhere"
got=$(cd "$ROOT/elsewhere" && printf 'frames 5\nscene\nquit\n' |
  env -u POCKET_RIDDLES_ASSETS SDL_AUDIODRIVER=dummy "$ROOT/usr/games/pocket-riddles" \
    --headless --script - 2>/dev/null)
if [ "$got" != "Consent" ]; then
  echo "check_deb: the packaged program answered '$got', not its first scene" >&2
  exit 1
fi
echo "check_deb: $(basename "$DEB") built, lintian-clean, and it plays from its unpacked root"

#!/bin/sh
# Installs a build into a staging folder, validates the desktop entry and the
# AppStream metainfo, and runs the installed program headless from another
# working folder (it must find its own assets, with no option), then
# uninstalls it and checks that nothing is left.
#
#   tools/packaging/check_install.sh BUILD_DIR
set -eu
BUILD=$(cd "${1:?usage: check_install.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /usr >/dev/null
APP=com.qelt.pocketriddles
desktop-file-validate "$STAGE/usr/share/applications/$APP.desktop"
META="$STAGE/usr/share/metainfo/$APP.metainfo.xml"
appstreamcli validate --no-net --pedantic "$META" >/dev/null
# The rating is honest about the ads, and the game is filed with children's games.
grep -q '<content_attribute id="money-advertising">moderate</content_attribute>' "$META" ||
  { echo "metainfo: the content rating does not declare the ads" >&2; exit 1; }
grep -q '<category>KidsGame</category>' "$META" ||
  { echo "metainfo: KidsGame is not among the categories" >&2; exit 1; }
for size in 16 32 48 64 128 256 512; do
  test -s "$STAGE/usr/share/icons/hicolor/${size}x${size}/apps/$APP.png"
done
test -s "$STAGE/usr/share/icons/hicolor/scalable/apps/$APP.svg"
# The manual page: present, and man itself finds nothing wrong with it.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$STAGE/usr/share/man/man6/pocket-riddles.6" 2>&1 >/dev/null || true)
if [ -n "$warnings" ]; then
  echo "check_install: the manual page has faults: $warnings" >&2
  exit 1
fi
mkdir "$STAGE/elsewhere"
cd "$STAGE/elsewhere"
got=$(printf 'frames 5\nscene\nquit\n' |
  env -u POCKET_RIDDLES_ASSETS SDL_AUDIODRIVER=dummy "$STAGE/usr/bin/pocket-riddles" \
    --headless --script - 2>/dev/null)
if [ "$got" != "Consent" ]; then
  echo "check_install: the installed program answered '$got', not its first scene" >&2
  exit 1
fi
cd /
# Uninstalling leaves nothing behind: no file, and no folder it emptied.
DESTDIR="$STAGE" "$HERE/uninstall.sh" "$BUILD" --prefix /usr 2>/dev/null
rmdir "$STAGE/elsewhere" "$STAGE/usr"
left=$(find "$STAGE" -mindepth 1 | head -5)
if [ -n "$left" ]; then
  echo "check_install: uninstalling left behind: $left" >&2
  exit 1
fi
echo "check_install: installed, validated, played from elsewhere, uninstalled cleanly"

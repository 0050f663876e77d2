#!/bin/sh
# Builds the Debian package (pocket-riddles_VERSION_ARCH.deb) with debhelper,
# from `cmake --install` of a Release build made with Debian's build flags
# (hardening included), and checks it with lintian. As Debian's policy asks
# of games, the program goes to /usr/games; it finds its data in
# /usr/share/pocket-riddles and its desktop backend in /usr/lib/pocket-riddles
# through its own location, as from any prefix.
#
#   tools/packaging/deb.sh [OUT_DIR]     (default: build-deb/)
#
# Needs debhelper, dpkg-dev and lintian (tools/setup.sh installs them). The
# build goes through ccache when it is installed. Prints the .deb's path.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$(mkdir -p "${1:-$ROOT/build-deb}" && cd "${1:-$ROOT/build-deb}" && pwd)
BUILD="$OUT/build"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null 2>&1 || { echo "deb: $tool missing (tools/setup.sh ci)" >&2; exit 1; }
done

LAUNCHER=""
command -v ccache >/dev/null 2>&1 && LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
# Debian's flags: optimisation, fortified functions, stack protector, full RELRO, PIE.
CXXFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
CPPFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
LDFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
# shellcheck disable=SC2086
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=None $LAUNCHER \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" -DCMAKE_INSTALL_BINDIR=games \
  -DPR_BUILD_TESTS=OFF -DPR_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$JOBS" >"$OUT/build.log" 2>&1 ||
  { echo "deb: the build failed; the end of $OUT/build.log:" >&2; tail -20 "$OUT/build.log" >&2; exit 1; }

# debhelper works in a source tree with debian/: a small one of our own.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SRC="$WORK/pocket-riddles"
mkdir "$SRC"
cp -r "$ROOT/packaging/debian" "$SRC/debian"
cp "$ROOT/CREDITS" "$ROOT/README.md" "$SRC/"
printf '%s\n' CREDITS README.md >"$SRC/debian/docs"
(cd "$SRC" && PR_BUILD="$BUILD" dpkg-buildpackage -b -us -uc -d >"$OUT/package.log" 2>&1) ||
  { echo "deb: dpkg-buildpackage failed; the end of $OUT/package.log:" >&2; tail -20 "$OUT/package.log" >&2; exit 1; }
rm -f "$OUT"/pocket-riddles*.deb
mv "$WORK"/pocket-riddles*.deb "$OUT/"
DEB=$(ls "$OUT"/pocket-riddles_*.deb)
# Every tag that is not an explained override in debian/pocket-riddles.lintian-overrides fails.
lintian --fail-on error,warning,info --info "$DEB" >&2
echo "$DEB"

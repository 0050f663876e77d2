#!/bin/sh
# Builds the browser version into $WEB_OUT (default build-web/site): the
# page, the game (pocket-riddles.js + .wasm + .data holding the first scenes'
# assets), each level's own files as levels/level-NN.pack, the manifest, icons
# and the service worker. Prints the folder.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${WEB_BUILD:-$ROOT/build-web}
OUT=${WEB_OUT:-$BUILD/site}
JOBS=${JOBS:-4}
export NODE_PATH=/usr/share/nodejs  # emscripten's tools need Debian's node modules
# $WEB_DEPS, or the user's cache of the libraries (build-deps.sh says which).
DEPS=$(JOBS=$JOBS "$ROOT/tools/web/build-deps.sh") ||
  { echo "web build: the browser's C libraries could not be built (above: which, and why)" >&2; exit 1; }
mkdir -p "$BUILD"
# Through ccache when it is installed, as the host builds (tools/stages.sh).
LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
  export CCACHE_BASEDIR
fi
# nlohmann-json is headers only, plain C++: Debian's copy serves both builds.
[ -d "$DEPS/prefix/include/nlohmann" ] || cp -r /usr/include/nlohmann "$DEPS/prefix/include/"
# Configured again when the libraries' folder changed (a new cache key).
if ! grep -qsx "PR_WEB_DEPS:PATH=$DEPS/prefix" "$BUILD/game/CMakeCache.txt" ||
  [ ! -f "$BUILD/game/build.ninja" ]; then
  # shellcheck disable=SC2086
  emcmake cmake -S "$ROOT/web" -B "$BUILD/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPR_WEB_DEPS="$DEPS/prefix" $LAUNCHER >"$BUILD/configure.log" 2>&1 ||
    { echo "web build: configuring the game failed; the end of $BUILD/configure.log:" >&2
      tail -n 30 "$BUILD/configure.log" >&2; exit 1; }
fi
# The first scenes' assets for the package, the levels' files into their packs.
mkdir -p "$OUT"
python3 "$ROOT/tools/web/split_assets.py" --first "$BUILD/game/first-assets" --packs "$OUT/levels" \
  2>"$BUILD/split.log" || { echo "web build: splitting the assets failed:" >&2; cat "$BUILD/split.log" >&2; exit 1; }
# Linking prints a harmless Python traceback on this emscripten; the outputs are checked below.
ninja -C "$BUILD/game" -j "$JOBS" >"$BUILD/build.log" 2>&1 || {
  echo "web build: compiling the game failed; the end of $BUILD/build.log:" >&2
  grep -v '^\[' "$BUILD/build.log" | tail -n 40 >&2
  exit 1
}
for f in pocket-riddles.js pocket-riddles.wasm pocket-riddles.data; do
  [ -s "$BUILD/game/$f" ] || { echo "web build: $f missing" >&2; exit 1; }
  cp "$BUILD/game/$f" "$OUT/"
done
cp "$ROOT"/web/page/* "$ROOT/assets/ui/app_icon.png" "$OUT/"
# A new build gets a new offline cache: the name carries the game's checksum.
BUILD_ID=$(cat "$OUT"/pocket-riddles.* "$OUT"/levels/* | cksum | cut -d' ' -f1)
sed -i "s/BUILD_ID/$BUILD_ID/" "$OUT/sw.js"
echo "$OUT"

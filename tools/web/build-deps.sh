#!/bin/sh
# Builds the C libraries the browser build links (SDL2, SDL2_ttf with
# FreeType, SDL2_mixer with its own Ogg Vorbis decoder, zlib, libpng,
# libjpeg-turbo, SQLite) for WebAssembly from Debian's source packages, into
# DEPS/prefix, and prints DEPS. Emscripten's own ports would need the
# network; these are the same library versions the desktop build links.
# About 5 minutes on 2 cores, once: a finished prefix is reused (delete its
# stamp file to rebuild).
#
# DEPS is $WEB_DEPS when set. Otherwise a folder of the user's cache, outside
# any clone, named after what the libraries are made from: the Debian source
# versions fetched, this script and the emscripten version. Every clone reuses
# it, and a change of any of the three builds a new one (a cold cache builds
# as a fresh machine does). `build-deps.sh --print-dir` prints that folder.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
JOBS=${JOBS:-4}
export NODE_PATH=/usr/share/nodejs  # emscripten's tools need Debian's node modules
SOURCES="libsdl2 libsdl2-ttf libsdl2-mixer freetype zlib libpng1.6 libjpeg-turbo sqlite3"

# apt-get source needs Debian's source entries; a fresh Debian 12 has only the binary ones.
enable_source_entries() {
  grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
    "Suites: bookworm bookworm-updates" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  $SUDO apt-get update -q >/dev/null
}

cache_dir() {
  enable_source_entries
  # shellcheck disable=SC2086
  versions=$(apt-get source --print-uris -q $SOURCES | grep "\.dsc'" | cut -d' ' -f2)
  [ "$(echo "$versions" | wc -l)" -eq "$(echo $SOURCES | wc -w)" ] ||
    { echo "build-deps: apt-get knows no source of some of: $SOURCES" >&2; exit 1; }
  key=$({ echo "$versions"; cat "$ROOT/tools/web/build-deps.sh"; emcc --version 2>/dev/null | sed -n 1p; } |
    cksum | cut -d' ' -f1)
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/pocket-riddles/web-deps/$key"
}

if [ "${1:-}" = --print-dir ]; then
  cache_dir
  exit 0
fi
DEPS=${WEB_DEPS:-$(cache_dir)}
PREFIX=$DEPS/prefix
STAMP=$PREFIX/.built-v1
[ -f "$STAMP" ] && { echo "$DEPS"; exit 0; }
exec 3>&1 1>&2  # stdout carries DEPS only
enable_source_entries

mkdir -p "$DEPS/src" "$DEPS/b" "$PREFIX"
cd "$DEPS/src"
for pkg in $SOURCES; do
  # Unpacked source folders are named <package>-<version>.
  ls -d "$pkg"-[0-9]* >/dev/null 2>&1 || apt-get source -q "$pkg" >/dev/null
done
src() { ls -d "$DEPS/src/$1"-[0-9]* | head -n 1; }

cm() {  # cm NAME SOURCE [cmake options]: configure, build and install one library
  name=$1 source=$2
  shift 2
  emcmake cmake -S "$source" -B "$DEPS/b/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >"$DEPS/b/$name.log" 2>&1 ||
    { echo "build-deps: configuring $name failed; the end of $DEPS/b/$name.log:" >&2
      tail -n 30 "$DEPS/b/$name.log" >&2; exit 1; }
  ninja -C "$DEPS/b/$name" -j "$JOBS" install >>"$DEPS/b/$name.log" 2>&1 ||
    { echo "build-deps: building $name failed; the end of $DEPS/b/$name.log:" >&2
      tail -n 30 "$DEPS/b/$name.log" >&2; exit 1; }
}

cm sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
# zlib's CMake file wants a Windows resource file that Debian's tree drops: its C files directly.
Z=$(src zlib)
mkdir -p "$DEPS/b/zlib"
cp "$Z/zconf.h.in" "$DEPS/b/zlib/zconf.h"
for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
  inftrees trees uncompr zutil; do
  emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -I"$DEPS/b/zlib" -c "$Z/$c.c" -o "$DEPS/b/zlib/$c.o"
done
emar rcs "$PREFIX/lib/libz.a" "$DEPS"/b/zlib/*.o
mkdir -p "$PREFIX/include"
cp "$Z/zlib.h" "$DEPS/b/zlib/zconf.h" "$PREFIX/include/"
cm png "$(src libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a"
cm jpeg "$(src libjpeg-turbo)" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
  -DSIZE_T=4 -DHAVE_SIZE_T=TRUE
cm freetype "$(src freetype)" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a"
cm mixer "$(src libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF

# SDL2_ttf is one C file over FreeType: compiled directly (its CMake build
# wants the vendored HarfBuzz).
TTF=$(src libsdl2-ttf)
emcc -O2 -c "$TTF/SDL_ttf.c" -o "$DEPS/b/SDL_ttf.o" -I"$PREFIX/include/SDL2" \
  -I"$PREFIX/include/freetype2" -DTTF_USE_HARFBUZZ=0
emar rcs "$PREFIX/lib/libSDL2_ttf.a" "$DEPS/b/SDL_ttf.o"
cp "$TTF/SDL_ttf.h" "$PREFIX/include/SDL2/"

# SQLite: Debian ships the full tree; its Makefile makes the one-file amalgamation (needs tclsh).
# Its configure script cannot work in a path with a space, which a user's
# cache folder may have: it runs in a fresh folder of its own under TMPDIR,
# on a link to the sources, and only the two files come back.
SQL=$(src sqlite3)
mkdir -p "$DEPS/b/sqlite"
if [ ! -f "$DEPS/b/sqlite/sqlite3.c" ]; then
  AMAL=$(mktemp -d "${TMPDIR:-/tmp}/pr-sqlite.XXXXXX")
  ln -s "$SQL" "$AMAL/src"
  mkdir "$AMAL/b"
  if ! (cd "$AMAL/b" && ../src/configure >configure.log 2>&1 && make sqlite3.c >make.log 2>&1); then
    echo "build-deps: building SQLite's one-file source failed; the end of its log:" >&2
    tail -n 30 "$AMAL/b/make.log" "$AMAL/b/configure.log" 2>/dev/null >&2
    rm -rf "$AMAL"
    exit 1
  fi
  cp "$AMAL/b/sqlite3.c" "$AMAL/b/sqlite3.h" "$DEPS/b/sqlite/"
  rm -rf "$AMAL"
fi
# Exclusive locking: the wal-index lives in heap memory (no shared memory in
# the browser); the log is kept short because its file is mirrored to storage.
emcc -O2 -c "$DEPS/b/sqlite/sqlite3.c" -o "$DEPS/b/sqlite3.o" -DSQLITE_THREADSAFE=0 \
  -DSQLITE_DEFAULT_LOCKING_MODE=1 -DSQLITE_DEFAULT_WAL_AUTOCHECKPOINT=16 \
  -DSQLITE_DEFAULT_JOURNAL_SIZE_LIMIT=65536 -DSQLITE_OMIT_LOAD_EXTENSION
emar rcs "$PREFIX/lib/libsqlite3.a" "$DEPS/b/sqlite3.o"
cp "$DEPS/b/sqlite/sqlite3.h" "$PREFIX/include/"
touch "$STAMP"
# In the cache only the prefix is worth keeping (the sources and build trees are 10 times larger).
if [ -z "${WEB_DEPS:-}" ]; then
  cd /
  rm -rf "$DEPS/src" "$DEPS/b"
fi
echo "$DEPS" >&3

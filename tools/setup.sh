#!/bin/sh
# Installs the Debian packages a task needs. Idempotent and non-interactive:
# packages already present are skipped and `apt-get update` runs at most once
# per call.
#
#   tools/setup.sh play    what building and playing the game needs
#   tools/setup.sh test    play + what the test suite needs
#   tools/setup.sh web     what the browser build and its tests need
#   tools/setup.sh voice   what recording the voice lines again needs
#   tools/setup.sh ci      test + web + the benchmarks' libraries and clang
#   tools/setup.sh         everything (same as ci)
#
# One variable per profile: a part of the project that needs another package
# adds it to the profile it belongs to.
set -eu

# Compiler, build tools and the libraries the game links.
PLAY_PACKAGES="build-essential cmake ninja-build pkg-config \
libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libcurl4-openssl-dev libpng-dev \
libjpeg62-turbo-dev libsqlite3-dev nlohmann-json3-dev libfontconfig-dev"

# The suite: test frameworks, the loopback HTTP server, a virtual display for
# the window tests, python3 for the tools' checks.
TEST_PACKAGES="libgtest-dev libgmock-dev libcpp-httplib-dev xvfb xauth curl python3"

# The desktop's checks: the loudness of the shipped sounds (tools/sound/).
TEST_PACKAGES="$TEST_PACKAGES ffmpeg"
# ... and of the installed files (tools/packaging/check_install.sh).
TEST_PACKAGES="$TEST_PACKAGES desktop-file-utils appstream"
# ... and rebuilds of unchanged files, from a cache (tools/stages.sh).
TEST_PACKAGES="$TEST_PACKAGES ccache"

# Benchmarks (compiled in CI) and the second compiler.
CI_PACKAGES="libbenchmark-dev libpugixml-dev clang libclang-rt-14-dev"
# The Debian package, built and checked in CI (tools/packaging/deb.sh).
CI_PACKAGES="$CI_PACKAGES debhelper dpkg-dev lintian"

# The browser build and its tests (tools/web/): the WebAssembly compiler,
# Chromium to run it headless, and what building the C libraries from
# Debian's source packages needs (dpkg-dev for apt-get source, tcl for
# SQLite's one-file source). Also enables Debian's deb-src entries.
WEB_PACKAGES="emscripten chromium dpkg-dev tcl"
# The hosting example of docs/web.md, served and checked (tools/web/check_static_host.sh).
WEB_PACKAGES="$WEB_PACKAGES nginx-light"
# The fonts of the first package cut down to the characters shown (tools/web/cut_font.py).
WEB_PACKAGES="$WEB_PACKAGES python3-fonttools"

# The checks of the recorded voice lines (tools/voice/check_voice.py), part
# of the suite: the recogniser and its US English model, ffmpeg for loudness
# and resampling. Recording the lines again (tools/voice/make_voice.py) also
# needs flite, which the suite does not.
VOICE_PACKAGES="ffmpeg pocketsphinx pocketsphinx-en-us"
# The recorder itself (tools/voice/make_voice.py): the synthesiser and voice.
RECORD_PACKAGES="flite"

case "${1:-ci}" in
  play) PACKAGES="$PLAY_PACKAGES" ;;
  test) PACKAGES="$PLAY_PACKAGES $TEST_PACKAGES $VOICE_PACKAGES" ;;
  web) PACKAGES="$WEB_PACKAGES" ;;
  voice) PACKAGES="$VOICE_PACKAGES $RECORD_PACKAGES" ;;
  ci | all) PACKAGES="$PLAY_PACKAGES $TEST_PACKAGES $VOICE_PACKAGES $CI_PACKAGES $WEB_PACKAGES" ;;
  *)
    echo "usage: tools/setup.sh [play|test|web|voice|ci]" >&2
    exit 2
    ;;
esac

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "setup: missing packages; run as root:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends$missing" >&2
  exit 1
fi

echo "setup: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
# A fresh machine often runs its own updates at first boot: wait for apt's
# lock (up to APT_LOCK_WAIT seconds) rather than failing at once.
LOCK_WAIT=${APT_LOCK_WAIT:-900}
if command -v fuser >/dev/null 2>&1 &&
  fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then
  echo "setup: another apt is running; waiting up to ${LOCK_WAIT} s for its lock" >&2
fi
APT="apt-get -o DPkg::Lock::Timeout=$LOCK_WAIT"
$SUDO $APT update -q
# shellcheck disable=SC2086
$SUDO $APT install -y -q --no-install-recommends $missing

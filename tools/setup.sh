#!/bin/sh
# Installs every Debian package the project needs to build, test and play.
# Idempotent and non-interactive: packages already present are skipped and
# `apt-get update` runs at most once per call.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libcurl4-openssl-dev libpng-dev \
libjpeg62-turbo-dev libsqlite3-dev nlohmann-json3-dev libcpp-httplib-dev \
libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev xvfb xauth curl"

# The checks of the recorded voice lines (tools/voice/check_voice.py): the
# recogniser and its US English model, ffmpeg for loudness and resampling.
# Recording them again (tools/voice/make_voice.py) also needs festival and
# festvox-us-slt-hts, which CI does not.
VOICE_PACKAGES="python3 ffmpeg pocketsphinx pocketsphinx-en-us"

missing=""
for p in $PACKAGES $VOICE_PACKAGES; do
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
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing

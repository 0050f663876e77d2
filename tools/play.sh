#!/bin/sh
# Installs what is missing, builds the game and starts it: in a window when
# there is a display, otherwise the headless demo. Extra arguments go to
# the game (e.g. --demo, --device-root DIR, --size 1920x1080).
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh
BUILD=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPR_BUILD_BENCH=OFF >/dev/null
ninja -C "$BUILD" pocket-riddles
exec "$BUILD/src/pocket-riddles" "$@"

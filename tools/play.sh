#!/bin/sh
# Installs what playing needs, builds the game and starts it: in a window when
# there is a display, otherwise the headless demo. Extra arguments go to
# the game (e.g. --demo, --device-root DIR, --size 1920x1080).
#
# Build jobs follow JOBS, else CMAKE_BUILD_PARALLEL_LEVEL, else every core.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh play
BUILD=${BUILD_DIR:-build-release}
JOBS=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPR_BUILD_BENCH=OFF \
  -DPR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --parallel "$JOBS" --target pocket-riddles
exec "$BUILD/src/pocket-riddles" "$@"

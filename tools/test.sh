#!/bin/sh
# Installs what testing needs, checks the folder rules of the include graph,
# builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs the whole test suite.
#
# Parallelism follows the environment: JOBS, else CMAKE_BUILD_PARALLEL_LEVEL,
# else every core; ctest runs CTEST_PARALLEL_LEVEL cases at once, else JOBS.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh test
BUILD=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}}
python3 tools/check_includes.py
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPR_SANITIZE=ON -DPR_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$JOBS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ctest --test-dir "$BUILD" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$JOBS}" --timeout 300
# The browser build in headless Chromium (PR_SKIP_WEB=1 skips it).
[ "${PR_SKIP_WEB:-0}" = 1 ] || JOBS=$JOBS ./tools/web/test.sh

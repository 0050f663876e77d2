#!/bin/sh
# Installs what testing needs, checks the folder rules of the include graph,
# builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs the whole test suite, then the browser build's checks. Each stage's
# time is printed (tools/stages.sh).
#
# Parallelism follows the environment: JOBS, else CMAKE_BUILD_PARALLEL_LEVEL,
# else every core; ctest runs CTEST_PARALLEL_LEVEL cases at once, else JOBS.
# PR_SKIP_WEB=1 skips the browser build; PR_SKIP_DATA=1 skips the checks
# labelled "data" (the shipped data and the tools, alike under every build:
# CI runs them once, in its other suite).
set -eu
cd "$(dirname "$0")/.."
. ./tools/stages.sh
stage setup ./tools/setup.sh test
BUILD=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}}
export JOBS
[ "${PR_INCLUDES_CHECKED:-0}" = 1 ] || stage "include rules" python3 tools/check_includes.py
# shellcheck disable=SC2086
stage "asan configure" cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPR_SANITIZE=ON \
  -DPR_BUILD_BENCH=OFF $PR_LAUNCHER >/dev/null
stage "asan build" cmake --build "$BUILD" --parallel "$JOBS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
SKIP_DATA=""
[ "${PR_SKIP_DATA:-0}" = 1 ] && SKIP_DATA="-LE data"
# shellcheck disable=SC2086
stage "asan suite" ctest --test-dir "$BUILD" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$JOBS}" \
  --timeout 300 $SKIP_DATA
[ "${PR_SKIP_WEB:-0}" = 1 ] && exit 0
# The browser build in headless Chromium (what tools/web/test.sh does, a stage at a time).
stage "web setup" ./tools/setup.sh web
stage "web libraries" sh -c './tools/web/build-deps.sh >/dev/null'
SITE=$(stage "web build" ./tools/web/build.sh)
stage "web hosting" ./tools/web/check_static_host.sh "$SITE"
stage "lighthouse" python3 tools/web/lighthouse.py "$SITE"
stage "web checks" python3 tests/web/test_web.py "$SITE"

#!/usr/bin/env bash
# Cold start of the whole headless process to the first frame of the first
# scene (consent), with hyperfine: exec, the dynamic loader, boot(), one
# frame, exit. For comparison it also times
#   - the same program printing its usage (loader + libraries, no boot),
#   - an empty C program linked against the game's libraries, and against
#     those minus the desktop backend's (what the loader alone costs),
# so the share of the loader and of boot() can be read off.
# In-process figures (boot() + first step(), the pieces of boot()) are in
# bench_game_start.
#
#   tools/bench/start_time.sh            (BUILD, default build-measure)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build-measure}
GAME=$BUILD/src/pocket-riddles
[ -x "$GAME" ] || { echo "no $GAME: build it first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)" >&2; exit 2; }
WORK=$(mktemp -d /tmp/start-time-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# The libraries the game links, as the loader sees them (direct ones only).
mapfile -t NEEDED < <(readelf -d "$GAME" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
libs_all=() libs_headless=()
for so in "${NEEDED[@]}"; do
  name=${so#lib}
  name=${name%%.so*}
  case $name in c | m | gcc_s | stdc++) ;; *) libs_all+=("-l:$so") ;; esac
  case $name in c | m | gcc_s | stdc++ | SDL2* ) ;; *) libs_headless+=("-l:$so") ;; esac
done
echo 'int main(void) { return 0; }' >"$WORK/empty.c"
cc "$WORK/empty.c" -o "$WORK/empty-all-libs" -Wl,--no-as-needed "${libs_all[@]}" -lstdc++
cc "$WORK/empty.c" -o "$WORK/empty-no-sdl-libs" -Wl,--no-as-needed "${libs_headless[@]}" -lstdc++
cc "$WORK/empty.c" -o "$WORK/empty-no-libs"
echo "libraries loaded: game $(ldd "$GAME" | wc -l), empty-all-libs $(ldd "$WORK/empty-all-libs" | wc -l)," \
  "empty-no-sdl-libs $(ldd "$WORK/empty-no-sdl-libs" | wc -l)"
uptime

"$GAME" --headless --device-root "$WORK/device" --script tools/bench/first_frame.txt >/dev/null
hyperfine -N --warmup 5 --runs "${RUNS:-100}" --ignore-failure \
  --export-markdown "$WORK/result.md" \
  -n first-frame "$GAME --headless --device-root $WORK/device --script tools/bench/first_frame.txt" \
  -n usage-only "$GAME --no-such-option" \
  -n empty-all-libs "$WORK/empty-all-libs" \
  -n empty-no-sdl-libs "$WORK/empty-no-sdl-libs" \
  -n empty-no-libs "$WORK/empty-no-libs"
cat "$WORK/result.md"

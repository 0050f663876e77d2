#!/usr/bin/env bash
# Memory of the window right after start-up, per renderer choice, side by
# side: the game's own choice (no --renderer), --renderer software and
# --renderer accelerated, each on the consent screen of a returning player
# after WAIT seconds. Prints the resident set (RSS), its peak so far (HWM),
# the proportional set (PSS) and the part of the RSS that is the GL
# driver's libraries, then the default's RSS as a ratio of the software
# painter's (goal when the default picks the software painter: at most 1.2).
#
#   tools/bench/window_memory.sh        (BUILD, default build-measure; WAIT, default 3)
#
# Needs an X display: DISPLAY, else an Xvfb started here on a free number.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build-measure}
GAME=$BUILD/src/pocket-riddles
WAIT=${WAIT:-3}
[ -x "$GAME" ] || { echo "no $GAME: build it first" >&2; exit 2; }
WORK=$(mktemp -d /tmp/window-memory-XXXXXX)
XVFB_PID=
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  n=77
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x720x24 >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  sleep 1
fi
"$GAME" --headless --device-root "$WORK/device" --script tools/bench/first_frame.txt >/dev/null

# RSS, HWM, PSS and the GL driver's share of the RSS of a process, in MiB.
memory_of() { python3 tools/bench/proc_memory.py "$1"; }

declare -A rss
printf '%-12s %8s %8s %8s %14s  %s\n' renderer "RSS MiB" "HWM" "PSS" "GL libraries" "log"
for choice in default software accelerated; do
  args=()
  if [ "$choice" != default ]; then args=(--renderer "$choice"); fi
  SDL_AUDIODRIVER=dummy "$GAME" --device-root "$WORK/device" --size 1280x720 "${args[@]}" \
    >/dev/null 2>"$WORK/err.txt" &
  pid=$!
  sleep "$WAIT"
  read -r r h p d < <(memory_of "$pid")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rss[$choice]=$r
  line=$(grep -o 'desktop: [a-z0-9]* renderer[^,]*' "$WORK/device/log.txt" | tail -1)
  printf '%-12s %8s %8s %8s %14s  %s\n' "$choice" "$r" "$h" "$p" "$d" "$line"
done
echo "default / software RSS: $(echo "scale=2; ${rss[default]} / ${rss[software]}" | bc)x (goal: at most 1.2x when the default picks the software painter)"

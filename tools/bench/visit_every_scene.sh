#!/usr/bin/env bash
# Peak memory of the game after it has shown every scene of the build list
# and every level: consent, splash, menu, selection, every level (as many
# as assets/text/levels.json holds), more games and the menu again. Prints the peak resident set size of each run
# as /usr/bin/time -v reports it.
#
#   tools/bench/visit_every_scene.sh [headless|window [RENDERER...]|both]     (default: both)
#
#   headless  the driver walks every scene (--headless --script) on a fresh
#             device folder, with a software-rendered screenshot of each, so
#             every picture shown is decoded as in the window (the window mode
#             takes no --script, so the driver cannot walk the window itself).
#   window    the real window under Xvfb (started here when DISPLAY is unset),
#             walked by synthetic mouse clicks (xdotool): consent, splash,
#             menu, selection, each level from the selection screen (turning
#             to the next page of the map at levels 33, 65 and 97) and back, more
#             games, the menu. Once per RENDERER named (default: accelerated
#             software): accelerated is --renderer accelerated (on Xvfb
#             Mesa's software GL), software --renderer software (our painter
#             into the window's surface, no GL loaded), default no --renderer
#             (the game's own choice). The clicks are at fixed pixels of the
#             1280x720 layout, with the window at the screen's top left (a
#             1280x720 screen); the screenshots (xwd, as PNG)
#             show whether each one landed. Needs xdotool and xwd (x11-apps).
#             Besides the peak, each run reports the idle menu at the end: RSS,
#             PSS (shared pages split among the processes that map them),
#             anonymous memory, and how much of the RSS is the GL driver's
#             libraries (Mesa, LLVM), which only the accelerated renderer loads.
#
# Environment: BUILD (default build-measure), OUT (default a fresh folder
# under /tmp; screenshots, logs and the time reports stay there), HEAPTRACK=1
# also runs the headless walk under heaptrack.
set -euo pipefail
cd "$(dirname "$0")/../.."
MODE=${1:-both}
BUILD=${BUILD:-build-measure}
GAME=$BUILD/src/pocket-riddles
OUT=${OUT:-$(mktemp -d /tmp/visit-every-scene-XXXXXX)}
LEVELS=$(grep -c '"id":' assets/text/levels.json)
mkdir -p "$OUT"
[ -x "$GAME" ] || { echo "no $GAME: build it first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

peak_kb() { sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$1"; }
report() {  # label, time -v file
  local kb
  kb=$(peak_kb "$2")
  printf '%-44s peak RSS %8s kB = %6.1f MiB  (%s)\n' "$1" "$kb" "$(echo "$kb / 1024" | bc -l)" "$2"
}

# ---------------------------------------------------------------- headless
headless_script() {  # shots folder
  local s=$1 n
  cat <<EOF
frames 2
scene
screenshot $s/01-consent.png
click /Canvas/Consent/Panel/Agree
click /Canvas/Consent/Panel/Accept
advance 1
scene
screenshot $s/02-splash.png
advance 6
scene
screenshot $s/03-menu.png
tap-object /Play
advance 2
scene
screenshot $s/04-selection.png
click /Canvas/Levels/1
advance 2
scene
screenshot $s/level-01.png
EOF
  for n in $(seq 2 $LEVELS); do
    # Each move to the next level shows an interstitial; it is closed as a
    # player would before the level's picture.
    printf 'call /HUD/Bar GamePlayManager.MoveNext\nadvance 2\nads close\nframes 2\nscene\n'
    printf 'screenshot %s/level-%02d.png\n' "$s" "$n"
  done
  cat <<EOF
call /HUD/Bar GamePlayManager.LoadScene MoreGames
advance 2
ads close
frames 2
scene
screenshot $s/05-more-games.png
call /Canvas/Panel MoreGameShowTime.Cross
advance 1
scene
screenshot $s/06-menu-again.png
quit
EOF
}

run_headless() {
  local dir=$OUT/headless
  rm -rf "$dir"
  mkdir -p "$dir/shots"
  headless_script "$dir/shots" >"$dir/walk.txt"
  # The shipped settings with the interstitial's pacing off: an ad at every
  # level change, which the walk closes (the most the ads can hold at once).
  python3 -c 'import json, sys
s = json.load(open(sys.argv[1]))
for k in ("Gap", "AfterLevels", "Grace"):
    s["AdNetwork.interstitial" + k + ("Seconds" if k != "AfterLevels" else "")] = 0
json.dump(s, open(sys.argv[2], "w"))' assets/deployment.json "$dir/settings.json"
  /usr/bin/time -v -o "$dir/time.txt" "$GAME" --headless --device-root "$dir/device" \
    --settings "$dir/settings.json" --script "$dir/walk.txt" >"$dir/answers.txt" 2>"$dir/log.txt" || {
    echo "headless walk failed: $(tail -1 "$dir/answers.txt")" >&2
    return 1
  }
  local scenes shots failed
  scenes=$(grep -vx ok "$dir/answers.txt" | uniq | tr '\n' ' ')
  shots=$(find "$dir/shots" -name '*.png' | wc -l)
  failed=$(grep -cx failed "$dir/answers.txt" || true)
  echo "headless: scenes in order: $scenes"
  echo "headless: $shots screenshots, $failed failed"
  report "headless walk (driver + software renderer)" "$dir/time.txt"
  if [ "${HEAPTRACK:-0}" = 1 ] && command -v heaptrack >/dev/null; then
    rm -rf "$dir/device-ht"
    heaptrack -o "$dir/heaptrack" "$GAME" --headless --device-root "$dir/device-ht" \
      --settings "$dir/settings.json" --script "$dir/walk.txt" >/dev/null 2>&1 || true
    heaptrack_print -f "$dir"/heaptrack.*zst --print-peaks 1 --print-allocators 0 --print-leaks 0 \
      --print-temporary 0 --peak-limit 5 2>/dev/null |
      grep -E -A1 '^[0-9.]+[KMG]? peak memory consumed|^peak heap memory|^peak RSS' | grep -v '^--' || true
  fi
}

# ------------------------------------------------------------------ window
XVFB_PID=
start_display() {
  if [ -n "${DISPLAY:-}" ]; then return; fi
  command -v Xvfb >/dev/null || { echo "needs Xvfb" >&2; exit 2; }
  local n=77
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x720x24 >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  sleep 1
}
stop_display() { if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi; }
trap stop_display EXIT

# Window pixels, top-left origin, of the 1280x720 window at (0, 0).
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep "${3:-0.4}"; }
grab() { xwd -root -silent >"$1" 2>/dev/null; }
shot() {  # PNG stem: the screen, kept as PNG (python3) or as the dump
  grab "$1.xwd" || return 0
  if python3 tools/bench/xwd_to_png.py "$1.xwd" "$1.png" 2>/dev/null; then rm -f "$1.xwd"; fi
}
close_ad() {  # the full-screen test ad's close box, when it is on screen
  grab "$OUT/probe.xwd" || return 0
  # The box is dark grey (about 64 64 71) left of its cross, whichever renderer drew it.
  local r g b
  read -r r g b < <(python3 tools/bench/xwd_to_png.py "$OUT/probe.xwd" --pixel 1200 54 2>/dev/null ||
    echo 0 0 0)
  if [ "$r" -ge 40 ] && [ "$r" -le 90 ] && [ "$g" -ge 40 ] && [ "$g" -le 90 ] && [ "$b" -ge 45 ] &&
    [ "$b" -le 100 ]; then
    click 1226 54 1
  fi
}
level_xy() {  # level number -> centre of its button on its page of the selection screen
  local i=$((($1 - 1) % 32))
  echo $((167 + 135 * (i % 8))) $((187 + 122 * (i / 8)))
}
hwm() { sed -n 's/^VmHWM:\s*//p' "/proc/$1/status" 2>/dev/null; }
# Where the memory is at this moment, in MiB: resident (RSS), proportional
# (PSS: shared pages split among the processes that map them), anonymous
# (heap, stacks: the program's and the driver's own data), and the part of
# the RSS that is the GL driver's code and data (Mesa's libraries, LLVM).
memory_now() {
  local pid=$1
  python3 tools/bench/proc_memory.py "$pid" --words 2>/dev/null || echo "(no /proc/$pid/smaps)"
}

run_window() {  # renderer (software | accelerated | default: the game's own choice)
  local label=$1 dir=$OUT/window-$1
  shift
  command -v xdotool >/dev/null || { echo "needs xdotool" >&2; return 1; }
  rm -rf "$dir"
  mkdir -p "$dir/shots"
  # Every level unlocked beforehand, so each one opens from the selection screen.
  { for n in $(seq 2 $LEVELS); do echo "set-pref int $n 1"; done; echo quit; } >"$dir/unlock.txt"
  "$GAME" --headless --device-root "$dir/device" --script "$dir/unlock.txt" >/dev/null 2>&1
  local choice=(--renderer "$label")
  if [ "$label" = default ]; then choice=(); fi
  # No interstitial during the walk (a grace of a day): one that came late
  # would take the next fixed-pixel click, and its click-through opens the
  # grown-ups' gate, where the rest of the walk would stay.
  python3 -c 'import json, sys
s = json.load(open(sys.argv[1]))
s["AdNetwork.interstitialGraceSeconds"] = 86400
json.dump(s, open(sys.argv[2], "w"))' assets/deployment.json "$dir/settings.json"
  /usr/bin/time -v -o "$dir/time.txt" "$GAME" --device-root "$dir/device" "${choice[@]}" \
    --settings "$dir/settings.json" \
    >"$dir/out.txt" 2>"$dir/log.txt" &
  local time_pid=$! game_pid='' stages=''
  sleep 3
  game_pid=$(pgrep -P "$time_pid" | head -1)
  shot "$dir/shots/01-consent"; stages+=" consent=$(hwm "$game_pid")"
  click 340 502                   # "I have read it and I agree"
  click 850 610 1.5               # Accept -> splash
  shot "$dir/shots/02-splash"
  sleep 5                         # splash -> menu
  shot "$dir/shots/03-menu"; stages+=" menu=$(hwm "$game_pid")"
  click 640 420 2                 # Play -> selection
  shot "$dir/shots/04-selection"; stages+=" selection=$(hwm "$game_pid")"
  local n
  for n in $(seq 1 $LEVELS); do
    # The map opens at the page of the level played last: the first level
    # of each later page (33, 65, 97) needs the arrow to the next page.
    if [ "$n" -gt 1 ] && [ $(((n - 1) % 32)) = 0 ]; then click 1230 370 1; fi
    # shellcheck disable=SC2046
    click $(level_xy "$n") 2      # the level opens 0.5 s after the click
    shot "$dir/shots/$(printf 'level-%02d' "$n")"
    case $n in 1 | 16 | 32 | 64 | 96 | 128) stages+=" level$n=$(hwm "$game_pid")" ;; esac
    xdotool key Escape
    sleep 0.6                     # the leave dialog
    click 530 428 2.5             # its "yes": back to the selection screen
    close_ad
  done
  click 70 57 2                   # back to the menu
  close_ad
  sleep 1
  click 1165 605 2                # the more-games tile (shown once the icons have come)
  shot "$dir/shots/05-more-games"; stages+=" more-games=$(hwm "$game_pid")"
  click 1210 68 2                 # its close box: the menu
  close_ad
  shot "$dir/shots/06-menu-again"
  sleep 5                         # pictures not drawn for 1 s leave the renderer's cache
  local at_end
  at_end=$(memory_now "$game_pid")
  kill -TERM "$game_pid" 2>/dev/null || true
  wait "$time_pid" || true
  echo "window ($label): $(head -1 "$dir/log.txt")"
  echo "window ($label): peak RSS so far, by stage:$stages"
  echo "window ($label): idle on the menu at the end: $at_end"
  report "window ($label)" "$dir/time.txt"
}

case $MODE in
  headless) run_headless ;;
  window)
    start_display
    shift || true
    for renderer in "${@:-accelerated software}"; do
      # shellcheck disable=SC2086
      for r in $renderer; do run_window "$r"; done
    done
    ;;
  both) run_headless; start_display; run_window accelerated; run_window software ;;
  *) echo "usage: $0 [headless|window|both]" >&2; exit 2 ;;
esac
echo "output in $OUT"

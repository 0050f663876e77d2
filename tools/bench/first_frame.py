#!/usr/bin/env python3
"""The window's first frame against SDL's smallest window program, side by
side in one run, with the software painter and with GL.

Each run is one process, timed from its start to its first frame on screen:
exit_at_first_present.c is preloaded into both programs and ends the process
right after the first present has reached the X server. The game runs as a
returning player (a device folder made once before by the driver's
first_frame.txt) at --size WxH; the yardstick, minimal_window.c, opens a
window of the same size on the same display and presents one cleared frame.
The four kinds of run take turns, so a change in the machine's load falls on
all of them alike. Prints, per kind, the median wall time (and the quartiles)
and the median CPU time (user + system of the process; the X server's share
is in the wall time only), then each ratio of medians (goal: at most 1.5).

    tools/bench/first_frame.py [BUILD]     (default build-measure)

Environment: RUNS (default 40), SIZE (default 1280x720), DISPLAY (an X
display; without one, Xvfb is started on a free display number).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
PRESENTED = 42  # exit status of exit_at_first_present.c
TIMEOUT_S = 30


def sdl_flags(*what):
    return subprocess.run(["sdl2-config", *what], capture_output=True, text=True,
                          check=True).stdout.split()


def build_tools(work):
    minimal, shim = work / "minimal_window", work / "exit_at_first_present.so"
    subprocess.run(["cc", "-O2", *sdl_flags("--cflags"), str(HERE / "minimal_window.c"), "-o",
                    str(minimal), *sdl_flags("--libs")], check=True)
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", *sdl_flags("--cflags"),
                    str(HERE / "exit_at_first_present.c"), "-o", str(shim), "-ldl"], check=True)
    return minimal, shim


def start_display(work):
    """An X display for the runs: $DISPLAY, else a new Xvfb (returned to stop)."""
    if os.environ.get("DISPLAY"):
        return os.environ["DISPLAY"], None
    if not shutil.which("Xvfb"):
        sys.exit("needs an X display or Xvfb")
    n = 77
    while Path(f"/tmp/.X11-unix/X{n}").exists() or Path(f"/tmp/.X{n}-lock").exists():
        n += 1
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1920x1080x24"],
                            stdout=subprocess.DEVNULL, stderr=open(work / "xvfb.log", "w"))
    time.sleep(1)
    return f":{n}", xvfb


def run_once(cmd, env):
    """(wall ms, CPU ms) of one run from its start to its first frame."""
    start = time.perf_counter()
    pid = os.posix_spawn(cmd[0], cmd, env, file_actions=[
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
    deadline = start + TIMEOUT_S
    while True:
        got, status, usage = os.wait4(pid, os.WNOHANG)
        if got:
            break
        if time.perf_counter() > deadline:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            sys.exit(f"no frame within {TIMEOUT_S} s: {' '.join(cmd)}")
        time.sleep(0.0002)
    wall = (time.perf_counter() - start) * 1000
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != PRESENTED:
        sys.exit(f"ended without presenting (status {status}): {' '.join(cmd)}")
    return wall, (usage.ru_utime + usage.ru_stime) * 1000


def renderer_line(log):
    """The game's own line naming the renderer it chose, from its log."""
    lines = [l for l in log.read_text(errors="replace").splitlines() if " renderer" in l
             and "desktop:" in l and "window" in l]
    return lines[-1].split("desktop: ", 1)[1] if lines else "(no renderer line in the log)"


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build-measure")
    game = build / "src" / "pocket-riddles"
    if not game.exists():
        sys.exit(f"no {game}: build it first")
    runs = int(os.environ.get("RUNS", "40"))
    size = os.environ.get("SIZE", "1280x720")
    with tempfile.TemporaryDirectory(prefix="first-frame-") as tmp:
        work = Path(tmp)
        minimal, shim = build_tools(work)
        display, xvfb = start_display(work)
        try:
            device = work / "device"
            subprocess.run([str(game), "--headless", "--device-root", str(device), "--script",
                            str(HERE / "first_frame.txt")], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
                       SDL_VIDEODRIVER="x11", LD_PRELOAD=str(shim))
            game_cmd = [str(game), "--device-root", str(device), "--size", size, "--renderer"]
            kinds = {
                "minimal, software": [str(minimal), "software", size],
                "game, software": game_cmd + ["software"],
                "minimal, gl": [str(minimal), "opengl", size],
                "game, gl": game_cmd + ["accelerated"],
            }
            for name, cmd in kinds.items():  # warm the caches; check what each one drew with
                for _ in range(3):
                    run_once(cmd, env)
                if name.startswith("game"):
                    print(f"{name}: {renderer_line(device / 'log.txt')}")
            times = {name: [] for name in kinds}
            for _ in range(runs):
                for name, cmd in kinds.items():
                    times[name].append(run_once(cmd, env))
        finally:
            if xvfb:
                xvfb.terminate()
                xvfb.wait()
    load = os.getloadavg()[0]
    print(f"{runs} runs each, window {size}, display {display}, load average {load:.1f}")
    print(f"{'':20} {'wall median':>12} {'(quartiles)':>17} {'CPU median':>11}")
    med = {}
    for name, t in times.items():
        wall = sorted(w for w, _ in t)
        q = statistics.quantiles(wall, n=4)
        med[name] = (statistics.median(wall), statistics.median(c for _, c in t))
        print(f"{name:20} {med[name][0]:9.1f} ms  ({q[0]:6.1f} - {q[2]:6.1f}) {med[name][1]:8.1f} ms")
    for kind in ("software", "gl"):
        g, m = med[f"game, {kind}"], med[f"minimal, {kind}"]
        print(f"ratio {kind:9} wall {g[0] / m[0]:.2f}x   CPU {g[1] / m[1]:.2f}x   (goal: at most 1.5x)")


if __name__ == "__main__":
    main()

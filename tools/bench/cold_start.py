#!/usr/bin/env python3
"""Cold start of a returning player against a C hello-world's exec, in one
run: the game headless to the first frame of its first scene (exec, the
dynamic loader, boot(), one frame, exit) on a device folder it made once
before, and a C program printing a line, started alike. Prints the medians
and the ratio (goal: at most 3x), of the wall time and of the CPU time the
child used (user + system, from wait4): on a loaded machine the wall time's
median often holds a wait for a CPU, the CPU time far less often. Also counts
the fsyncs of a first start on a new device folder when strace is installed.

    tools/bench/cold_start.py [BUILD]       (default build-rel; RUNS=200)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))  # tools/, for prtools
from prtools.repo import ROOT  # noqa: E402


# A small C launcher times the starts, so the figures hold no Python: each run
# is posix_spawn to wait4, stdout and stderr to /dev/null; prints the medians
# of the wall time and of the child's CPU time, in ms.
LAUNCHER = r"""
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char **environ;
static int cmp(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}
int main(int argc, char **argv) {
  int runs = atoi(argv[1]);
  double *t = malloc(sizeof(double) * (size_t)runs), *c = malloc(sizeof(double) * (size_t)runs);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  for (int i = 0; i < runs; ++i) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    pid_t pid;
    int st;
    struct rusage ru;
    if (posix_spawn(&pid, argv[2], &fa, NULL, argv + 2, environ) != 0) return 2;
    wait4(pid, &st, 0, &ru);
    clock_gettime(CLOCK_MONOTONIC, &b);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return 3;
    t[i] = (double)(b.tv_sec - a.tv_sec) * 1e3 + (double)(b.tv_nsec - a.tv_nsec) / 1e6;
    c[i] = (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
  }
  qsort(t, (size_t)runs, sizeof(double), cmp);
  qsort(c, (size_t)runs, sizeof(double), cmp);
  printf("%.3f %.3f\n", t[runs / 2], c[runs / 2]);
  return 0;
}
"""


def median_ms(launcher, cmd, runs, env):
    """(wall, cpu) medians in ms."""
    out = subprocess.run([str(launcher), str(runs)] + cmd, capture_output=True, text=True, env=env,
                         check=True)
    wall, cpu = out.stdout.split()
    return float(wall), float(cpu)


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build-rel")
    game = build / "src" / "pocket-riddles"
    if not game.exists():
        sys.exit(f"no {game}: build it first")
    runs = int(os.environ.get("RUNS", "200"))
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    with tempfile.TemporaryDirectory(prefix="cold-start-") as tmp:
        work = Path(tmp)
        (work / "hello.c").write_text('#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n')
        subprocess.run(["cc", "-O2", str(work / "hello.c"), "-o", str(work / "hello")], check=True)
        (work / "launch.c").write_text(LAUNCHER)
        launcher = work / "launch"
        subprocess.run(["cc", "-O2", str(work / "launch.c"), "-o", str(launcher)], check=True)
        first = [str(game), "--headless", "--device-root", str(work / "device"), "--script",
                 str(ROOT / "tools/bench/first_frame.txt")]
        subprocess.run(first, stdout=subprocess.DEVNULL, env=env, check=True)  # the returning player
        print("load:", os.getloadavg())
        for _ in range(3):  # interleaved rounds: the machine's load falls on both alike
            hello, hello_cpu = median_ms(launcher, [str(work / "hello")], runs // 3, env)
            start, start_cpu = median_ms(launcher, first, runs // 3, env)
            print(f"hello-world {hello:.2f} ms, game to its first frame {start:.2f} ms: "
                  f"{start / hello:.2f}x; CPU {hello_cpu:.2f} and {start_cpu:.2f} ms: "
                  f"{start_cpu / hello_cpu:.2f}x")
        if shutil.which("strace"):
            fresh = first[:]
            fresh[3] = str(work / "fresh")
            trace = work / "trace.txt"
            subprocess.run(["strace", "-f", "-e", "trace=fsync,fdatasync", "-o", str(trace)] + fresh,
                           stdout=subprocess.DEVNULL, env=env, check=True)
            print("fsyncs of a first start on a new device folder:",
                  sum("sync(" in line for line in trace.read_text().splitlines()))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""How long a game script's include takes to parse, against the standard library.

Times `CXX -std=c++20 -fsyntax-only` of two one-line files, several runs each,
interleaved so that a busy machine slows both alike:

  face      #include "platform/api.hpp"          (every script's include)
  standard  <string> <vector> <memory> <functional> <cstdint>
            (what a script needs anyway: texts, lists, owned objects,
            callbacks, fixed-width numbers)

and prints the median wall time and the median CPU time (user + system) of
each, and their ratios; the goal is a ratio of at most 1.5. It then lists the
face's include tree (`CXX -H`) and fails (exit 1) when a header of the JSON
library is in it. Run from anywhere:

    tools/bench/parse_face.py [--runs 9] [--cxx g++] [--header platform/api.hpp]
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
STANDARD = ["string", "vector", "memory", "functional", "cstdint"]
GOAL = 1.5


def parse_once(cxx: str, source: pathlib.Path):
    """(wall seconds, CPU seconds) of one syntax-only compile of `source`."""
    start = time.perf_counter()
    proc = subprocess.Popen([cxx, "-std=c++20", "-fsyntax-only", "-I", str(ROOT / "src"),
                             str(source)])
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"parse_face: {cxx} failed on {source}")
    return wall, usage.ru_utime + usage.ru_stime


def include_tree(cxx: str, source: pathlib.Path):
    """Every header `source` opens, in the order the compiler reports them."""
    out = subprocess.run([cxx, "-std=c++20", "-fsyntax-only", "-H", "-I", str(ROOT / "src"),
                          str(source)], capture_output=True, text=True, check=True).stderr
    return [line.split(" ", 1)[1] for line in out.splitlines()
            if line.startswith(".") and " " in line]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=9, help="compiles of each file (default 9)")
    ap.add_argument("--cxx", default=os.environ.get("CXX", "g++"), help="compiler (default g++)")
    ap.add_argument("--header", default="platform/api.hpp", help="the face's header")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="parse_face-") as tmp:
        face = pathlib.Path(tmp) / "face.cpp"
        face.write_text(f'#include "{args.header}"\n')
        standard = pathlib.Path(tmp) / "standard.cpp"
        standard.write_text("".join(f"#include <{h}>\n" for h in STANDARD))

        times = {"face": [], "standard": []}
        for _ in range(args.runs):
            times["face"].append(parse_once(args.cxx, face))
            times["standard"].append(parse_once(args.cxx, standard))
        med = {k: (statistics.median(w for w, _ in v), statistics.median(c for _, c in v))
               for k, v in times.items()}
        print(f"{args.cxx}, {args.runs} runs each, medians")
        print(f"  face      {args.header:<40} wall {med['face'][0]:.3f} s  cpu {med['face'][1]:.3f} s")
        print(f"  standard  <{'> <'.join(STANDARD)}>"
              f"  wall {med['standard'][0]:.3f} s  cpu {med['standard'][1]:.3f} s")
        wall_ratio = med["face"][0] / med["standard"][0]
        cpu_ratio = med["face"][1] / med["standard"][1]
        print(f"  ratio     wall {wall_ratio:.2f}x  cpu {cpu_ratio:.2f}x  (goal <= {GOAL}x)")

        tree = include_tree(args.cxx, face)
        ours = sorted({h for h in tree if "/src/platform/" in h or h.startswith("src/")})
        json = [h for h in tree if "nlohmann" in h]
        print(f"  include tree: {len(tree)} headers opened, {len(ours)} of the platform,"
              f" {len(json)} of the JSON library")
    if json:
        print("parse_face: the face reaches the JSON library: " + json[0], file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Plays the headless demo twice and checks how many interstitials it shows:
with the shipped deployment settings (the children's cap) at most MAX, and
with the cap's three settings at 0 one at every level change, as the game's
scripts alone would show them.

    demo_interstitials.py PROGRAM ASSETS_DIR [MAX]
"""
import json
import os
import re
import subprocess
import sys
import tempfile


def run_demo(program, settings=None):
    args = [program, "--demo"]
    if settings:
        args += ["--settings", settings]
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    out = subprocess.run(args, env=env, capture_output=True, text=True, timeout=600).stdout
    won = re.search(r"demo: won (\d+) of (\d+) levels", out)
    shown = re.search(r"demo: (\d+) interstitials shown", out)
    if not won or not shown or won.group(1) != won.group(2):
        sys.exit("the demo did not win every level:\n" + out[-2000:])
    return int(won.group(2)), int(shown.group(1))


def main():
    program, assets = sys.argv[1], sys.argv[2]
    most = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    levels, shipped = run_demo(program)
    with open(os.path.join(assets, "deployment.json")) as f:
        settings = json.load(f)
    for key in ("AdNetwork.interstitialGapSeconds", "AdNetwork.interstitialAfterLevels",
                "AdNetwork.interstitialGraceSeconds"):
        settings[key] = 0
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(settings, f)
        uncapped_settings = f.name
    try:
        _, uncapped = run_demo(program, uncapped_settings)
    finally:
        os.unlink(uncapped_settings)
    print(f"{levels} levels: {shipped} interstitials with the shipped settings, "
          f"{uncapped} with the cap at 0")
    if shipped > most:
        sys.exit(f"more than {most} interstitials with the shipped settings")
    if uncapped != levels - 1:
        sys.exit(f"with the cap at 0 expected one per level change ({levels - 1})")


if __name__ == "__main__":
    main()

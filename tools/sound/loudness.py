#!/usr/bin/env python3
"""Keeps every shipped sound in assets/sounds at one loudness.

Loudness is EBU R128 integrated loudness (LUFS, ffmpeg's ebur128 filter), each
clip padded with silence to one second so that short effects are measured over
whole 400 ms blocks (silence is gated out and does not lower the figure).

    tools/sound/loudness.py            # print each sound's loudness and peak
    tools/sound/loudness.py --check    # fail unless the rules below hold (CI)
    tools/sound/loudness.py --write    # re-level the files so that they do

Rules: the effects lie within 1 LU of each other (each within 0.5 LU of
EFFECT_LUFS) and the music MUSIC_BELOW LU under them (within 0.5 LU); no
sample peak over PEAK_CEILING. --write applies one gain per file (ffmpeg
volume filter, re-encoded with libvorbis at quality 5) and measures again,
up to three times, since the lossy encoder moves the figure a little.
Needs ffmpeg (Debian package ffmpeg). Standard library only.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))  # tools/, for prtools
from prtools import audio, repo  # noqa: E402

SOUNDS = repo.ASSETS / "sounds"
MUSIC = {"music.ogg"}
EFFECT_LUFS = -20.0   # the quietest level at which the loudest-peaked effect stays under the ceiling
MUSIC_BELOW = 4.0     # LU: music sits under the effects, which must be heard over it
TOLERANCE = 0.5       # LU either side of a target
PEAK_CEILING = -1.0   # dBFS


def measure(path: Path) -> tuple[float, float]:
    """(integrated loudness in LUFS, sample peak in dBFS), padded to one second."""
    return audio.loudness(path, peak="sample", pad_to_s=1)


def target(name: str) -> float:
    return EFFECT_LUFS - MUSIC_BELOW if name in MUSIC else EFFECT_LUFS


def faults(levels: dict[str, tuple[float, float]]) -> list[str]:
    out = []
    effects = [lufs for name, (lufs, _) in levels.items() if name not in MUSIC]
    if effects and max(effects) - min(effects) > 1.0:
        out.append("effects spread over %.1f LU (at most 1)" % (max(effects) - min(effects)))
    for name, (lufs, peak) in sorted(levels.items()):
        if abs(lufs - target(name)) > TOLERANCE:
            out.append("%s: %.1f LUFS, wanted %.1f +- %.1f" % (name, lufs, target(name), TOLERANCE))
        if peak > PEAK_CEILING:
            out.append("%s: peak %.1f dBFS over %.1f" % (name, peak, PEAK_CEILING))
    return out


def apply_gain(path: Path, gain_db: float) -> None:
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / path.name
        subprocess.run([audio.ffmpeg(), "-hide_banner", "-loglevel", "error", "-i", str(path), "-af",
                        "volume=%.2fdB" % gain_db, "-c:a", "libvorbis", "-q:a", "5",
                        "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact",
                        str(out)], check=True)
        shutil.copyfile(out, path)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    mode = ap.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true", help="fail unless the levels hold")
    mode.add_argument("--write", action="store_true", help="re-level the shipped files")
    ap.add_argument("--folder", type=Path, default=SOUNDS)
    args = ap.parse_args()
    files = sorted(args.folder.glob("*.ogg"))
    if not files:
        raise SystemExit("loudness: no .ogg files in %s" % args.folder)
    if args.write:
        for f in files:
            for _ in range(3):
                lufs, _peak = measure(f)
                if abs(lufs - target(f.name)) <= TOLERANCE / 2:
                    break
                apply_gain(f, target(f.name) - lufs)
    levels = {f.name: measure(f) for f in files}
    for name, (lufs, peak) in sorted(levels.items()):
        print("%-10s %6.1f LUFS  peak %5.1f dBFS" % (name, lufs, peak))
    problems = faults(levels)
    for p in problems:
        print("loudness: " + p, file=sys.stderr)
    return 1 if problems and (args.check or args.write) else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except audio.MeasureError as e:
        sys.exit("loudness: %s" % e)

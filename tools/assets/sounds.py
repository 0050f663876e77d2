#!/usr/bin/env python3
"""Synthesises the game's own sounds: wrong-answer buzz, pop, drip, win jingle, music loop.

Usage: sounds.py OUT_DIR [--wav]

Writes mono 22050 Hz 16-bit WAV and, unless --wav is given, encodes each one to Ogg Vorbis
with oggenc (Debian package vorbis-tools) and removes the WAV. Only the standard library
is used; the noise source is seeded, so the output is the same on every run.

The music is rendered into a circular buffer exactly 32 beats long: a note that rings past
the end wraps round to the start, so the file loops with no seam and no click.
"""

from __future__ import annotations

import argparse
import math
import random
import shutil
import struct
import subprocess
import sys
import wave
from pathlib import Path

RATE = 22050
TAU = 2 * math.pi


def note_hz(name: str) -> float:
    """'A4' = 440 Hz; sharps as 'C#5'."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    return 440.0 * 2 ** ((semis + 12 * (int(rest) - 4)) / 12)


def add_tone(buf: list[float], start: float, dur: float, freq: float, amp: float, *,
             partials=((1.0, 1.0),), attack: float = 0.005, decay: float | None = None,
             release: float = 0.05, sweep_to: float | None = None, wrap: bool = False) -> None:
    """Adds one note: a sum of (ratio, weight) partials under an attack/decay/release envelope.

    decay None holds the level until the release; a number is the time constant of an
    exponential fall. sweep_to glides the pitch exponentially to that frequency.
    """
    n0 = int(start * RATE)
    n = int((dur + release) * RATE)
    size = len(buf)
    phase = 0.0
    norm = sum(w for _, w in partials)
    for i in range(n):
        t = i / RATE
        f = freq if sweep_to is None else freq * (sweep_to / freq) ** min(1.0, t / dur)
        phase += TAU * f / RATE
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if decay is not None:
            env *= math.exp(-t / decay)
        if t > dur:
            env *= max(0.0, 1.0 - (t - dur) / release)
        s = sum(w * math.sin(r * phase) for r, w in partials) / norm
        j = n0 + i
        if wrap:
            j %= size
        elif j >= size:
            break
        buf[j] += amp * env * s


def lowpass(buf: list[float], cutoff: float, *, loop: bool = False) -> list[float]:
    """One-pole low-pass; for a loop the filter runs over the buffer twice so its state at
    the start equals its state at the end."""
    a = math.exp(-TAU * cutoff / RATE)
    y = 0.0
    passes = 2 if loop else 1
    out = [0.0] * len(buf)
    for _ in range(passes):
        for i, x in enumerate(buf):
            y = (1 - a) * x + a * y
            out[i] = y
    return out


def normalise(buf: list[float], peak: float) -> list[float]:
    top = max(abs(x) for x in buf) or 1.0
    return [x * peak / top for x in buf]


def write_wav(path: Path, buf: list[float]) -> None:
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(x * 32767))))
                               for x in buf))


# ------------------------------------------------------------------ effects

def wrong() -> list[float]:
    """Two soft low buzzes, the second lower: odd harmonics give the buzz, the low-pass
    keeps it friendly."""
    buf = [0.0] * int(0.5 * RATE)
    buzz = ((1, 1.0), (3, 0.45), (5, 0.25), (7, 0.12))
    add_tone(buf, 0.00, 0.13, 196.0, 0.9, partials=buzz, attack=0.01, release=0.04)
    add_tone(buf, 0.19, 0.20, 165.0, 0.9, partials=buzz, attack=0.01, release=0.08)
    return normalise(lowpass(buf, 1800), 0.7)


def pop() -> list[float]:
    buf = [0.0] * int(0.14 * RATE)
    add_tone(buf, 0.0, 0.05, 880.0, 1.0, sweep_to=300.0, attack=0.002, decay=0.03,
             release=0.04)
    rng = random.Random(7)
    for i in range(int(0.006 * RATE)):
        buf[i] += 0.25 * rng.uniform(-1, 1) * (1 - i / (0.006 * RATE))
    return normalise(buf, 0.8)


def drip() -> list[float]:
    buf = [0.0] * int(0.2 * RATE)
    add_tone(buf, 0.0, 0.07, 520.0, 1.0, sweep_to=1500.0, attack=0.002, decay=0.045,
             release=0.06)
    return normalise(buf, 0.75)


BELL = ((1.0, 1.0), (2.0, 0.35), (2.76, 0.18), (5.4, 0.06))


def win() -> list[float]:
    buf = [0.0] * int(1.8 * RATE)
    for k, name in enumerate(["C5", "E5", "G5", "C6"]):
        add_tone(buf, 0.11 * k, 0.5, note_hz(name), 0.5, partials=BELL, decay=0.35,
                 release=0.3)
    for name in ["C5", "E5", "G5", "C6"]:
        add_tone(buf, 0.5, 0.9, note_hz(name), 0.3, partials=BELL, decay=0.55, release=0.35)
    return normalise(lowpass(buf, 5000), 0.8)


# ------------------------------------------------------------------ music loop

BPM = 80
BEAT = 60.0 / BPM
BARS = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]), ("F2", ["F3", "A3", "C4"]),
        ("G2", ["G3", "B3", "D4"]), ("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]),
        ("F2", ["F3", "A3", "C4"]), ("G2", ["G3", "B3", "D4"])]
# (note or None for a rest, length in beats); four beats per bar, 32 in all.
MELODY = [("E5", 1), ("G5", 1), ("A5", 1), ("G5", 1),
          ("E5", 1), ("C5", 1), ("D5", 2),
          ("C5", 1), ("D5", 1), ("E5", 1), ("G5", 1),
          ("D5", 3), (None, 1),
          ("E5", 1), ("G5", 1), ("C6", 1), ("A5", 1),
          ("G5", 1), ("E5", 1), ("A5", 2),
          ("G5", 0.5), ("E5", 0.5), ("D5", 1), ("C5", 1), ("D5", 1),
          ("D5", 2), ("B4", 1), ("G4", 1)]


def music() -> list[float]:
    total_beats = 4 * len(BARS)
    if abs(sum(b for _, b in MELODY) - total_beats) > 1e-9:
        raise SystemExit("sounds: the melody does not fill the loop")
    buf = [0.0] * int(round(total_beats * BEAT * RATE))
    soft = ((1, 1.0), (2, 0.12))
    for bar, (root, chord) in enumerate(BARS):
        t0 = bar * 4 * BEAT
        for name in chord:  # a pad that swells in and fades into the next bar
            add_tone(buf, t0, 4 * BEAT, note_hz(name), 0.07, partials=soft, attack=0.6,
                     release=0.9, wrap=True)
        for beat in (0, 2):
            add_tone(buf, t0 + beat * BEAT, 1.6 * BEAT, note_hz(root), 0.22,
                     partials=((1, 1.0), (2, 0.3)), attack=0.01, decay=0.6, release=0.2,
                     wrap=True)
        for beat in (1, 3):  # a quiet chord tick on the off beats
            add_tone(buf, t0 + beat * BEAT, 0.3, note_hz(chord[1]) * 2, 0.035, partials=BELL,
                     attack=0.004, decay=0.12, release=0.1, wrap=True)
    t = 0.0
    for name, beats in MELODY:
        if name:
            add_tone(buf, t * BEAT, beats * BEAT * 0.9, note_hz(name), 0.16, partials=BELL,
                     attack=0.006, decay=0.45, release=0.25, wrap=True)
        t += beats
    return normalise(lowpass(buf, 3200, loop=True), 0.6)


SOUNDS = {"wrong": (wrong, 4), "pop": (pop, 4), "drip": (drip, 4), "win": (win, 4),
          "music": (music, 2)}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=Path)
    parser.add_argument("--wav", action="store_true", help="keep WAV, skip the Vorbis step")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    oggenc = shutil.which("oggenc")
    if not args.wav and not oggenc:
        raise SystemExit("sounds: oggenc missing (Debian package vorbis-tools); or use --wav")
    for name, (make, quality) in SOUNDS.items():
        wav = args.out / f"{name}.wav"
        write_wav(wav, make())
        if not args.wav:
            # A fixed stream serial keeps the file identical from run to run.
            subprocess.run([oggenc, "-Q", "-q", str(quality), "--serial", "1", "-o",
                            str(args.out / f"{name}.ogg"), str(wav)], check=True)
            wav.unlink()
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The one loudness measurement of the tools (tools/prtools/audio.py), used by the sound
check and the voice recorder and check: the summary is read, not a running figure, and a
tone of known level measures at that level."""

import math
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
from prtools import audio  # noqa: E402

# What ffmpeg's ebur128 prints: a running line per 100 ms, then the summary.
RUNNING = "[Parsed_ebur128_0 @ 0x1] t: 0.4  TARGET:-23 LUFS    M: -12.0 S:-120.7     I: -12.0 LUFS       LRA:   0.0 LU\n"
SUMMARY = ("[Parsed_ebur128_0 @ 0x1] Summary:\n\n  Integrated loudness:\n    I:         %s LUFS\n"
           "    Threshold: -29.1 LUFS\n\n  True peak:\n    Peak:       %s dBFS\n")


class Parse(unittest.TestCase):
    def test_cases(self):
        cases = [  # (log, (loudness, peak) or None)
            (RUNNING * 3 + SUMMARY % ("-19.1", "-1.3"), (-19.1, -1.3)),
            (SUMMARY % ("-70.0", "-inf"), (-70.0, -math.inf)),
            (RUNNING * 3, None),  # stopped before its summary: the running figure is no answer
            ("", None),
            ("[Parsed_ebur128_0 @ 0x1] Summary:\n  Integrated loudness:\n", None),
        ]
        for log, want in cases:
            with self.subTest(log=log[-60:]):
                self.assertEqual(audio.parse_ebur128(log), want)

    def test_the_peak_kind_is_checked(self):
        self.assertEqual(audio.ebur128_filter("true"), "ebur128=peak=true")
        with self.assertRaises(ValueError):
            audio.ebur128_filter("loud")


@unittest.skipUnless(shutil.which("ffmpeg"), "ffmpeg is not installed")
class Measure(unittest.TestCase):
    """A 1 kHz sine of amplitude a measures 20 log10(a) dBFS at its peak and, by the
    R128 weighting, 3.01 LU under that in loudness."""

    def tone(self, folder, seconds, amplitude):
        path = Path(folder) / ("tone-%g-%g.wav" % (seconds, amplitude))
        # lavfi's sine has amplitude 1/8; the volume filter scales it to `amplitude`.
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                        "sine=frequency=1000:sample_rate=48000:duration=%g" % seconds,
                        "-af", "volume=%g" % (8 * amplitude), str(path)], check=True)
        return path

    def test_a_tone_of_known_level(self):
        with tempfile.TemporaryDirectory() as tmp:
            for amplitude in (0.5, 0.1):
                with self.subTest(amplitude=amplitude):
                    peak_db = 20 * math.log10(amplitude)
                    tone = self.tone(tmp, 2, amplitude)
                    lufs, peak = audio.loudness(tone, peak="sample")
                    self.assertAlmostEqual(peak, peak_db, delta=0.15)
                    self.assertAlmostEqual(lufs, peak_db - 3.01, delta=0.2)
                    _, true_peak = audio.loudness(tone, peak="true")
                    self.assertGreaterEqual(true_peak, peak - 0.05)

    def test_a_short_clip_is_measured_only_when_padded(self):
        with tempfile.TemporaryDirectory() as tmp:
            clip = self.tone(tmp, 0.3, 0.5)
            unpadded, _ = audio.loudness(clip)
            padded, _ = audio.loudness(clip, pad_to_s=1)
        self.assertLessEqual(unpadded, -70)  # under one 400 ms block: nothing to measure
        self.assertGreater(padded, -40)

    def test_an_unreadable_file_is_a_measure_error(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = Path(tmp) / "bad.ogg"
            bad.write_bytes(b"not audio")
            with self.assertRaises(audio.MeasureError):
                audio.loudness(bad)


if __name__ == "__main__":
    unittest.main()

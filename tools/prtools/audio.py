"""Loudness and peaks of audio files, measured with ffmpeg (Debian package ffmpeg).

Loudness is EBU R128 integrated loudness in LUFS (ffmpeg's ebur128 filter); the
peak is the sample peak in dBFS, or the true peak (the signal oversampled 4x,
where the peaks between samples show) in dBTP.
"""

import re
import shutil
import subprocess


class MeasureError(ValueError):
    """ffmpeg is missing, cannot read a file, or printed no measurement."""


def ffmpeg():
    exe = shutil.which("ffmpeg")
    if not exe:
        raise MeasureError("ffmpeg is missing (Debian package ffmpeg)")
    return exe


def parse_ebur128(log):
    """(integrated loudness, peak) from the summary the ebur128 filter prints at
    the end of ffmpeg's log, or None when there is none."""
    at = log.rfind("Summary:")
    if at < 0:
        return None
    summary = log[at:]
    loud = re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary)
    peak = re.search(r"Peak:\s+(-?[\d.]+|-inf) dBFS", summary)
    if not loud or not peak:
        return None
    return float(loud.group(1)), float(peak.group(1))


def ebur128_filter(peak="sample"):
    """The filter that measures; its summary is read by parse_ebur128."""
    if peak not in ("sample", "true"):
        raise ValueError("peak is 'sample' or 'true', not %r" % peak)
    return "ebur128=peak=" + peak


def loudness(path, peak="sample", pad_to_s=0.0):
    """(integrated loudness in LUFS, peak in dB) of one file. pad_to_s pads a
    shorter clip with silence to that length, so that a short effect is measured
    over whole 400 ms blocks (silence is gated out and does not lower the figure)."""
    chain = ("apad=whole_dur=%g," % pad_to_s if pad_to_s > 0 else "") + ebur128_filter(peak)
    p = subprocess.run([ffmpeg(), "-hide_banner", "-nostats", "-i", str(path), "-af", chain, "-f", "null", "-"],
                       capture_output=True, text=True)
    if p.returncode != 0:
        raise MeasureError("ffmpeg cannot read %s: %s" % (path, p.stderr.strip()[-200:]))
    found = parse_ebur128(p.stderr)
    if found is None:
        raise MeasureError("no loudness measured for %s" % path)
    return found

#!/usr/bin/env python3
"""Records every line the game speaks and writes assets/voice/manifest.json.

    python3 tools/voice/make_voice.py            # record what is new or changed
    python3 tools/voice/make_voice.py --all      # record everything again
    python3 tools/voice/make_voice.py --list     # print the spoken texts only

Run it after changing any spoken text (assets/text/levels.json, the dialog
words, a scene's SpeakOnShow lines). Lines whose text and voice settings are
unchanged keep their recording, so adding a level records only its lines.
Running it twice records nothing the second time; a line that fails to record
is left out of the manifest (and named), so the next run records only it.

Each line: flite with its voice rms (Debian: flite) speaks it to WAV at a
child's pace, one sentence at a time with a pause between; ffmpeg
measures its EBU R128 integrated loudness, applies the one gain that brings
it to TARGET_LUFS, limits its true peak, fades the last sound out and adds
silence after it, resamples it to mono 22050 Hz and encodes Ogg Vorbis. One
take per line. Lines are recorded in parallel, one job per CPU it may use.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))  # tools/, for prtools
import voice_texts as vt  # noqa: E402
from prtools import audio, jsonfile  # noqa: E402
from voice_settings import SETTINGS, tts_text  # noqa: E402


# Encodings tried for one line: a short sibilant word ("Steps") needs a few
# more corrections than a sentence.
TRIES = 8
LOUDNESS_TOLERANCE_LU = 0.15  # a recording further than this from the target is encoded once more
LOUDNESS_ACCEPT_LU = 0.6  # ... and one still further after the last try fails


class RecordError(Exception):
    pass



def run(cmd, **kw):
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if p.returncode != 0:
        raise RecordError("%s failed: %s" % (cmd[0], (p.stderr or p.stdout).strip()[-300:]))
    return p


def seconds_of(path):
    p = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", str(path)])
    return float(p.stdout.strip())


def finish_filter(gain_db, ceiling_dbtp, seconds):
    """Gain, true-peak limiter (on the signal oversampled 4x, where the peaks
    between samples show), fade-out of the last sound, silence after it."""
    rate = SETTINGS["sample_rate"]
    fade_at = max(0.0, seconds - SETTINGS["fade_out_s"])
    return ",".join([
        "volume=%.2fdB" % gain_db,
        "aresample=%d" % (4 * rate),
        "alimiter=limit=%.4f:attack=2:release=40:level=false:latency=true" % (10 ** (ceiling_dbtp / 20)),
        "aresample=%d" % rate,
        "afade=t=out:st=%.3f:d=%.3f" % (fade_at, SETTINGS["fade_out_s"]),
        "apad=pad_dur=%.3f" % SETTINGS["silence_after_s"],
    ])


def sentences(text):
    """The sentences of a line: each is spoken on its own, so a pause parts them."""
    return [p for p in re.split(r"(?<=[.!?:;])\s+", text.strip()) if p]


def synthesise(text, raw, work):
    parts = sentences(tts_text(text)) if SETTINGS["sentence_pause_s"] > 0 else [tts_text(text)]
    waves = []
    for i, part in enumerate(parts):
        wav = work / ("%s.%d.wav" % (raw.stem, i))
        run(["flite", "-voice", SETTINGS["voice"], "--setf", "duration_stretch=%.4f" % (1 / SETTINGS["speed"]),
             "-t", part, "-o", str(wav)])
        if not wav.exists() or wav.stat().st_size <= 44:
            raise RecordError("flite wrote no sound (is the voice %s there? flite -lv)" % SETTINGS["voice"])
        waves.append(wav)
    if len(waves) == 1:
        waves[0].replace(raw)
        return
    # Sentences joined with a pause of their own (the voice's silence either
    # side of each comes on top of it).
    inputs, chain = [], ""
    for i, wav in enumerate(waves):
        inputs += ["-i", str(wav)]
        pad = "" if i == len(waves) - 1 else ",apad=pad_dur=%.3f" % SETTINGS["sentence_pause_s"]
        chain += "[%d:a]anull%s[s%d];" % (i, pad, i)
    chain += "".join("[s%d]" % i for i in range(len(waves))) + "concat=n=%d:v=0:a=1[o]" % len(waves)
    run(["ffmpeg", "-hide_banner", "-nostats", "-y"] + inputs + ["-filter_complex", chain, "-map", "[o]", str(raw)])
    for wav in waves:
        wav.unlink()


def record(text, out_file, work):
    raw = work / (out_file.stem + ".raw.wav")
    synthesise(text, raw, work)
    seconds = seconds_of(raw)
    loud, _ = audio.loudness(raw, peak="true")
    gain = SETTINGS["target_lufs"] - loud
    # The limiter aims below the limit: Vorbis moves peaks by up to half a
    # dB, and each retry lowers it by what the encoded file missed. The file
    # must measure a tenth under the limit, as ffmpeg rounds to a tenth.
    ceiling = SETTINGS["true_peak_dbtp"] - 1.0
    tmp = out_file.with_suffix(".part.ogg")
    for _ in range(TRIES):
        run(["ffmpeg", "-hide_banner", "-nostats", "-y", "-i", str(raw),
             "-af", finish_filter(gain, ceiling, seconds), "-ac", "1",
             "-c:a", "libvorbis", "-q:a", str(SETTINGS["vorbis_quality"]),
             "-fflags", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1", str(tmp)])
        # Resampling, limiting and encoding move a short line's loudness by up
        # to half a LU; a correction from the encoded file brings it back.
        loud, peak = audio.loudness(tmp, peak="true")
        off = SETTINGS["target_lufs"] - loud
        over = peak - (SETTINGS["true_peak_dbtp"] - 0.1)
        if abs(off) <= LOUDNESS_TOLERANCE_LU and over <= 0:
            break
        gain += off
        if over > 0:
            ceiling -= over + 0.2
    else:
        # A line of one short word moves by a few tenths however it is
        # corrected; within LOUDNESS_ACCEPT_LU of the target it is kept.
        if over > 0 or abs(off) > LOUDNESS_ACCEPT_LU:
            raise RecordError("loudness %.2f LUFS, true peak %.2f dBTP after %d tries" % (loud, peak, TRIES))
    tmp.replace(out_file)
    raw.unlink()


def plan(texts, old, again):
    """Manifest lines for `texts`, and those of them to record: a line keeps
    its recording when its stamp (text and settings), file and checksum all
    still match."""
    todo, lines = [], []
    for text, where in texts.items():
        entry = {"text": text, "file": vt.clip_path(text), "stamp": vt.stamp(text, SETTINGS), "where": where}
        prev = old.get(text)
        path = vt.ASSETS / entry["file"]
        current = (prev is not None and prev.get("stamp") == entry["stamp"] and path.exists()
                   and prev.get("sha256") == vt.file_sha(path) and "seconds" in prev)
        if current and not again:
            entry["sha256"], entry["seconds"] = prev["sha256"], prev["seconds"]
        else:
            todo.append(entry)
        lines.append(entry)
    return lines, todo


def write_manifest(lines):
    manifest = {
        "about": ["Written by tools/voice/make_voice.py: one recording per spoken text; run it again after "
                  "changing a text. 'stamp' hashes the text with the settings, 'sha256' the file."],
        "settings": SETTINGS,
        "lines": lines,
    }
    jsonfile.write_text_atomic(vt.MANIFEST, json.dumps(manifest, indent=1, ensure_ascii=False) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--all", action="store_true", help="record every line again")
    ap.add_argument("--list", action="store_true", help="print the spoken texts and stop")
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                    help="parallel jobs (default: the CPUs this process may use)")
    args = ap.parse_args()

    try:
        texts = vt.spoken_texts()
        old = {l["text"]: l for l in vt.load_manifest().get("lines", []) if "text" in l}
    except (OSError, ValueError, KeyError, TypeError, AttributeError) as e:
        print("make_voice: cannot read the texts or the manifest: %s" % e, file=sys.stderr)
        return 2
    if args.list:
        for t, where in texts.items():
            print("%s  %s  (%s)" % (vt.clip_path(t), t, "; ".join(where)))
        return 0
    for tool in ("flite", "ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            print("make_voice: %s is missing (apt-get install flite ffmpeg)" % tool,
                  file=sys.stderr)
            return 2

    lines, todo = plan(texts, old, args.all)
    vt.VOICE_DIR.mkdir(parents=True, exist_ok=True)
    failed = {}
    with tempfile.TemporaryDirectory(prefix="make_voice-") as tmp:
        def job(entry):
            path = vt.ASSETS / entry["file"]
            try:
                record(entry["text"], path, Path(tmp))
                entry["sha256"], entry["seconds"] = vt.file_sha(path), round(seconds_of(path), 2)
            except (RecordError, OSError, ValueError) as e:
                failed[entry["text"]] = str(e)

        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            list(pool.map(job, todo))

    # A failed line is left out of the manifest, so the next run records it
    # again (and the voice check names it); everything else is kept.
    lines = [l for l in lines if l["text"] not in failed]
    keep = {vt.ASSETS / l["file"] for l in lines}
    removed = 0
    for f in sorted(vt.VOICE_DIR.glob("*.ogg")):
        if f not in keep:
            f.unlink()
            removed += 1
    write_manifest(lines)
    print("make_voice: %d lines, %d recorded, %d removed" % (len(lines), len(todo) - len(failed), removed))
    for text, why in failed.items():
        print("make_voice: could not record %r: %s" % (text, why), file=sys.stderr)
    if failed:
        print("make_voice: %d lines failed; run the same command again to record only them" % len(failed),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

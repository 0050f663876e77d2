#!/usr/bin/env python3
"""Records every line the game speaks and writes assets/voice/manifest.json.

    python3 tools/voice/make_voice.py            # record what is new or changed
    python3 tools/voice/make_voice.py --all      # record everything again
    python3 tools/voice/make_voice.py --list     # print the spoken texts only

Run it after changing any spoken text (assets/text/levels.json, the dialog
words, a scene's SpeakOnShow lines). Lines whose text and voice settings are
unchanged keep their recording, so adding a level records only its lines.

Each line: festival with the HTS voice cmu_us_slt_arctic_hts (Debian:
festival, festvox-us-slt-hts) speaks it to WAV; ffmpeg measures its EBU R128
integrated loudness, applies the one gain that brings it to TARGET_LUFS,
resamples it to mono 22050 Hz and encodes Ogg Vorbis. Lines are recorded in
parallel, one job per core (about 0.5 s of one core per line).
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
import voice_texts as vt  # noqa: E402

# Everything that shapes a recording; part of each line's stamp, so changing
# any of it marks every line stale.
SETTINGS = {
    "engine": "festival",
    "voice": "cmu_us_slt_arctic_hts",
    "speed": 1.0,  # hts_engine -r: below 1 speaks slower
    # A line the recogniser follows badly at the usual speed is tried at these
    # too, and the take it follows best is kept (the line's "speed").
    "second_speeds": [0.85, 1.15],
    "target_lufs": -18.0,
    "sample_rate": 22050,
    "vorbis_quality": 3,
    # Spellings that help the voice say a word right; the shown text and the
    # manifest keep the real spelling.
    "say_as": {"MIA": "Mia", "tick-tock": "tick tock"},
    "version": 1,
}


LOUDNESS_TOLERANCE_LU = 0.15  # a recording further than this from the target is encoded once more


class RecordError(Exception):
    pass


def tts_text(text):
    out = text
    for shown, said in SETTINGS["say_as"].items():
        out = re.sub(r"\b%s\b" % re.escape(shown), said, out)
    return out


def run(cmd, **kw):
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if p.returncode != 0:
        raise RecordError("%s failed: %s" % (cmd[0], (p.stderr or p.stdout).strip()[-300:]))
    return p


def integrated_loudness(wav):
    p = run(["ffmpeg", "-hide_banner", "-nostats", "-i", str(wav), "-af", "ebur128", "-f", "null", "-"])
    found = re.findall(r"I:\s+(-?[\d.]+) LUFS", p.stderr)
    if not found:
        raise RecordError("no loudness measured for %s" % wav)
    return float(found[-1])


def record(text, out_file, work, speed):
    raw = work / (out_file.stem + ".raw.wav")
    run(["text2wave", "-eval", "(voice_%s)" % SETTINGS["voice"],
         "-eval", '(set! hts_engine_params (append hts_engine_params (list (list "-r" %s))))' % speed,
         "-o", str(raw)], input=tts_text(text))
    gain = SETTINGS["target_lufs"] - integrated_loudness(raw)
    tmp = out_file.with_suffix(".part.ogg")
    for _ in range(2):
        run(["ffmpeg", "-hide_banner", "-nostats", "-y", "-i", str(raw),
             "-af", "volume=%.2fdB" % gain, "-ac", "1", "-ar", str(SETTINGS["sample_rate"]),
             "-c:a", "libvorbis", "-q:a", str(SETTINGS["vorbis_quality"]),
             "-fflags", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1", str(tmp)])
        # Resampling and encoding move a short line's loudness by up to half a
        # LU; one correction from the encoded file brings it back.
        off = SETTINGS["target_lufs"] - integrated_loudness(tmp)
        if abs(off) <= LOUDNESS_TOLERANCE_LU:
            break
        gain += off
    tmp.replace(out_file)
    raw.unlink()


def second_takes(entries, work, jobs):
    """Re-records the lines the recogniser mishears at the other speeds and
    keeps, per line, the take with the fewest word errors (the first take on
    a tie). Needs pocketsphinx; without it every line keeps its first take."""
    import check_voice as cv
    if not cv.recogniser_ready():
        print("make_voice: pocketsphinx missing: lines keep their first take")
        return
    errors, _ = cv.word_errors([vt.ASSETS / e["file"] for e in entries], [e["text"] for e in entries],
                               work / "first", jobs)
    weak = [(e, err) for e, err in zip(entries, errors) if err > 0]
    for speed in SETTINGS["second_speeds"]:
        folder = work / ("speed%s" % speed)
        folder.mkdir()
        takes = [folder / Path(e["file"]).name for e, _ in weak]
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            list(pool.map(lambda ew, t: record(ew[0]["text"], t, folder, speed), weak, takes))
        again, _ = cv.word_errors(takes, [e["text"] for e, _ in weak], folder / "heard", jobs)
        for i, (take, err) in enumerate(zip(takes, again)):
            entry, best = weak[i]
            if err < best:
                shutil.copyfile(take, vt.ASSETS / entry["file"])
                entry["speed"] = speed
                weak[i] = (entry, err)
    for e in entries:
        e["stamp"] = vt.stamp(e["text"], SETTINGS, e.get("speed"))


def clip_seconds(path):
    p = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", str(path)])
    return round(float(p.stdout.strip()), 2)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--all", action="store_true", help="record every line again")
    ap.add_argument("--list", action="store_true", help="print the spoken texts and stop")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args()

    texts = vt.spoken_texts()
    if args.list:
        for t, where in texts.items():
            print("%s  %s  (%s)" % (vt.clip_path(t), t, "; ".join(where)))
        return 0
    for tool in ("text2wave", "ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            print("make_voice: %s is missing (apt-get install festival festvox-us-slt-hts ffmpeg)" % tool,
                  file=sys.stderr)
            return 2

    old = {l["text"]: l for l in vt.load_manifest().get("lines", [])}
    todo, lines = [], []
    for text, where in texts.items():
        rel = vt.clip_path(text)
        entry = {"text": text, "file": rel, "stamp": vt.stamp(text, SETTINGS), "where": where}
        prev = old.get(text)
        path = vt.ASSETS / rel
        if prev and "speed" in prev:
            entry["speed"] = prev["speed"]
        entry["stamp"] = vt.stamp(text, SETTINGS, entry.get("speed"))
        current = (prev and prev.get("stamp") == entry["stamp"] and path.exists()
                   and prev.get("sha256") == vt.file_sha(path))
        if current and not args.all:
            entry["sha256"], entry["seconds"] = prev["sha256"], prev["seconds"]
        else:
            entry.pop("speed", None)
            todo.append(entry)
        lines.append(entry)

    vt.VOICE_DIR.mkdir(parents=True, exist_ok=True)
    failed = []
    with tempfile.TemporaryDirectory(prefix="make_voice-") as tmp:
        def job(entry):
            path = vt.ASSETS / entry["file"]
            try:
                record(entry["text"], path, Path(tmp), SETTINGS["speed"])
            except RecordError as e:
                failed.append("%s: %s" % (entry["text"], e))

        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            list(pool.map(job, todo))
        if todo and not failed:
            second_takes(todo, Path(tmp), max(1, args.jobs))
        for entry in todo:
            path = vt.ASSETS / entry["file"]
            if path.exists():
                entry["sha256"], entry["seconds"] = vt.file_sha(path), clip_seconds(path)
    if failed:
        for f in failed:
            print("make_voice: %s" % f, file=sys.stderr)
        return 1

    keep = {vt.ASSETS / l["file"] for l in lines}
    removed = 0
    for f in vt.VOICE_DIR.glob("*.ogg"):
        if f not in keep:
            f.unlink()
            removed += 1
    manifest = {
        "about": ["Written by tools/voice/make_voice.py: one recording per spoken text; run it again after "
                  "changing a text. 'stamp' hashes the text with the settings, 'sha256' the file."],
        "settings": SETTINGS,
        "lines": lines,
    }
    vt.MANIFEST.write_text(json.dumps(manifest, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")
    print("make_voice: %d lines, %d recorded, %d removed" % (len(lines), len(todo), removed))
    return 0


if __name__ == "__main__":
    sys.exit(main())

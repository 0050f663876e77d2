"""Splits the assets folder for the browser: what the first scenes need (the consent, splash,
menu, map and the level scene's own parts) goes into the program's package, loaded before the
first frame; each level's own pictures, voice lines and replay go into a pack of their own,
fetched after the start (web/page/levels.js), the level's file last, so a level is there once
its file is.

    python3 tools/web/split_assets.py --first DIR --packs DIR [--assets DIR]

--first receives a copy of the first files (only changed files are written, and DIR.stamp
beside it is touched only when something changed: the program's link depends on it). --packs receives
level-NN.pack for each level and index.json (each level file, its pack and the levels whose
packs hold files it shares). Prints one line of figures.

Which file is whose: a file named by no level file, or named by any scene, template or
setting, or a voice line said anywhere but in a level (assets/voice/manifest.json's `where`),
is a first file. The others belong to the levels that name them; a file several levels name
goes in the pack of the lowest of them, and the others need that pack.

The fonts are cut down to the characters of Latin scripts and of every text in the assets
(cut_font.py: every layout feature and the hinting kept, so each glyph draws as from the whole
font, under a name of its own as the font licence asks); without fontTools (Debian's
python3-fonttools) they are packaged whole, with a warning.

A pack: a 4-byte little-endian length, that many bytes of JSON ([[path, size], ...], paths
under the assets folder), then the files' bytes in that order.
"""
import argparse
import gzip
import json
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
LEVEL_FILE = re.compile(r"^levels/level-(\d+)\.json$")
REPLAY_FILE = re.compile(r"^levels/replay/level-(\d+)\.txt$")
# `where` entries of a voice line that name a level: its texts, or an object in its slot.
VOICE_LEVEL = [re.compile(r"^levels\.json (\d+) "), re.compile(r"^scenes/gameplay\.json /Levels/Level(\d+)/")]


# Latin letters with their accents, punctuation, the euro and trade marks: any text a
# translation or a promotion catalogue may bring in a Latin script.
FONT_RANGES = "U+0020-007E,U+00A0-017F,U+2010-2027,U+2030-203A,U+20AC,U+2122"
CUT_FONT = str(Path(__file__).resolve().parent / "cut_font.py")
# This Python, or Debian's where another one (a user's own) runs this script.
PYTHONS = [sys.executable, "/usr/bin/python3"]
CUT_FAMILY = "Pocket Riddles Letters"


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for item in value:
            yield from strings(item)
    elif isinstance(value, dict):
        for item in value.values():
            yield from strings(item)


def owners(assets):
    """(every file, {file: set of level numbers}, level number -> its level file)."""
    files = sorted(p.relative_to(assets).as_posix() for p in assets.rglob("*") if p.is_file())
    present = set(files)
    first, users, level_files = set(), defaultdict(set), {}
    for rel in files:
        level = LEVEL_FILE.match(rel) or REPLAY_FILE.match(rel)
        if level:
            users[rel].add(int(level.group(1)))
            if LEVEL_FILE.match(rel):
                level_files[int(level.group(1))] = rel
        if not rel.endswith(".json") or rel == "voice/manifest.json":
            continue
        named = {s for s in strings(json.loads((assets / rel).read_text())) if s in present}
        if LEVEL_FILE.match(rel):
            for s in named:
                users[s].add(int(LEVEL_FILE.match(rel).group(1)))
        else:
            first |= named
    manifest = assets / "voice" / "manifest.json"
    if manifest.exists():
        for line in json.loads(manifest.read_text()).get("lines", []):
            for where in line.get("where", []):
                found = next((m for m in (r.match(where) for r in VOICE_LEVEL) if m), None)
                if found:
                    users[line["file"]].add(int(found.group(1)))
                else:
                    first.add(line["file"])
    for rel in first:
        if not LEVEL_FILE.match(rel):  # named by the level scene's slots, yet each in its own pack
            users.pop(rel, None)
    # A level number without a level file (a stale voice line) cannot hold a file.
    for rel in list(users):
        users[rel] &= set(level_files)
        if not users[rel]:
            del users[rel]
    return files, users, level_files


def text_characters(assets):
    """Every character beyond ASCII in the assets' texts (scenes, levels, words, catalogues)."""
    found = set()
    for p in assets.rglob("*"):
        if p.suffix in (".json", ".plist", ".txt") and p.is_file():
            found |= {c for c in p.read_text(errors="ignore") if ord(c) > 126}
    return found


def subset_font(font, characters):
    """The font cut down to FONT_RANGES and `characters`; None without a subsetter."""
    unicodes = FONT_RANGES + "".join(f",U+{ord(c):04X}" for c in sorted(characters))
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / font.name
        for python in PYTHONS:
            try:
                done = subprocess.run([python, CUT_FONT, str(font), str(out), unicodes, CUT_FAMILY],
                                      capture_output=True)
            except OSError:
                continue
            if done.returncode == 0 and out.exists():
                return out.read_bytes()
    return None


def write_if_changed(path, data):
    if path.exists() and path.read_bytes() == data:
        return False
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    return True


def pack_bytes(assets, rels):
    entries = [[rel, (assets / rel).stat().st_size] for rel in rels]
    head = json.dumps(entries, separators=(",", ":")).encode()
    return struct.pack("<I", len(head)) + head + b"".join((assets / rel).read_bytes() for rel in rels)


def split(assets, first_dir, packs_dir):
    files, users, level_files = owners(assets)
    holder = {rel: min(levels) for rel, levels in users.items()}
    changed = False
    first = [rel for rel in files if rel not in holder]
    characters = text_characters(assets)
    for rel in first:
        data = (assets / rel).read_bytes()
        if rel.endswith(".ttf"):
            cut = subset_font(assets / rel, characters)
            if cut is None:
                print(f"assets: {rel} packaged whole (no fontTools to cut it down: "
                      "Debian's python3-fonttools)", file=sys.stderr)
            data = cut or data
        changed |= write_if_changed(first_dir / rel, data)
    keep = set(first)
    for old in [p for p in first_dir.rglob("*") if p.is_file()]:
        if old.relative_to(first_dir).as_posix() not in keep:
            old.unlink()
            changed = True
    stamp = first_dir.with_name(first_dir.name + ".stamp")
    if changed or not stamp.exists():
        stamp.write_text("the first files changed\n")

    shutil.rmtree(packs_dir, ignore_errors=True)
    packs_dir.mkdir(parents=True)
    index, pack_sizes = {}, {}
    for level, level_file in sorted(level_files.items()):
        own = sorted(rel for rel, h in holder.items() if h == level and rel != level_file)
        name = Path(level_file).stem + ".pack"
        data = pack_bytes(assets, own + [level_file])  # the level's file last: it marks the pack whole
        (packs_dir / name).write_bytes(data)
        pack_sizes[name] = len(gzip.compress(data, 6))
        needs = sorted({holder[rel] for rel, levels in users.items() if level in levels} - {level})
        index[level_file] = {"pack": "levels/" + name, "needs": [level_files[n] for n in needs]}
    (packs_dir / "index.json").write_text(json.dumps({"levels": index}, indent=1) + "\n")
    first_gz = sum(len(gzip.compress((first_dir / rel).read_bytes(), 6)) for rel in first)
    return len(first), first_gz, pack_sizes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", type=Path, default=ROOT / "assets")
    ap.add_argument("--first", type=Path, required=True)
    ap.add_argument("--packs", type=Path, required=True)
    a = ap.parse_args()
    count, first_gz, packs = split(a.assets, a.first, a.packs)
    biggest = max(packs.values(), default=0)
    print(f"assets: {count} first files ({first_gz / 1e6:.2f} MB gzipped one by one); "
          f"{len(packs)} level packs ({sum(packs.values()) / 1e6:.2f} MB gzipped, "
          f"the largest {biggest / 1e3:.0f} kB)", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

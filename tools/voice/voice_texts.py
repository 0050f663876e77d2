"""What the game speaks, and where each line's recording lives.

Shared by make_voice.py (writes the recordings) and check_voice.py (CI). The
rules here must match the game's voice scripts (src/level/voice_over.cpp):

- a spoken text is normalised as the player sees it: every '/' (the line
  break of levels.json) and every line break becomes one space, runs of
  blanks fold to one, the ends are trimmed;
- its recording is voice/<16 hex digits>.ogg, the FNV-1a 64-bit hash of the
  normalised text's UTF-8 bytes, so the game finds a clip from the text alone.

Spoken texts come from assets/text/levels.json (question, hint and explain of
every level, the labels of its answer buttons; the dialog words under "ui", if
any), from the dialog words of tools/scenes/levels_layout.json, and from every
scene file: the lines each SpeakOnShow component there would speak, its
options' words included. Standard library only.
"""

import hashlib
import json
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))  # tools/, for prtools
from prtools import jsonfile, levels, repo, scenes  # noqa: E402
from prtools.scenes import own_text, scene_objects  # noqa: E402

ROOT = repo.ROOT
ASSETS = repo.ASSETS
LEVELS = levels.TEXTS
LAYOUT = levels.LAYOUT
SCENES = ASSETS / "scenes"
VOICE_DIR = ASSETS / "voice"
MANIFEST = VOICE_DIR / "manifest.json"

LEVEL_FIELDS = ("question", "hint", "explain")


def normalise(text):
    return re.sub(r"\s+", " ", text.replace("/", " ")).strip()


def speakable(text):
    """Only texts with a letter are spoken: counters and prices are not."""
    return any(ch.isalpha() or ord(ch) > 127 for ch in text)


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def clip_path(text):
    """Asset path of the recording of a normalised text."""
    return "voice/%016x.ogg" % fnv1a64(text.encode("utf-8"))


def stamp(text, settings):
    """Changes whenever the text or any voice setting changes."""
    blob = json.dumps(settings, sort_keys=True) + "\n" + text
    return hashlib.sha256(blob.encode("utf-8")).hexdigest()[:16]


def _scene_lines(path, add):
    by_path = scene_objects(scenes.load_scene(path, ASSETS))

    def subtree(o):
        t = own_text(o)
        if speakable(t):
            yield t
        for ch in o.get("children", []):
            yield from subtree(ch)

    where = "scenes/" + path.name
    for p, o in by_path.items():
        for c in o.get("components", []):
            if c.get("type") != "SpeakOnShow":
                continue
            if c.get("say"):
                add(c["say"], where + " " + p)
            refs = c.get("texts") or []
            for r in refs:
                if r in by_path and speakable(own_text(by_path[r])):
                    add(own_text(by_path[r]), where + " " + r)
            if not refs:
                # Every text below the object may show: each face of a dialog counts.
                for t in subtree(o):
                    add(t, where + " " + p)
            said = c.get("optionWords") or []
            for i, r in enumerate(c.get("options") or []):
                if i < len(said) and said[i]:
                    add(said[i], where + " " + r)
                elif r in by_path:
                    first = next(subtree(by_path[r]), None)
                    if first:
                        add(first, where + " " + r)


def spoken_texts():
    """{normalised text: [where it comes from, ...]}, in a stable order."""
    found = {}

    def add(text, where):
        t = normalise(text)
        if speakable(t):
            found.setdefault(t, [])
            if where not in found[t]:
                found[t].append(where)

    texts = levels.texts(LEVELS)
    for level in texts.get("levels", []):
        for field in LEVEL_FIELDS:
            if level.get(field):
                add(level[field], "levels.json %s %s" % (level.get("id"), field))
        for answer in level.get("answers", []):
            if answer.get("label"):
                add(answer["label"], "levels.json %s answer" % level.get("id"))
    words = {}
    if LAYOUT.exists():
        words.update(levels.layout(LAYOUT).get("ui_text", {}))
    words.update(texts.get("ui", {}))
    for key, text in sorted(words.items()):
        add(text, "ui " + key)
    for scene in sorted(SCENES.glob("*.json")):
        _scene_lines(scene, add)
    return dict(sorted(found.items()))


def load_manifest():
    if not MANIFEST.exists():
        return {"settings": {}, "lines": []}
    return jsonfile.read(MANIFEST)


def file_sha(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()[:16]

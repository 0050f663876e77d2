#!/usr/bin/env python3
"""Cases of the voice checks on a small tree of their own (ctest: voice_tools):
a stale, missing or left-over recording is caught, and the word comparison
normalises what it promises to."""

import json
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_voice as cv  # noqa: E402
import voice_texts as vt  # noqa: E402
from make_voice import SETTINGS  # noqa: E402


class Tree:
    """A game tree with one level and one scene dialog, recorded as the tools would."""

    def __init__(self, root):
        self.root = root
        for name in ("LEVELS", "LAYOUT", "SCENES", "VOICE_DIR", "MANIFEST", "ASSETS", "ROOT"):
            setattr(self, "saved_" + name, getattr(vt, name))
        vt.ROOT, vt.ASSETS = root, root / "assets"
        vt.LEVELS = vt.ASSETS / "text" / "levels.json"
        vt.LAYOUT = root / "layout.json"
        vt.SCENES = vt.ASSETS / "scenes"
        vt.VOICE_DIR = vt.ASSETS / "voice"
        vt.MANIFEST = vt.VOICE_DIR / "manifest.json"
        for d in (vt.LEVELS.parent, vt.SCENES, vt.VOICE_DIR):
            d.mkdir(parents=True)
        self.levels([{"id": 1, "question": "Where is/the cat?", "hint": "Look up!", "explain": "Cats climb."}])
        vt.SCENES.joinpath("menu.json").write_text(json.dumps({"name": "m", "objects": [
            {"name": "Quit", "components": [{"type": "SpeakOnShow"}], "children": [
                {"name": "Title", "components": [{"type": "Text", "text": "Leave?"}]},
                {"name": "Price", "components": [{"type": "Text", "text": "100"}]}]}]}))

    def levels(self, levels):
        vt.LEVELS.write_text(json.dumps({"levels": levels}))

    def record_all(self):
        lines = []
        for text in vt.spoken_texts():
            f = vt.ASSETS / vt.clip_path(text)
            f.write_bytes(text.encode())  # stands in for the recording
            lines.append({"text": text, "file": vt.clip_path(text), "stamp": vt.stamp(text, SETTINGS),
                          "sha256": vt.file_sha(f)})
        vt.MANIFEST.write_text(json.dumps({"settings": SETTINGS, "lines": lines}))

    def errors(self):
        return cv.check_current(vt.spoken_texts(), vt.load_manifest())

    def restore(self):
        for name in ("LEVELS", "LAYOUT", "SCENES", "VOICE_DIR", "MANIFEST", "ASSETS", "ROOT"):
            setattr(vt, name, getattr(self, "saved_" + name))


class CurrentRecordings(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.tree = Tree(Path(self.tmp.name))
        self.tree.record_all()

    def tearDown(self):
        self.tree.restore()
        self.tmp.cleanup()

    def test_what_is_spoken(self):
        self.assertEqual(sorted(vt.spoken_texts()), ["Cats climb.", "Leave?", "Look up!", "Where is the cat?"])
        self.assertEqual(self.tree.errors(), [])

    def test_a_changed_text_or_setting_or_file_is_caught(self):
        cases = {
            "text": lambda: self.tree.levels([{"id": 1, "question": "Where is the dog?", "hint": "Look up!",
                                               "explain": "Cats climb."}]),
            "file": lambda: (vt.ASSETS / vt.clip_path("Look up!")).write_bytes(b"other take"),
            "settings": lambda: vt.MANIFEST.write_text(vt.MANIFEST.read_text().replace('"version": 1',
                                                                                       '"version": 0')),
            "leftover": lambda: (vt.VOICE_DIR / "0000000000000000.ogg").write_bytes(b"x"),
            "speed": lambda: vt.MANIFEST.write_text(vt.MANIFEST.read_text().replace(
                '"text": "Leave?"', '"text": "Leave?", "speed": 3')),
        }
        expected = {"text": "no recording of 'Where is the dog?'", "file": "differs from the file",
                    "settings": "other voice settings", "leftover": "in no manifest line",
                    "speed": "speed 3 is no voice setting"}
        for name, change in cases.items():
            with self.subTest(name):
                self.tree.record_all()
                change()
                found = " | ".join(self.tree.errors())
                self.assertIn(expected[name], found)
                for f in vt.VOICE_DIR.glob("0000000000000000.ogg"):
                    f.unlink()

    def test_a_text_spoken_nowhere_any_more_is_caught(self):
        self.tree.levels([{"id": 1, "question": "Where is the cat?", "hint": "Look up!"}])
        self.assertIn("manifest line 'Cats climb.' is spoken nowhere", " | ".join(self.tree.errors()))


class WordComparison(unittest.TestCase):
    def test_normalised_words(self):
        cases = [
            ("What has hands/but can not clap?", "what has hands but cannot clap"),
            ("There are 3 apples. You take 2.", "there are three apples you take two"),
            ("It says tick-tock!", "it says tick tock"),
            ("It's 15 coins", "its fifteen coins"),
            ("Open 100", "open one hundred"),
        ]
        for text, want in cases:
            self.assertEqual(" ".join(cv.words(text.replace("/", " "))), want)

    def test_edit_distance(self):
        self.assertEqual(cv.edit_distance("a b c".split(), "a x c d".split()), 2)
        self.assertEqual(cv.edit_distance([], "a b".split()), 2)


if __name__ == "__main__":
    unittest.main()

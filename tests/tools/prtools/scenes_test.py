#!/usr/bin/env python3
"""The generators' shared part (tools/prtools/scenes.py): --check fails on a stale, missing
or left-over file and writes nothing; a write brings every file in line; the file format
reads back as the same scene and stays within its width."""

import io
import json
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
from prtools import scenes  # noqa: E402


def quietly(fn, *args, **kw):
    with redirect_stdout(io.StringIO()), redirect_stderr(io.StringIO()):
        return fn(*args, **kw)


class Sync(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = Path(self.tmp.name)
        self.addCleanup(self.tmp.cleanup)

    def tree(self, files):
        for name, body in files.items():
            (self.root / name).write_text(body, encoding="utf-8")

    def contents(self):
        return {p.name: p.read_text(encoding="utf-8") for p in sorted(self.root.iterdir())}

    def test_check_and_write(self):
        want = {"a.json": "A\n", "b.json": "B\n"}
        cases = [  # (files before, what --check says)
            ({"a.json": "A\n", "b.json": "B\n"}, 0),
            ({"a.json": "A\n", "b.json": "old\n"}, 1),  # stale
            ({"a.json": "A\n"}, 1),  # missing
            ({"a.json": "A\n", "b.json": "B\n", "c.json": "C\n"}, 1),  # left over
        ]
        for before, checked in cases:
            with self.subTest(before=sorted(before.items())):
                for p in self.root.iterdir():
                    p.unlink()
                self.tree(before)
                outputs = {self.root / n: body for n, body in want.items()}
                owned = lambda: list(self.root.glob("*.json"))  # noqa: E731
                self.assertEqual(quietly(scenes.sync, "gen", outputs, owned(), check=True), checked)
                self.assertEqual(self.contents(), before, "--check wrote")
                self.assertEqual(quietly(scenes.sync, "gen", outputs, owned()), 0)
                self.assertEqual(self.contents(), want)
                self.assertEqual(quietly(scenes.sync, "gen", outputs, owned(), check=True), 0)

    def test_check_names_each_stale_file(self):
        self.tree({"a.json": "old\n", "c.json": "C\n"})
        out = io.StringIO()
        with redirect_stdout(out), redirect_stderr(io.StringIO()):
            scenes.sync("gen", {self.root / "a.json": "A\n"}, [self.root / "c.json"], check=True)
        self.assertIn("stale: %s" % (self.root / "a.json"), out.getvalue())
        self.assertIn("left over: %s" % (self.root / "c.json"), out.getvalue())


SCENE = {"name": "Map", "shape": "landscape", "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}], "children": [
        {"name": str(n), "position": [n * 135.5, -122], "size": [112, 112], "active": n == 1,
         "components": [{"type": "Text", "text": "Tap the biggest animal, the one far away (%d)" % n,
                         "font": "fonts/Andika-Bold.ttf", "color": "#8A4B00"},
                        {"type": "Button", "onClick": [{"target": "/Selection", "call": "Click"}]}],
         "children": []} for n in range(1, 4)]},
    {"name": "Empty", "components": [], "children": [{}], "words": "é — ünïcode"}]}


class Dump(unittest.TestCase):
    def test_reads_back_as_the_same_doc(self):
        for width in (None, 40, 80, 110, 1000):
            with self.subTest(width=width):
                text = scenes.dump(SCENE, width)
                self.assertEqual(json.loads(text), SCENE)
                self.assertEqual(scenes.dump(json.loads(text), width), text)  # stable
                self.assertTrue(text.endswith("}\n"))

    def test_lines_fit_the_width_unless_one_value_cannot_be_broken(self):
        for width in (40, 80, 110):
            with self.subTest(width=width):
                for line in scenes.dump(SCENE, width).splitlines():
                    if len(line) > width:
                        # Only a key with a value that has no items (a long text) is left too long.
                        self.assertRegex(line.strip(), r'^(\{ )?"\w+": "[^"]*"( \})?,?$')
                    self.assertLessEqual(len(line), max(width, 75), "the longest text here is under 75")

    def test_a_wide_width_keeps_small_objects_on_one_line(self):
        text = scenes.dump(SCENE, 110)
        self.assertIn('{"type": "Button", "onClick": [{"target": "/Selection", "call": "Click"}]}', text)
        self.assertLess(len(text.splitlines()), len(scenes.dump(SCENE).splitlines()) / 2)


class LoadScene(unittest.TestCase):
    def test_contents_become_the_objects_children(self):
        with tempfile.TemporaryDirectory() as tmp:
            assets = Path(tmp)
            (assets / "levels").mkdir()
            (assets / "levels" / "level-01.json").write_text(json.dumps({"name": "Level01", "objects": [
                {"name": "Level01", "children": [{"name": "Question"}]}]}))
            (assets / "scene.json").write_text(json.dumps({"name": "s", "objects": [
                {"name": "Levels", "children": [{"name": "Level01", "contents": "levels/level-01.json"}]}]}))
            paths = list(scenes.scene_objects(scenes.load_scene(assets / "scene.json", assets)))
        self.assertEqual(paths, ["/Levels", "/Levels/Level01", "/Levels/Level01/Question"])

    def test_own_text_prefers_the_typing_text(self):
        cases = [
            ([{"type": "Text", "text": "Hi"}], "Hi"),
            ([{"type": "Text", "text": "H"}, {"type": "TypeWriterEffect", "StringText": "Hello"}], "Hello"),
            ([{"type": "Image"}], ""),
        ]
        for comps, text in cases:
            with self.subTest(text=text):
                self.assertEqual(scenes.own_text({"name": "x", "components": comps}), text)


if __name__ == "__main__":
    unittest.main()

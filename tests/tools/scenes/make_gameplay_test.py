#!/usr/bin/env python3
"""The level scene's generator at other numbers of levels: one empty slot per
level in the scene, one file per level whose root and paths are its slot's,
and nothing of a level left in the scene."""
import json
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "tools" / "scenes"))
import make_gameplay  # noqa: E402


def shipped():
    layout = json.loads(make_gameplay.LAYOUT.read_text(encoding="utf-8"))
    texts = json.loads(make_gameplay.TEXTS.read_text(encoding="utf-8"))
    return layout, texts


def repeated(count):
    """The shipped levels repeated to `count` levels, numbered 1..count."""
    layout, texts = shipped()
    own, words = layout["levels"], {w["id"]: w for w in texts["levels"]}
    layout["levels"], texts["levels"] = [], []
    for n in range(1, count + 1):
        src = own[(n - 1) % len(own)]
        layout["levels"].append(dict(src, id=n))
        texts["levels"].append(dict(words[src["id"]], id=n))
    return layout, texts


class LevelFiles(unittest.TestCase):
    def check(self, count):
        doc, level_docs, replays = make_gameplay.scene(*repeated(count))
        levels = doc["objects"][0]
        self.assertEqual(levels["name"], "Levels")
        slots = levels["children"]
        self.assertEqual(len(slots), count)
        self.assertEqual(sorted(level_docs), list(range(1, count + 1)))
        self.assertEqual(sorted(replays), list(range(1, count + 1)))
        for n, slot in enumerate(slots, start=1):
            name = "Level%02d" % n
            self.assertEqual(slot, {"name": name, "active": False,
                                    "contents": "levels/level-%02d.json" % n})
            level = level_docs[n]
            self.assertEqual([o["name"] for o in level["objects"]], [name])
            root = level["objects"][0]
            self.assertNotIn("components", root)
            self.assertEqual(root["children"][0]["name"], "Question")
            self.assertEqual(root["children"][1]["name"], "Hint")
            # Every path of the level is its slot's or the container's.
            for path in set(json.dumps(level).split('"')):
                if path.startswith("/Levels/"):
                    self.assertTrue(path.startswith("/Levels/%s/" % name), path)
        scene_text = json.dumps(doc)
        self.assertNotIn("Question", scene_text, "a level's objects are in the scene")
        self.assertNotIn(level_docs[1]["objects"][0]["children"][0]["components"][1]["sentence"],
                         scene_text, "a level's win sentence is in the scene")

    def test_the_shipped_count(self):
        self.check(len(shipped()[0]["levels"]))

    def test_more_than_a_hundred_levels(self):
        self.check(130)


if __name__ == "__main__":
    unittest.main()

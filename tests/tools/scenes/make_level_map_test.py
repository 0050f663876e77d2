#!/usr/bin/env python3
"""The level map's generator at other numbers of levels: a button per level in level
order, each with its lock as child 0 and its stars; a page dot per page of 32, named in
the pager; each page's buttons on their page; and the frame's own objects kept."""

import copy
import math
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools" / "scenes"))
import make_level_map as lm  # noqa: E402
from prtools import jsonfile, scenes  # noqa: E402  (make_level_map put tools/ on the path)


def frame():
    return jsonfile.read(lm.FRAME)


class Buttons(unittest.TestCase):
    def test_at_other_counts(self):
        for count in (1, 32, 33, 128, 130):
            with self.subTest(count=count):
                doc = lm.scene(frame(), count)
                objects = scenes.scene_objects(doc)
                buttons = objects["/Canvas/Levels"]["children"]
                self.assertEqual([b["name"] for b in buttons], [str(n) for n in range(1, count + 1)])
                for n, b in enumerate(buttons, start=1):
                    self.assertEqual([c["name"] for c in b["children"]], ["Lock", "Stars"])
                    self.assertEqual(scenes.own_text(b["children"][0]["children"][0]), str(n))
                    unlocked = {"type": "PrefController", "IsUnlocked": True} in b["components"]
                    self.assertEqual(unlocked, n == 1, "only level 1 starts open")
                    page = (n - 1) // lm.PER_PAGE
                    self.assertLess(abs(b["position"][0] - page * lm.PAGE_WIDTH), 1100 / 2, n)
                pages = math.ceil(count / lm.PER_PAGE)
                dots = ["/Canvas/Pages/Dots/%s" % d["name"] for d in objects["/Canvas/Pages/Dots"]["children"]]
                self.assertEqual(len(dots), pages)
                pager = objects["/Canvas/Levels"]["components"][0]
                self.assertEqual((pager["type"], pager["dots"]), ("LevelPages", dots))
                for path in (pager["previousButton"], pager["nextButton"], "/Canvas/Pages/StarTotal/Count"):
                    self.assertIn(path, objects)

    def test_buttons_of_one_page_do_not_overlap(self):
        buttons = scenes.scene_objects(lm.scene(frame(), 32))["/Canvas/Levels"]["children"]
        places = [tuple(b["position"]) for b in buttons]
        self.assertEqual(len(set(places)), 32)
        for a in places:
            for b in places:
                if a != b:
                    self.assertTrue(abs(a[0] - b[0]) >= lm.BUTTON or abs(a[1] - b[1]) >= lm.BUTTON, (a, b))


class Frame(unittest.TestCase):
    def test_everything_but_the_filled_places_is_the_frame(self):
        f = frame()
        doc = lm.scene(f, 40)
        self.assertNotIn("about", doc)
        self.assertIn("make_level_map.py", doc["comment"])
        mine = scenes.scene_objects(doc)
        for path, o in scenes.scene_objects(f).items():
            if path not in ("/Canvas", "/Canvas/Levels", "/Canvas/Pages"):
                self.assertEqual(mine[path], o, path)
        self.assertEqual([c["name"] for c in mine["/Canvas"]["children"]],
                         [c["name"] for c in scenes.scene_objects(f)["/Canvas"]["children"]])

    def test_a_frame_without_its_places_is_refused(self):
        def without(name):
            f = frame()
            canvas = scenes.scene_objects(f)["/Canvas"]
            canvas["children"] = [c for c in canvas["children"] if c["name"] != name]
            return f

        def filled(name):
            f = frame()
            scenes.scene_objects(f)["/Canvas/" + name]["children"] = []
            return f

        def twice(name):
            f = frame()
            canvas = scenes.scene_objects(f)["/Canvas"]
            canvas["children"].append(copy.deepcopy(scenes.scene_objects(f)["/Canvas/" + name]))
            return f

        for make in (without, filled, twice):
            for name in lm.FILLED:
                with self.subTest(case=make.__name__, name=name):
                    with self.assertRaises(lm.FrameError):
                        lm.scene(make(name), 10)


if __name__ == "__main__":
    unittest.main()

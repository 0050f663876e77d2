#!/usr/bin/env python3
"""Cases of the level rules of the asset check (ctest: Tools.assets.check): each
broken rule is caught on its own, and a level that keeps them all passes."""

import copy
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools" / "assets"))
import check  # noqa: E402


def level(n, **changes):
    """A level that keeps every rule: a tap level with its family, idea and trap."""
    lv = {"id": n, "mechanisms": ["tap"], "question": "Tap the biggest animal!",
          "hint": "Far away things/look small!", "hint_animated": False,
          "explain": "The elephant is far away!", "answers": [],
          "family": "perspective", "idea": "idea %d" % n, "trap": "the huge ant"}
    lv.update(changes)
    return lv


def numbers(*values):
    return [{"label": str(v), "submit": v} for v in values]


def problems_of(levels):
    found = []
    check.check_levels(levels, found)
    # The shipped minimums (level count, uses of each mechanism, one animation) are
    # not what these cases are about.
    return [p for p in found if not p.startswith("levels.json:")]


class LevelRules(unittest.TestCase):
    def test_a_level_that_keeps_the_rules_passes(self):
        self.assertEqual(problems_of([level(1), level(2)]), [])

    def test_each_broken_rule_is_caught(self):
        cases = [
            ("no family", [level(1, family=None)], "family None"),
            ("an unknown family", [level(1, family="magic")], "family 'magic'"),
            ("no idea", [level(1, idea="  ")], "no idea"),
            ("no trap", [level(1, trap="")], "no trap"),
            ("the same family and idea twice",
             [level(1, idea="far away looks small"), level(2, idea="Far away  looks small")],
             "are level 1's too"),
            ("a line break in the question", [level(1, question="Tap the/biggest!")], "no '/'"),
            ("a question too long to wrap onto two lines", [level(1, question="word " * 14)],
             "longer than 64"),
            ("a word to read on the first page",
             [level(1, mechanisms=["text"], answer_field="clock",
                    answers=[{"label": "Clock", "submit": "CLOCK"}, {"label": "Bear", "submit": "BEAR"}])],
             "must be read"),
            ("a trap that is no wrong button",
             [level(1, mechanisms=["number"], answer_field="2", answers=numbers(1, 2), trap="3, too many")],
             "names none of the wrong buttons"),
            ("the right button as the trap",
             [level(1, mechanisms=["number"], answer_field="2", answers=numbers(1, 2), trap="2, as it is")],
             "names none of the wrong buttons"),
            ("counting past ten on the first page",
             [level(1, mechanisms=["number"], answer_field="12", answers=numbers(10, 12), trap="10")],
             "counts past 10"),
        ]
        for what, levels, expected in cases:
            with self.subTest(what):
                found = problems_of(levels)
                self.assertTrue(any(expected in p for p in found), found)

    def test_words_and_big_numbers_are_fine_after_the_first_page(self):
        n = check.NON_READER_LEVELS + 1
        levels = [level(i) for i in range(1, n)]
        levels.append(level(n, mechanisms=["text"], answer_field="clock",
                            answers=[{"label": "Clock", "submit": "CLOCK"},
                                     {"label": "Bear", "submit": "BEAR"}]))
        levels[-1]["trap"] = "Bear, it has paws"
        levels.append(level(n + 1, mechanisms=["number"], answer_field="14", answers=numbers(7, 14),
                            trap="7, one week"))
        self.assertEqual(problems_of(copy.deepcopy(levels)), [])


if __name__ == "__main__":
    unittest.main()

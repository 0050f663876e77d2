#!/usr/bin/env python3
"""Cases of the voice checks on a small tree of their own (ctest: Tools.voice.check_voice):
a stale, missing or left-over recording is caught, and the word comparison
normalises what it promises to."""

import json
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools" / "voice"))
import check_voice as cv  # noqa: E402
import make_voice as mv  # noqa: E402
import voice_texts as vt  # noqa: E402
from voice_settings import SETTINGS  # noqa: E402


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


class TreeCase(unittest.TestCase):
    """A recorded tree of its own for each test."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.tree = Tree(Path(self.tmp.name))
        self.tree.record_all()

    def tearDown(self):
        self.tree.restore()
        self.tmp.cleanup()


class CurrentRecordings(TreeCase):
    def test_what_is_spoken(self):
        self.assertEqual(sorted(vt.spoken_texts()), ["Cats climb.", "Leave?", "Look up!", "Where is the cat?"])
        self.assertEqual(self.tree.errors(), [])

    def test_a_changed_text_or_setting_or_file_is_caught(self):
        cases = {
            "text": lambda: self.tree.levels([{"id": 1, "question": "Where is the dog?", "hint": "Look up!",
                                               "explain": "Cats climb."}]),
            "file": lambda: (vt.ASSETS / vt.clip_path("Look up!")).write_bytes(b"other take"),
            "settings": lambda: vt.MANIFEST.write_text(vt.MANIFEST.read_text().replace(
                '"version": %d' % SETTINGS["version"], '"version": 0')),
            "leftover": lambda: (vt.VOICE_DIR / "0000000000000000.ogg").write_bytes(b"x"),
            "stamp": lambda: vt.MANIFEST.write_text(vt.MANIFEST.read_text().replace(
                vt.stamp("Leave?", SETTINGS), "0" * 16)),
        }
        expected = {"text": "no recording of 'Where is the dog?'", "file": "differs from the file",
                    "settings": "other voice settings", "leftover": "in no manifest line",
                    "stamp": "'Leave?': recording is stale"}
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


class RecordingOnlyWhatChanged(TreeCase):
    def test_a_second_run_records_nothing_and_a_changed_text_only_itself(self):
        old = {l["text"]: l for l in vt.load_manifest()["lines"]}
        for l in old.values():
            l["seconds"] = 1.0
        lines, todo = mv.plan(vt.spoken_texts(), old, again=False)
        self.assertEqual(todo, [])
        self.assertEqual(len(lines), 4)
        self.tree.levels([{"id": 1, "question": "Where is/the dog?", "hint": "Look up!", "explain": "Cats climb."}])
        _, todo = mv.plan(vt.spoken_texts(), old, again=False)
        self.assertEqual([e["text"] for e in todo], ["Where is the dog?"])
        _, todo = mv.plan(vt.spoken_texts(), old, again=True)
        self.assertEqual(len(todo), 4)

    def test_a_lost_or_changed_file_is_recorded_again(self):
        old = {l["text"]: dict(l, seconds=1.0) for l in vt.load_manifest()["lines"]}
        (vt.ASSETS / vt.clip_path("Look up!")).write_bytes(b"edited by hand")
        (vt.ASSETS / vt.clip_path("Leave?")).unlink()
        _, todo = mv.plan(vt.spoken_texts(), old, again=False)
        self.assertEqual(sorted(e["text"] for e in todo), ["Leave?", "Look up!"])

    def test_options_and_their_words_are_spoken_texts(self):
        vt.SCENES.joinpath("map.json").write_text(json.dumps({"name": "m", "objects": [
            {"name": "Buy", "components": [{"type": "SpeakOnShow", "texts": ["/Buy/Title"],
                                            "options": ["/Buy/Open", "/Buy/Close"], "optionWords": ["", "No"]}],
             "children": [{"name": "Title", "components": [{"type": "Text", "text": "Open it?"}]},
                          {"name": "Open", "children": [{"name": "Label",
                                                         "components": [{"type": "Text", "text": "Open"}]}]},
                          {"name": "Close"}]}]}))
        self.assertTrue({"Open it?", "Open", "No"} <= set(vt.spoken_texts()))


class PaceAndSound(unittest.TestCase):
    LOG = ("  Duration: 00:00:02.50, start: 0.000000, bitrate: 60 kb/s\n"
           "[silencedetect @ 0x1] silence_start: 0\n[silencedetect @ 0x1] silence_end: 0.25 | silence_duration: 0.25\n"
           "[silencedetect @ 0x1] silence_start: 1.1\n[silencedetect @ 0x1] silence_end: 1.2 | silence_duration: 0.1\n"
           "[silencedetect @ 0x1] silence_start: %s\n%s"
           "[Parsed_ebur128_0 @ 0x2] Summary:\n\n  Integrated loudness:\n"
           "    I:         -18.1 LUFS\n\n  True peak:\n    Peak:         %s dBFS\n")

    def sound(self, end_of_speech, closed, peak):
        tail = "[silencedetect @ 0x1] silence_end: 2.5 | silence_duration: 0.3\n" if closed else ""
        return cv.parse_sound(self.LOG % (end_of_speech, tail, peak))

    def test_the_speech_runs_from_the_first_sound_to_the_last(self):
        for closed in (False, True):  # ffmpeg closes the last silence at the end of the file, or not
            with self.subTest(closed=closed):
                s = self.sound(2.2, closed, -1.5)
                self.assertAlmostEqual(s.speech_from, 0.25)
                self.assertAlmostEqual(s.speech_to, 2.2)
                self.assertAlmostEqual(s.silence_after, 0.3)
                self.assertAlmostEqual(s.true_peak, -1.5)

    def test_rate_peak_and_tail_limits(self):
        line = {"file": "voice/x.ogg", "text": "one two three four five"}  # 5 words
        cases = [  # (end of speech, true peak, what fails)
            (2.2, -1.5, []),  # 5 words in 1.95 s: 154 a minute
            (2.4, -1.5, ["silence after"]),  # only 100 ms after the speech
            (2.2, -0.5, ["true peak"]),
        ]
        for end, peak, fails in cases:
            with self.subTest(end=end, peak=peak):
                wpm, rates, failures = cv.pace_and_sound([line, line], [self.sound(end, False, peak)] * 2)
                self.assertAlmostEqual(wpm, 60 * 5 / (end - 0.25))
                found = [f for f in failures if "words a minute" not in f]
                self.assertEqual(len(found), 2 * len(fails), failures)
                for f, want in zip(found, fails * 2):
                    self.assertIn(want, f)
        _, _, failures = cv.pace_and_sound([line], [self.sound(2.2, False, -1.5)])
        self.assertIn("154 words a minute over the speech (130 .. 150)", failures)
        _, _, failures = cv.pace_and_sound([line], [self.sound(2.4, True, -1.5)])
        self.assertFalse([f for f in failures if "words a minute" in f], "140 a minute passes")


class WordComparison(unittest.TestCase):
    def test_normalised_words(self):
        cases = [
            ("What has hands/but can not clap?", "what has hands but cannot clap"),
            ("There are 3 apples. You take 2.", "there are three apples you take two"),
            ("It says tick-tock!", "it says tick tock"),
            ("It's 15 coins", "its fifteen coins"),
            ("Open 100", "open one hundred"),
            ("You passed the 2nd, not the 1st or 3rd!", "you passed the second not the first or third"),
            ("the 4th, 12th, 20th and 21st", "the fourth twelfth twentieth and twenty first"),
            ("OK", "okay"),
            ("Turn on the TV", "turn on the tv"),
            ("turn on the t v", "turn on the tv"),  # letters said one by one, as heard
            ("I see a cat", "i see a cat"),  # "I" and "a" are words, not letters
        ]
        for text, want in cases:
            self.assertEqual(" ".join(cv.words(text.replace("/", " "))), want)

    def test_a_word_written_as_two_is_one(self):
        cases = [  # (reference, heard, compared)
            ("a ladybug has spots", "a lady bug has spots", "a ladybug has spots"),
            ("the snowman", "the snow man", "the snowman"),
            ("a lady and a bug", "a lady bug", "a lady bug"),  # both halves are words of the line
            ("look inside", "in side", "inside"),
            ("look", "look out", "look out"),
        ]
        for ref, heard, want in cases:
            with self.subTest(heard=heard):
                self.assertEqual(cv.joined_as(ref.split(), heard.split()), want.split())

    def test_edit_distance(self):
        self.assertEqual(cv.edit_distance("a b c".split(), "a x c d".split()), 2)
        self.assertEqual(cv.edit_distance([], "a b".split()), 2)


if __name__ == "__main__":
    unittest.main()

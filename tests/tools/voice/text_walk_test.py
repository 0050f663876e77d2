#!/usr/bin/env python3
"""Every text a child sees is spoken (ctest: Tools.voice.text_walk).

Walks every shipped scene (assets/scenes/*.json, the level scene with all its
levels included) and fails on a text with a letter that no SpeakOnShow would
say: one is said when it lies under a SpeakOnShow that reads everything it
shows, is one of the texts it names, or is (or lies under) one of its
options. Words painted on a picture (PAINTED) must be said by a speaking
button over that picture. Only what a child does not read is left out
(NOT_FOR_READING, each with its reason). Standard library only.
"""

import json
import sys
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[3] / "tools"
sys.path[:0] = [str(TOOLS), str(TOOLS / "voice")]
import voice_texts as vt  # noqa: E402
from prtools import scenes  # noqa: E402

# (scene file, path prefix): why a child never needs to hear it.
NOT_FOR_READING = {
    ("splash.json", "/CrossPromotion"): "promotion of other games (banner, rating prompt, ad tag)",
    ("more_games.json", "/Canvas"): "promotion of other games",
    ("consent.json", "/Canvas/Consent"): "addressed to the grown-ups, who read it",
    ("menu.json", "/Canvas/GrownUps"): "the grown-ups' corner, behind the gate: for the grown-ups, who read it",
    ("gameplay.json", "/HUD/Bar/Level"): "the label of the level number beside it",
    ("gameplay.json", "/HUD/Bar/LevelShadow"): "the shadow of that label",
}

# Pictures with a word painted on them, and that word.
PAINTED = {"sprites/bowl_mia.png": "MIA"}


def hidden_store(path):
    """The answer field of a level holds what the game compares; it is never shown."""
    return "/Answer/Field/" in path + "/"


def under(path, prefix):
    return path == prefix or path.startswith(prefix + "/")


def unspoken(name, doc, said=None):
    """Paths of the texts in one scene that nothing says, and painted words
    not said; the texts it counts as said are added to `said`."""
    objects = scenes.scene_objects(doc)
    covered_trees, covered = [], set()
    said_words = set()
    for p, o in objects.items():
        for c in o.get("components", []):
            if c.get("type") != "SpeakOnShow":
                continue
            if c.get("say"):
                said_words.add(c["say"])
            if c.get("texts"):
                covered.update(c["texts"])
            else:
                covered_trees.append(p)
            covered_trees.extend(c.get("options") or [])
    missing = []
    for p, o in objects.items():
        t = scenes.own_text(o)
        if not vt.speakable(t) or hidden_store(p):
            continue
        if any(under(p, pre) for (scene, pre) in NOT_FOR_READING if scene == name):
            continue
        if p not in covered and not any(under(p, tree) for tree in covered_trees):
            missing.append("%s %s %r" % (name, p, t))
        elif said is not None:
            said.add(vt.normalise(t))
    for p, o in objects.items():
        for c in o.get("components", []):
            sprite = c.get("sprite")
            path = sprite.get("path") if isinstance(sprite, dict) else sprite
            if path in PAINTED and PAINTED[path] not in said_words:
                missing.append("%s %s: the painted word %r is said nowhere" % (name, p, PAINTED[path]))
    return missing


class EveryTextIsSpoken(unittest.TestCase):
    def test_every_shipped_scene(self):
        missing = []
        for scene in sorted(vt.SCENES.glob("*.json")):
            missing += unspoken(scene.name, scenes.load_scene(scene))
        self.assertEqual(missing, [], "texts a child sees that are never spoken")

    def test_what_the_walk_counts_as_said_is_recorded(self):
        said = set()
        for scene in sorted(vt.SCENES.glob("*.json")):
            unspoken(scene.name, scenes.load_scene(scene), said)
        recorded = vt.spoken_texts()
        self.assertEqual(sorted(t for t in said if t not in recorded), [])
        for word in PAINTED.values():
            self.assertIn(word, recorded)

    def test_the_walk_catches_an_unspoken_text_and_word(self):
        doc = {"objects": [
            {"name": "Dialog", "components": [{"type": "SpeakOnShow", "texts": ["/Dialog/Title"],
                                               "options": ["/Dialog/Yes"]}], "children": [
                {"name": "Title", "components": [{"type": "Text", "text": "Leave?"}]},
                {"name": "Yes", "components": [{"type": "Text", "text": "Yes"}]},
                {"name": "No", "components": [{"type": "Text", "text": "No"}]},
                {"name": "Price", "components": [{"type": "Text", "text": "100"}]}]},
            {"name": "Bowl", "components": [{"type": "SpriteRenderer", "sprite": {"path": "sprites/bowl_mia.png"}}]},
        ]}
        self.assertEqual(unspoken("x.json", doc), ["x.json /Dialog/No 'No'",
                                                   "x.json /Bowl: the painted word 'MIA' is said nowhere"])


if __name__ == "__main__":
    unittest.main()

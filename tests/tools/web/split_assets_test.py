"""split_assets.py: which file goes first and which into a level's pack, the packs' layout,
and on the shipped assets that every file lands in one place a level can reach.

    python3 tools/web/split_assets_test.py
"""
import json
import os
import struct
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools" / "web"))
import split_assets  # noqa: E402


def unpack(data):
    head = struct.unpack("<I", data[:4])[0]
    entries, at, files = json.loads(data[4:4 + head]), 4 + head, []
    for path, size in entries:
        files.append((path, data[at:at + size]))
        at += size
    assert at == len(data), "bytes after the last file"
    return files


def where_is(first, packs):
    """{asset path: 'first' or the pack's level file} for a split's outputs."""
    place = {p.relative_to(first).as_posix(): "first" for p in first.rglob("*") if p.is_file()}
    index = json.loads((packs / "index.json").read_text())["levels"]
    for level_file, entry in index.items():
        for path, _ in unpack((packs.parent / entry["pack"]).read_bytes()):
            assert path not in place, f"{path} is in two places"
            place[path] = level_file
    return place, index


class SmallFolder(unittest.TestCase):
    FILES = {
        # The menu names a picture, and a level's file (as the level scene's slots do).
        "scenes/menu.json": {"picture": "ui/a.png", "contents": "levels/level-01.json"},
        "levels/level-01.json": {"objects": ["sprites/one.png", "sprites/shared.png", "ui/a.png"]},
        "levels/level-02.json": {"objects": ["sprites/shared.png", "sprites/two.png"]},
        "voice/manifest.json": {"lines": [
            {"file": "voice/q1.ogg", "where": ["levels.json 1 question"]},
            {"file": "voice/yes.ogg", "where": ["levels.json 2 answer", "scenes/menu.json /Canvas/Yes"]},
            {"file": "voice/a2.ogg", "where": ["scenes/gameplay.json /Levels/Level02/Answer/Buttons/A1"]},
            {"file": "voice/old.ogg", "where": ["levels.json 9 question"]}]},
    }
    BYTES = ["ui/a.png", "sprites/one.png", "sprites/shared.png", "sprites/two.png",
             "voice/q1.ogg", "voice/yes.ogg", "voice/a2.ogg", "voice/old.ogg",
             "levels/replay/level-02.txt", "sounds/click.ogg"]

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = Path(self.tmp.name)
        self.assets, self.first, self.packs = root / "assets", root / "out/first", root / "site/levels"
        for rel, value in self.FILES.items():
            (self.assets / rel).parent.mkdir(parents=True, exist_ok=True)
            (self.assets / rel).write_text(json.dumps(value))
        for rel in self.BYTES:
            (self.assets / rel).parent.mkdir(parents=True, exist_ok=True)
            (self.assets / rel).write_bytes(rel.encode() * 3)

    def tearDown(self):
        self.tmp.cleanup()

    def test_each_file_goes_where_the_first_scenes_or_its_levels_find_it(self):
        split_assets.split(self.assets, self.first, self.packs)
        place, index = where_is(self.first, self.packs)
        self.assertEqual(place, {
            "scenes/menu.json": "first", "ui/a.png": "first", "voice/yes.ogg": "first",
            "voice/manifest.json": "first", "sounds/click.ogg": "first",
            "voice/old.ogg": "first",  # said by no level that exists: kept where all find it
            "levels/level-01.json": "levels/level-01.json", "sprites/one.png": "levels/level-01.json",
            "sprites/shared.png": "levels/level-01.json", "voice/q1.ogg": "levels/level-01.json",
            "levels/level-02.json": "levels/level-02.json", "sprites/two.png": "levels/level-02.json",
            "voice/a2.ogg": "levels/level-02.json", "levels/replay/level-02.txt": "levels/level-02.json"})
        self.assertEqual(index["levels/level-02.json"]["needs"], ["levels/level-01.json"],
                         "level 2 needs the pack holding the picture it shares")
        self.assertEqual(index["levels/level-01.json"]["needs"], [])
        for level_file, entry in index.items():
            files = unpack((self.packs.parent / entry["pack"]).read_bytes())
            self.assertEqual(files[-1][0], level_file, "the level's file comes last")
            for path, data in files:
                self.assertEqual(data, (self.assets / path).read_bytes(), path)

    def test_the_stamp_changes_only_with_the_first_files(self):
        stamp = self.first.with_name("first.stamp")
        split_assets.split(self.assets, self.first, self.packs)
        os.utime(stamp, (1, 1))
        split_assets.split(self.assets, self.first, self.packs)
        self.assertEqual(stamp.stat().st_mtime, 1, "nothing changed")
        (self.assets / "sprites/two.png").write_bytes(b"a level's picture changed")
        split_assets.split(self.assets, self.first, self.packs)
        self.assertEqual(stamp.stat().st_mtime, 1, "a level's file is no first file")
        (self.assets / "sounds/click.ogg").unlink()
        split_assets.split(self.assets, self.first, self.packs)
        self.assertNotEqual(stamp.stat().st_mtime, 1)
        self.assertFalse((self.first / "sounds/click.ogg").exists(), "a file gone from the assets")


class ShippedAssets(unittest.TestCase):
    def test_every_file_is_in_one_place_and_each_level_reaches_what_it_names(self):
        assets = split_assets.ROOT / "assets"
        with tempfile.TemporaryDirectory() as tmp:
            first, packs = Path(tmp) / "first", Path(tmp) / "site/levels"
            split_assets.split(assets, first, packs)
            place, index = where_is(first, packs)
        shipped = {p.relative_to(assets).as_posix() for p in assets.rglob("*") if p.is_file()}
        self.assertEqual(set(place), shipped)
        for level_file, entry in index.items():
            reach = {"first", level_file, *entry["needs"]}
            named = {s for s in split_assets.strings(json.loads((assets / level_file).read_text()))
                     if s in shipped}
            self.assertEqual({n for n in named if place[n] not in reach}, set(), level_file)
        self.assertEqual({p for p, at in place.items() if at == "first" and p.startswith("levels/")},
                         set(), "no level's file or replay goes first")


if __name__ == "__main__":
    unittest.main()

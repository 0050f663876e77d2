#!/usr/bin/env python3
"""What tools/check_docs.py takes as a stale code name, on a small made-up tree."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import check_docs  # noqa: E402

FILES = {
    "src/platform/core/engine.hpp": "namespace engine { class Engine { void capture_screen(); }; }",
    "src/platform/scene/build_list.cpp": "int BuildList::index_of() { return 0; }",
    "src/platform/services/services.cpp": "void Services::open_url() {}",
    "tests/platform/core/objects_test.cpp": "TEST(Objects, Work) {}",
    "bench/prefs.cpp": "int main() {}",
    "assets/levels/level-07.json": '{"name": "Level07", "trapKind": 1}',
    "assets/sprites/ui/coin.png": "",
    ".gitignore": "node_modules/\n",
}

# (the code span, stale?)
CASES = [
    ("core/engine.hpp", False),
    ("src/platform/core/engine.hpp", False),
    ("platform/core/", False),
    ("tests/platform/core/*_test.cpp", False),
    ("assets/levels/level-NN.json", False),
    ("src/platform/<name>/", False),
    ("ui/coin", False),  # a sprite, named without its suffix
    ("core/gone.hpp", True),
    ("tests/platform/old_*_test.cpp", True),
    ("platform/gone/", True),
    ("engine.hpp", False),
    ("gone.hpp", True),
    ("tools/node_modules", False),  # made by npm, ignored by git
    ("engine::Engine", False),
    ("Services::open_url", False),
    ("Engine::capture_screen()", False),
    ("BuildList::index_of(name)", False),
    ("engine::add_driver_extension", True),
    ("OldList::index_of", True),
    ("old_list()", True),
    ("capture_screen", False),
    ("trapKind", False),  # a key of the data
    ("LevelNN", False),
    ("bench_prefs", False),  # the target named after bench/prefs.cpp
    ("objects_test", False),
    ("OldList", True),
    ("engine_objects_test", True),
    ("Engine", False),
    ("Level07", False),
    ("Level12", False),  # a number at the end stands for any
    ("Gone", True),
    # Not the tree's: left alone.
    ("~/.local/share/pocket-riddles/log.txt", False),
    ("<device>/in-use.lock", False),
    ("/Root/Child", False),
    ("https://example.org/a/b", False),
    ("text/javascript", False),
    ("--size WxH", False),
    ("level", False),
    ("moderate", False),
]


class StaleNames(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.root = pathlib.Path(tmp.name)
        for name, text in FILES.items():
            path = self.root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        subprocess.run(["git", "init", "-q", str(self.root)], check=True)
        subprocess.run(["git", "-C", str(self.root), "add", "."], check=True)

    def test_cases(self):
        tree = check_docs.Tree.of(self.root)
        for span, stale in CASES:
            with self.subTest(span=span):
                why = tree.problem(span)
                self.assertEqual(why is not None, stale, why)

    def test_a_doc_reports_its_line_and_skips_fenced_blocks(self):
        doc = self.root / "docs" / "a.md"
        doc.parent.mkdir()
        doc.write_text("Read `core/engine.hpp`.\n```\n`core/gone.hpp`\n```\n"
                       "Then `engine::add_driver_extension`.\n")
        errors = check_docs.check(self.root, [doc], check_docs.Tree.of(self.root))
        self.assertEqual(len(errors), 1, errors)
        self.assertTrue(errors[0].startswith("docs/a.md:5: "), errors)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The tools start the way the docs, the shell scripts and ctest start them
(`python3 tools/<folder>/<tool>.py`, from any folder): each finds its shared package and
its neighbours, and the browser checks find theirs and the local server."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Scripts with a command line, started with --help (which runs nothing else).
SCRIPTS = [
    "tools/check_includes.py",
    "tools/check_docs.py",
    "tools/scenes/make_gameplay.py",
    "tools/scenes/make_level_map.py",
    "tools/sound/loudness.py",
    "tools/voice/make_voice.py",
    "tools/voice/check_voice.py",
    "tools/web/lighthouse.py",
    "tools/web/serve.py",
]


def run(args, cwd):
    return subprocess.run([sys.executable, "-B"] + args, cwd=cwd, capture_output=True, text=True, timeout=60)


class EntryPoints(unittest.TestCase):
    def test_each_script_starts_from_another_folder(self):
        with tempfile.TemporaryDirectory() as elsewhere:
            for script in SCRIPTS:
                with self.subTest(script=script):
                    p = run([str(ROOT / script), "--help"], elsewhere)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    self.assertIn("usage:", p.stdout)

    def test_the_browser_checks_import_all_they_use(self):
        # Everything test_web.py imports at its start (every check group, the DevTools
        # client, the local server), without starting a browser.
        code = "import runpy; runpy.run_path(%r, run_name='imported')" % str(ROOT / "tests" / "web" / "test_web.py")
        with tempfile.TemporaryDirectory() as elsewhere:
            p = run(["-c", code], elsewhere)
        self.assertEqual(p.returncode, 0, p.stderr)


if __name__ == "__main__":
    unittest.main()

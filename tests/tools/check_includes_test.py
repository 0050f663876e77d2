#!/usr/bin/env python3
"""The folder rules of tools/check_includes.py, on a small made-up tree."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import check_includes  # noqa: E402

# (file under src/, include line, forbidden?)
CASES = [
    ("level/a.cpp", '#include "state/app_state.hpp"', False),
    ("level/a.cpp", '#include "navigation/next.hpp"', False),
    ("level/a.cpp", '#include "platform/api.hpp"', False),
    ("level/a.cpp", '#include "promotion/x.hpp"', True),
    ("state/a.cpp", '#include "level/x.hpp"', True),
    ("navigation/a.cpp", '#include "ads/x.hpp"', True),
    ("device/a.cpp", '#include "platform/sdl/desktop.hpp"', True),
    ("ads/a.cpp", '#include "platform/headless/driver.hpp"', True),
    ("ads/a.cpp", "#include <SDL.h>", True),
    ("promotion/a.cpp", "#include <curl/curl.h>", True),
    ("state/a.cpp", "#include <sqlite3.h>", True),
    ("platform/prefs/a.cpp", "#include <sqlite3.h>", False),
    ("platform/net/a.cpp", "#include <curl/curl.h>", False),
    ("platform/sdl/a.cpp", "#include <SDL2/SDL_ttf.h>", False),
    ("platform/core/a.cpp", '#include "platform/prefs/pref_store.hpp"', True),
    ("platform/core/a.cpp", '#include "platform/headless/driver.hpp"', True),
    ("platform/core/a.cpp", '#include "platform/headless/recording_audio.hpp"', True),
    ("platform/core/a.cpp", '#include "platform/core/b.hpp"', False),
    ("platform/core/a.cpp", '#include "b.hpp"', False),
    ("platform/headless/a.cpp", '#include "platform/sdl/desktop.hpp"', True),
    ("platform/sdl/a.cpp", '#include "platform/headless/driver.hpp"', True),
    ("platform/sdl/a.cpp", '#include "platform/backend/backend.hpp"', False),
    ("platform/services/a.cpp", '#include "level/x.hpp"', True),
    ("app/a.cpp", '#include "platform/sdl/desktop.hpp"', False),
]


class FolderRules(unittest.TestCase):
    def test_cases(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = pathlib.Path(tmp) / "src"
            for i, (name, line, forbidden) in enumerate(CASES):
                path = src / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(f"// case {i}\n{line}\n")
                problems = check_includes.check([path], src, whole_tree=False)
                with self.subTest(file=name, include=line):
                    self.assertEqual(bool(problems), forbidden, problems)

    def test_stale_temporary_edge_is_reported(self):
        saved = check_includes.TEMPORARY
        check_includes.TEMPORARY = {("platform/core", "platform/scene/assets.hpp")}
        self.addCleanup(setattr, check_includes, "TEMPORARY", saved)
        with tempfile.TemporaryDirectory() as tmp:
            src = pathlib.Path(tmp) / "src"
            (src / "state").mkdir(parents=True)
            path = src / "state" / "a.cpp"
            path.write_text('#include "platform/api.hpp"\n')
            problems = check_includes.check([path], src, whole_tree=True)
            self.assertTrue(any("remove it from TEMPORARY" in p for p in problems), problems)

    def test_shipped_tree_passes(self):
        self.assertEqual(check_includes.main_for_tests(), [])


if __name__ == "__main__":
    unittest.main()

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
    ("device/a.cpp", '#include "platform/desktop/desktop.hpp"', True),
    ("ads/a.cpp", '#include "platform/headless/driver.hpp"', True),
    ("ads/a.cpp", "#include <SDL.h>", True),
    ("promotion/a.cpp", "#include <curl/curl.h>", True),
    ("state/a.cpp", "#include <sqlite3.h>", True),
    ("platform/prefs/a.cpp", "#include <sqlite3.h>", False),
    ("platform/net/a.cpp", "#include <curl/curl.h>", False),
    ("platform/desktop/a.cpp", "#include <SDL2/SDL_ttf.h>", False),
    ("platform/core/a.cpp", '#include "platform/prefs/pref_store.hpp"', True),
    ("platform/core/a.cpp", '#include "platform/headless/driver.hpp"', True),
    ("platform/core/a.cpp", '#include "platform/headless/recording_audio.hpp"', True),
    ("platform/core/a.cpp", '#include "platform/core/b.hpp"', False),
    ("platform/core/a.cpp", '#include "b.hpp"', False),
    ("platform/headless/a.cpp", '#include "platform/desktop/desktop.hpp"', True),
    ("platform/desktop/a.cpp", '#include "platform/headless/driver.hpp"', True),
    ("platform/desktop/a.cpp", '#include "platform/backend/backend.hpp"', False),
    ("platform/services/a.cpp", '#include "level/x.hpp"', True),
    ("app/a.cpp", '#include "platform/desktop/desktop.hpp"', False),
    ("platform/web/a.cpp", '#include "platform/desktop/desktop.hpp"', False),
    ("platform/web/a.cpp", '#include "platform/headless/driver.hpp"', True),
    ("platform/web/a.cpp", '#include "app/boot.hpp"', True),
    # Game scripts include only the script face from the platform.
    ("level/a.cpp", '#include "platform/core/engine.hpp"', True),
    ("state/a.cpp", '#include "platform/core/registry.hpp"', True),
    ("device/a.cpp", '#include "platform/services/services.hpp"', True),
    ("promotion/a.cpp", '#include "platform/scene/scene_file.hpp"', True),
    ("device/a.cpp", '#include "platform/services/sandbox.hpp"', False),
    ("promotion/a.cpp", '#include "platform/net/download.hpp"', False),
    ("app/a.cpp", '#include "platform/core/engine.hpp"', False),
    ("platform/services/a.cpp", '#include "platform/core/engine.hpp"', False),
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

    def test_face_must_not_reach_the_json_library(self):
        # (files of the made-up tree, problem expected?)
        trees = [
            ({"platform/api.hpp": '#include "platform/core/world.hpp"\n',
              "platform/core/world.hpp": '#include "codec.hpp"\n#include <string>\n',
              "platform/core/codec.hpp": "#include <nlohmann/json.hpp>\n"}, True),
            ({"platform/api.hpp": '#include "platform/core/world.hpp"\n',
              "platform/core/world.hpp": '#include "platform/core/scene_value.hpp"\n',
              "platform/core/scene_value.hpp": "#include <string>\n",
              "platform/core/scene_value.cpp": "#include <nlohmann/json.hpp>\n"}, False),
        ]
        for files, expected in trees:
            with tempfile.TemporaryDirectory() as tmp:
                src = pathlib.Path(tmp) / "src"
                for name, text in files.items():
                    (src / name).parent.mkdir(parents=True, exist_ok=True)
                    (src / name).write_text(text)
                problems = check_includes.face_problems(src, face={"platform/api.hpp"})
                with self.subTest(files=sorted(files)):
                    self.assertEqual(bool(problems), expected, problems)
                    if expected:
                        self.assertIn("platform/core/world.hpp -> platform/core/codec.hpp",
                                      problems[0])

    def test_shipped_tree_passes(self):
        self.assertEqual(check_includes.main_for_tests(), [])


if __name__ == "__main__":
    unittest.main()

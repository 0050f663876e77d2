"""The headless driver's transcripts against the browser build: the same
script files ctest runs against the host program (tests/fixtures/.../*.script,
command lines with their expected answers on `=> ` lines) played line by line
through the page's prDriver on the same fixture scenes, started headless (the
game moves only by the script's frames), with the same answers expected."""
import base64
import json
import os

from webcheck import check, open_game

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
GAME_FIXTURES = os.path.join(ROOT, "tests", "fixtures", "core", "game")

# script, scene (as the host tests start them: tests/input/utility_test.cpp,
# tests/state/app_state_test.cpp), both in GAME_FIXTURES.
TRANSCRIPTS = [("pointer.script", "pointer.json"), ("state.script", "levels.json")]


def read_transcript(path):
    """[(line number, command, [expected answers])] in the file's order."""
    steps = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().splitlines(), 1):
            if line == "=>" or line.startswith("=> "):
                steps[-1][2].append(line[3:])
            elif line.strip() and not line.lstrip().startswith("#"):
                steps.append((number, line, []))
    return steps


def boot_headless(folder, scene):
    """A page script starting the game headless on the fixture folder, with a
    device folder of its own in memory (the transcripts expect a new phone)."""
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            files[f"/fixtures/{name}"] = base64.b64encode(f.read()).decode()
    boot = {"arguments": ["--headless", "--assets", "/fixtures", "--scene", f"/fixtures/{scene}",
                          "--device-root", "/fresh-device"],
            "files": files}
    return f"window.prBoot = {json.dumps(boot)};"


def mismatch(page, steps):
    """Where the page's answers part from the expected ones, or None."""
    for number, line, expected in steps:
        answer = page.evaluate("prDriver(%s)" % json.dumps(line))
        got = [a for a in answer.split("\n") if a] if answer else []
        if got != expected:
            return f"line {number} `{line}`: expected {expected}, got {got}"
    return None


def run(browser, url):
    for script, scene in TRANSCRIPTS:
        steps = read_transcript(os.path.join(GAME_FIXTURES, script))
        page, _ = open_game(browser, url, before_page=boot_headless(GAME_FIXTURES, scene))
        where = mismatch(page, steps)
        check(f"transcript {script} in the browser: the host's answers "
              f"({sum(len(s[2]) for s in steps)})", where is None, where or "")
        page.close()

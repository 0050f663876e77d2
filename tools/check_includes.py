#!/usr/bin/env python3
"""Fails when a source file includes across a forbidden edge of the folder graph.

The graph is the one docs/backends.md draws: each folder under src/ may
include itself and the folders listed for it below, nothing else. System
headers of the desktop and network libraries (SDL, curl, SQLite) are allowed
only in the folders that wrap them. Game scripts include from the platform
only its script face (SCRIPT_FACE, docs/scripts.md), and the face's own
include tree must not reach the JSON library. Run from anywhere:

    tools/check_includes.py            # checks src/
    tools/check_includes.py --graph    # prints the folder edges found

Exit status 0 when every include follows the rules, 1 otherwise (one line per
offending include: file:line: what and why).
"""
import argparse
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))  # tools/, for prtools
from prtools.repo import ROOT  # noqa: E402

SRC = ROOT / "src"

# Folder -> folders it may include (besides itself). Platform folders are
# named platform/<name>; "platform" alone is src/platform/api.hpp's level.
PLATFORM_SERVICES = ["platform/core", "platform/net", "platform/prefs", "platform/storage"]
ALLOWED = {
    "platform/core": [],
    "platform/image": ["platform/core", "platform/storage"],
    "platform/audio": ["platform/core"],
    "platform/prefs": ["platform/core"],
    "platform/net": ["platform/core"],
    "platform/storage": ["platform/core"],
    "platform/scene": ["platform/core", "platform/image", "platform/audio"],
    "platform/services": PLATFORM_SERVICES,
    "platform/backend": ["platform/core", "platform/audio", "platform/image"],
    "platform": ["platform/core", "platform/prefs", "platform/services"],
    # Backends: the interface and the platform below them, never each other.
    "platform/headless": [
        "platform/core", "platform/audio", "platform/image", "platform/scene",
        "platform/prefs", "platform/services", "platform/net", "platform/backend",
        "platform/storage",
    ],
    "platform/desktop": [
        "platform/core", "platform/audio", "platform/image", "platform/scene",
        "platform/prefs", "platform/services", "platform/net", "platform/backend",
        "platform/storage",
    ],
    # The browser backend runs the desktop one on emscripten's SDL port: the
    # one edge between backends, and only in this direction.
    "platform/web": [
        "platform/core", "platform/audio", "platform/image", "platform/scene",
        "platform/prefs", "platform/services", "platform/net", "platform/backend",
        "platform/storage", "platform/desktop",
    ],
}
# Game scripts: the platform's script face, and the game folders below.
GAME_PLATFORM = [
    "platform", "platform/core", "platform/prefs", "platform/services",
    "platform/image", "platform/net",
]
# The script face: what a game script may include from src/platform.
# platform/api.hpp is every script's include (objects, components, the world,
# time, input, sound, preferences, services, the describe() builders); the
# others declare one service each, for the few scripts that use it.
SCRIPT_FACE = {
    "platform/api.hpp",
    "platform/services/ads.hpp",
    "platform/services/gate.hpp",
    "platform/services/java.hpp",
    "platform/services/leaderboard.hpp",
    "platform/services/sandbox.hpp",
    "platform/net/download.hpp",
    "platform/image/decode.hpp",
}
# Libraries the face's include tree must never reach, followed through src/.
FACE_MUST_NOT_REACH = [(re.compile(r"^nlohmann/"), "the JSON library")]
GAME = {
    "state": [],
    "input": ["state"],
    "navigation": ["state"],
    "ads": ["state"],
    "level": ["state", "input", "navigation", "ads"],
    "promotion": ["state", "ads"],
    "device": ["state", "input"],
}
for folder, below in GAME.items():
    ALLOWED[folder] = GAME_PLATFORM + below
# Start-up code sees everything: it is what puts the layers together.
ALLOWED["app"] = None

# Includes that break the rules but are tolerated for now, as (from folder,
# included header). Empty: keep it so.
TEMPORARY: set = set()

# System headers that only the wrapping folders may include.
SYSTEM = [
    (re.compile(r"^SDL2?/|^SDL[_.]"), {"platform/desktop"}, "SDL"),
    (re.compile(r"^curl/"), {"platform/net"}, "curl"),
    (re.compile(r"^sqlite3\.h$"), {"platform/prefs"}, "SQLite"),
    (re.compile(r"^emscripten"), {"platform/web"}, "emscripten"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def folder_of(path: pathlib.Path, src_root: pathlib.Path) -> str:
    """The rule folder of a file: platform/<name>, platform, or a game/app folder."""
    parts = path.relative_to(src_root).parts
    if parts[0] == "platform":
        return "platform" if len(parts) == 2 else "platform/" + parts[1]
    return parts[0]


def target_folder(include: str) -> str | None:
    """The folder a quoted include names, or None for a file-local include."""
    parts = include.split("/")
    if len(parts) == 1:
        return None
    if parts[0] == "platform":
        return "platform" if len(parts) == 2 else "platform/" + parts[1]
    return parts[0]


def check(files, src_root=SRC, print_graph=False, whole_tree=True):
    """Problem lines for `files` (paths under src_root); [] when all is well."""
    problems = []
    edges = {}
    seen_temporary = set()
    for path in files:
        src = folder_of(path, src_root)
        allowed = ALLOWED.get(src, [])
        for no, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{path.relative_to(src_root.parent)}:{no}"
            if kind == "<":
                for pattern, owners, lib in SYSTEM:
                    if pattern.search(name) and src not in owners:
                        problems.append(f"{where}: {src}/ includes {lib} header <{name}>;"
                                        f" only {', '.join(sorted(owners))}/ may")
                continue
            dst = target_folder(name)
            if dst is None or dst == src:
                continue
            edges[(src, dst)] = edges.get((src, dst), 0) + 1
            seen_temporary.add((src, name))
            if (src, name) in TEMPORARY:
                continue
            if allowed is not None and dst not in allowed:
                problems.append(f"{where}: {src}/ must not include {dst}/ (\"{name}\")")
            elif src in GAME and dst.startswith("platform") and name not in SCRIPT_FACE:
                problems.append(f"{where}: {src}/ is a game folder and includes \"{name}\";"
                                " scripts include only the script face (SCRIPT_FACE)")
    if print_graph:
        for (a, b), n in sorted(edges.items()):
            note = "  (temporary)" if any(t[0] == a and t[1].startswith(b + "/")
                                          for t in TEMPORARY) else ""
            print(f"{a} -> {b}  [{n}]{note}")
    unused = sorted(TEMPORARY - seen_temporary) if whole_tree else []
    for a, b in unused:
        problems.append(f"tools/check_includes.py: {a}/ no longer includes {b};"
                        " remove it from TEMPORARY")
    return problems


def includes_of(path: pathlib.Path):
    """(kind, name) of every #include line of a file."""
    for line in path.read_text(errors="replace").splitlines():
        m = INCLUDE.match(line)
        if m:
            yield m.groups()


def face_problems(src_root=SRC, face=None):
    """Problem lines when a face header's include tree, followed through
    src_root, reaches a library of FACE_MUST_NOT_REACH."""
    problems = []
    for top in sorted(SCRIPT_FACE if face is None else face):
        seen, todo = set(), [(top, (top,))]
        while todo:
            name, chain = todo.pop()
            path = src_root / name
            if name in seen or not path.is_file():
                continue
            seen.add(name)
            for kind, inc in includes_of(path):
                if kind == "<":
                    for pattern, lib in FACE_MUST_NOT_REACH:
                        if pattern.search(inc):
                            problems.append(f"src/{top}: reaches {lib} <{inc}> through "
                                            + " -> ".join(chain))
                    continue
                if "/" not in inc:  # beside the including file
                    inc = str(pathlib.PurePosixPath(name).parent / inc)
                todo.append((inc, chain + (inc,)))
    return problems


def tree_files(src_root=SRC):
    return sorted(p for p in src_root.rglob("*") if p.suffix in (".cpp", ".hpp", ".h", ".cc"))


def main_for_tests():
    """The problems of the whole shipped tree."""
    return check(tree_files(), SRC) + face_problems(SRC)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--graph", action="store_true", help="print the folder edges found")
    ap.add_argument("files", nargs="*", type=pathlib.Path,
                    help="files to check (default: every source under src/)")
    args = ap.parse_args()
    files = [f.resolve() for f in args.files] or tree_files()
    problems = check(files, SRC, args.graph, whole_tree=not args.files)
    if not args.files:
        problems += face_problems(SRC)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check_includes: {len(problems)} forbidden include(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that the code names the docs quote still exist.

Every inline code span (`...`) of the tree's Markdown files (README.md, docs/,
tools/README.md) that names a file of the tree or a function must match
something in the tree:

- a path whose first folder is a folder of the tree ("core/engine.hpp",
  "tests/platform/core/*_test.cpp", "src/platform/<name>/") must be the end of
  a tracked path ("*" and "<...>" stand for one name); a bare file name with a
  source suffix ("engine_timed.cpp") must be a tracked file's name;
- a function or qualified name ("Services::open_url", "backend_module(...)",
  "engine::Engine") must have every part, as a word, in the code;
- a lone name that reads as code (a capital inside, "SceneObject", an
  underscore, "capture_screen", or a capital first, "Template") must be a word
  of the code or the data files (a number at its end stands for any),
  a file's stem, or a target named after its file ("bench_prefs": bench/prefs.cpp).

Paths of the player's machine ("~/.local/...", "<device>/log.txt"), object
paths ("/Root/Child"), addresses and command lines are not the tree's and are
left alone. Exit status 1 with one line per stale name.

    check_docs.py [ROOT]
"""
import argparse
import pathlib
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".py", ".sh", ".js", ".cmake")
CODE_SUFFIXES = SOURCE_SUFFIXES + (".html", ".css", ".txt", ".rsp")
SPAN = re.compile(r"(?<!`)`([^`\n]+)`(?!`)")
NAME = r"[A-Za-z_~][A-Za-z0-9_]*"
# engine::Engine, Services::open_url, backend_module(...), e.capture_screen()
CALLABLE = re.compile(rf"^{NAME}(?:(?:::|\.){NAME})*(?:\(.*\))?$")
# "text/javascript", "image/png": a media type, not a folder.
MEDIA_TYPE = re.compile(r"^(text|image|audio|video|application|font)/[\w+-]+$")
# A lone name that reads as code: camelCase / CamelCase, snake_case, or one
# capitalised word ("Template", "Services").
CODE_WORD = re.compile(r"^(?=\w*([a-z][A-Z]|[A-Za-z0-9]_[A-Za-z0-9]))[A-Za-z_]\w*$|^[A-Z][a-z0-9]+$")
DATA_SUFFIXES = (".json", ".script", ".plist", ".xml", ".desktop", ".conf", ".6")
# Names the docs quote from outside the tree.
OUTSIDE = {
    "LP_NUM_THREADS",  # Mesa's software GL: its thread count
    "kal_diphone",  # festival's default voice
    "cmu_us_slt_arctic_hts",  # festival's voice the recordings use
    "int_f0_target_mean",  # festival's pitch setting
    "make_unique_for_overwrite",  # the C++20 library
}
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def tracked(root: pathlib.Path) -> list[str]:
    out = subprocess.run(["git", "-C", str(root), "ls-files", "-z"], check=True,
                         capture_output=True, text=True).stdout
    return [p for p in out.split("\0") if p and (root / p).exists()]


def spans(text: str):
    """(line number, code span) of the inline code outside fenced blocks."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            for m in SPAN.finditer(line):
                yield number, m.group(1).strip()


class Tree:
    def __init__(self, root: pathlib.Path, files: list[str], code_words: set[str]):
        self.root = root
        self.files = files
        self.checked = {"path": 0, "name": 0}
        self.names = {pathlib.PurePosixPath(f).name for f in files}
        self.folders = set()
        self.paths = set(files)
        for f in files:
            parts = pathlib.PurePosixPath(f).parts
            for i in range(1, len(parts)):
                self.folders.add(parts[i - 1])
                self.paths.add("/".join(parts[:i]) + "/")
        self.words = code_words
        self.data = code_words
        self.stems = {pathlib.PurePosixPath(f).stem for f in files}

    @classmethod
    def of(cls, root: pathlib.Path) -> "Tree":
        files = tracked(root)
        words: set[str] = set()
        data: set[str] = set()
        for f in files:
            if f.endswith(CODE_SUFFIXES) or f.endswith(DATA_SUFFIXES):
                text = (root / f).read_text(encoding="utf-8", errors="replace")
                (words if f.endswith(CODE_SUFFIXES) else data).update(WORD.findall(text))
        tree = cls(root, files, words)
        tree.data = data | words
        return tree

    def has_path(self, path: str) -> bool:
        """Whether a tracked path ends with `path`: "*" is part of a name, "<...>" a
        whole one, "NN" a number, "…" anything; a name may drop its suffix."""
        pattern = ""
        for piece in re.split(r"(\*|<[^>/]*>|\bN+\b|…|\.\.\.)", path):
            if piece == "*":
                pattern += "[^/]*"
            elif piece.startswith("<"):
                pattern += "[^/]+"
            elif re.fullmatch(r"N+", piece):
                pattern += "[0-9]+"
            elif piece in ("…", "..."):
                pattern += ".*"
            else:
                pattern += re.escape(piece)
        tail = "" if path.endswith("/") else r"(\.\w+)?/?"
        rx = re.compile(r"(^|/)" + pattern + tail + "$")
        return any(rx.search(p) for p in self.paths)

    def has_word(self, word: str) -> bool:
        if word in self.data or word in self.stems or word in OUTSIDE:
            return True
        if re.search(r"N+", word):  # "LevelNN": a number
            rx = re.compile(re.sub(r"N+(?![a-z])", "[0-9]+", word) + "$")
            if any(rx.match(w) for w in self.data):
                return True
        numbered = re.fullmatch(r"([A-Za-z_]+)[0-9]+", word)  # "Stars128": the key Stars<N>
        if numbered:
            stem = numbered.group(1)
            if stem in self.data or any(re.fullmatch(stem + "[0-9]+", w) for w in self.data):
                return True
        prefix, _, rest = word.partition("_")  # bench_prefs: bench/prefs.cpp
        return any(p.startswith(prefix + "/" + rest + ".") for p in self.paths)

    def ignored(self, path: str) -> bool:
        """Whether git ignores `path` (a folder a build or npm makes)."""
        # As a folder's: "node_modules/" in .gitignore matches folders only.
        return subprocess.run(["git", "-C", str(self.root), "check-ignore", "-q", "--no-index",
                               path.rstrip("/") + "/"]).returncode == 0

    def problem(self, span: str) -> str | None:
        """Why `span` names nothing in the tree, or None (fine or not a code name)."""
        token = span.split()[0] if " " in span else span
        if " " in span and not CALLABLE.match(span):
            return None  # a command line or a phrase
        if "/" in token:
            if re.match(r"^(/|~|\$|\.\.?/)|://|^[a-z]+:", token):
                return None
            first = token.split("/")[0]
            if first not in self.folders or MEDIA_TYPE.match(token):
                return None  # not a folder of the tree: a path on the player's machine
            self.checked["path"] += 1
            if self.has_path(token) or self.ignored(token):
                return None
            return f"no such path in the tree: {token}"
        if token.endswith(SOURCE_SUFFIXES) and re.fullmatch(r"\w[\w.*-]*", token):
            self.checked["path"] += 1
            if "*" in token:
                return None if self.has_path(token) else f"no file matches {token}"
            return None if token in self.names else f"no such file in the tree: {token}"
        if CODE_WORD.match(span):
            self.checked["name"] += 1
            return None if self.has_word(span) else f"{span} is in neither the code nor the data"
        if CALLABLE.match(span) and ("::" in span or "(" in span):
            self.checked["name"] += 1
            head = span.split("(")[0]
            missing = [p for p in re.split(r"::|\.", head) if p.lstrip("~") not in self.words]
            if missing:
                return f"{head}: {', '.join(missing)} not in the code"
        return None


def check(root: pathlib.Path, docs: list[pathlib.Path], tree: Tree) -> list[str]:
    errors = []
    for doc in docs:
        for number, span in spans(doc.read_text(encoding="utf-8")):
            why = tree.problem(span)
            if why:
                errors.append(f"{doc.relative_to(root)}:{number}: {why}")
    return errors


def main() -> int:
    parser = argparse.ArgumentParser(
        description="Fails when a Markdown file of the tree quotes a path or code name the "
        "tree no longer has.")
    parser.add_argument("root", nargs="?", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parents[1],
                        help="the repository to check (default: the one this script is in)")
    root = parser.parse_args().root.resolve()
    tree = Tree.of(root)
    docs = [root / f for f in tree.files if f.endswith(".md") and not f.startswith("assets/")]
    errors = check(root, docs, tree)
    for e in errors:
        print(e)
    print(f"{len(docs)} docs: {tree.checked['path']} paths and {tree.checked['name']} code names "
          f"checked, {len(errors)} stale")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

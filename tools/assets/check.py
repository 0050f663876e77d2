#!/usr/bin/env python3
"""Checks the level texts, the level design doc and CREDITS against the generated assets.

Usage: check.py [REPO_ROOT]   (the repository this script is in, when none is given)

Fails (exit 1, one line per problem) when a level's text breaks the rules the game and its
translators rely on, when docs/levels.md names a picture that was not generated, when CREDITS
misses an emoji that a picture uses, or when the assets outgrow their budget.
"""

from __future__ import annotations

import json
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))  # tools/, for prtools
from prtools import repo  # noqa: E402

MAX_LINE = 28
MAX_LINES = 3  # what the question panel and the hint panel hold
MIN_LEVELS = 30
MIN_MECHANISM_USES = 6  # every mechanism of the level scene is met at least this often
MAX_QUESTION = 64  # characters: the question wraps in its panel, two lines at most
# The kinds of trick a level plays (docs/levels.md, "Catalogue").
FAMILIES = {"perspective", "counting", "hidden", "word", "physics", "time", "reflection", "nature",
            "size", "shape", "colour", "logic", "light", "science"}
# The first map page is for children who cannot read yet: its answers are pictures,
# pieces or numbers up to this one, never words.
NON_READER_LEVELS = 32
NON_READER_MAX_NUMBER = 10
MECHANISMS = {"tap", "number", "text", "drag", "wipe", "drop", "drip", "scroll", "flip"}
BUDGET_BYTES = 5 * 1024 * 1024
ANSWER_MECHANISMS = {"number", "text"}


def check_levels(levels: list[dict], problems: list[str]) -> None:
    ids = [lv.get("id") for lv in levels]
    if ids != list(range(1, len(levels) + 1)):
        problems.append(f"levels.json: ids must run 1..N in order, got {ids}")
    if len(levels) < MIN_LEVELS:
        problems.append(f"levels.json: {len(levels)} levels, at least {MIN_LEVELS} wanted")
    uses = {m: 0 for m in MECHANISMS}
    anim = 0
    seen: dict[tuple[str, str], int] = {}
    for lv in levels:
        where = f"level {lv.get('id')}"
        mechs = lv.get("mechanisms", [])
        for m in mechs:
            if m not in MECHANISMS:
                problems.append(f"{where}: unknown mechanism {m!r}")
            else:
                uses[m] += 1
        if not lv.get("explain"):
            problems.append(f"{where}: no explain (the win dialog's why-it-was-right sentence)")
        if len(lv.get("explain", "").split("/")) > 2:
            problems.append(f"{where}: explain has more than 2 lines")
        check_catalogue(lv, where, seen, problems)
        if "/" in lv.get("question", ""):
            problems.append(f"{where}: the question wraps by itself, no '/' in it")
        if len(lv.get("question", "")) > MAX_QUESTION:
            problems.append(f"{where}: question longer than {MAX_QUESTION} characters")
        for key in ("hint",):
            if len(lv.get(key, "").split("/")) > MAX_LINES:
                problems.append(f"{where}: {key} has more than {MAX_LINES} lines")
            for line in lv.get(key, "").split("/"):
                if len(line) > MAX_LINE:
                    problems.append(f"{where}: {key} line longer than {MAX_LINE}: {line!r}")
        if not lv.get("question"):
            problems.append(f"{where}: no question")
        animated = lv.get("hint_animated")
        if animated is True:
            if lv.get("hint") or not lv.get("hint_animation"):
                problems.append(f"{where}: an animated hint has no text and a hint_animation")
        elif animated is False:
            if not lv.get("hint") or "hint_animation" in lv:
                problems.append(f"{where}: a text hint needs its text and no hint_animation")
        else:
            problems.append(f"{where}: hint_animated must be true or false")
        answers = lv.get("answers", [])
        if isinstance(lv.get("id"), int) and lv["id"] <= NON_READER_LEVELS:
            check_non_reader(lv, where, problems)
        kinds = ANSWER_MECHANISMS.intersection(mechs)
        if len(kinds) > 1:
            problems.append(f"{where}: both number and text answers")
        if not kinds:
            if answers or "answer_field" in lv:
                problems.append(f"{where}: answers or answer_field without an answer mechanism")
            continue
        field = lv.get("answer_field")
        if not isinstance(field, str) or not field:
            problems.append(f"{where}: answer_field missing")
            continue
        if "number" in kinds:
            if not re.fullmatch(r"-?\d+", field):
                problems.append(f"{where}: numeric answer_field {field!r} is not a number")
                continue
            right = [a for a in answers if a.get("submit") == int(field)]
            if any(not isinstance(a.get("submit"), int) for a in answers):
                problems.append(f"{where}: numeric answers must submit integers")
        else:
            right = [a for a in answers if a.get("submit") == field.upper()]
            for a in answers:
                s = a.get("submit")
                if not isinstance(s, str) or s != s.upper():
                    problems.append(f"{where}: text answer {s!r} must be upper case")
                if a.get("plays_anim"):
                    anim += 1
        if len(right) != 1:
            problems.append(f"{where}: {len(right)} answers match answer_field, exactly 1 wanted")
        for a in answers:
            if "label" not in a and "picture" not in a:
                problems.append(f"{where}: an answer has neither label nor picture")
        labels = [a.get("label") for a in answers if "label" in a]
        if len(set(labels)) != len(labels):
            problems.append(f"{where}: two answers share a label")
        check_trap_button(lv, answers, right, where, problems)
    for m, n in sorted(uses.items()):
        if n < MIN_MECHANISM_USES:
            problems.append(f"levels.json: mechanism {m!r} used by {n} level(s), "
                            f"{MIN_MECHANISM_USES} wanted")
    if anim < 1:
        problems.append("levels.json: no answer button plays an animation")


def check_catalogue(lv: dict, where: str, seen: dict, problems: list[str]) -> None:
    """Each level names its trick family, its idea and its trap; no two levels play
    the same idea in the same family."""
    family, idea = lv.get("family"), lv.get("idea")
    if family not in FAMILIES:
        problems.append(f"{where}: family {family!r} is none of {sorted(FAMILIES)}")
    if not isinstance(idea, str) or not idea.strip():
        problems.append(f"{where}: no idea (what the trick is, in a few words)")
        return
    if not isinstance(lv.get("trap"), str) or not lv["trap"].strip():
        problems.append(f"{where}: no trap (the wrong answer the picture or words invite)")
    if not lv.get("mechanisms"):
        problems.append(f"{where}: no mechanisms")
    pair = (family, " ".join(idea.lower().split()))
    if pair in seen:
        problems.append(f"{where}: family {family!r} and idea {idea!r} are level {seen[pair]}'s too")
    else:
        seen[pair] = lv.get("id")


def check_trap_button(lv: dict, answers: list[dict], right: list[dict], where: str,
                      problems: list[str]) -> None:
    """With answer buttons, the trap is one of them: its text starts with a wrong button's label
    ("3, one per rabbit"; "Dan, Sam or Bob, ...")."""
    wrong = [a["label"] for a in answers if "label" in a and a not in right]
    trap = lv.get("trap")
    if wrong and isinstance(trap, str) and not any(
            re.match(re.escape(w) + r"\b", trap) for w in wrong):
        problems.append(f"{where}: trap {trap!r} names none of the wrong buttons {wrong}")


def check_non_reader(lv: dict, where: str, problems: list[str]) -> None:
    for a in lv.get("answers", []):
        label = a.get("label")
        if label is None:
            continue
        if not re.fullmatch(r"\d+", label):
            problems.append(f"{where}: answer {label!r} must be read; "
                            f"levels 1..{NON_READER_LEVELS} answer with pictures or numbers")
        elif int(label) > NON_READER_MAX_NUMBER:
            problems.append(f"{where}: answer {label} counts past {NON_READER_MAX_NUMBER} "
                            f"in levels 1..{NON_READER_LEVELS}")


def check_doc(doc: str, levels: list[dict], assets: Path, problems: list[str]) -> None:
    headings = re.findall(r"^### Level (\d+)\b", doc, re.M)
    if [int(h) for h in headings] != [lv["id"] for lv in levels]:
        problems.append(f"docs/levels.md: level sections {headings} do not match levels.json")
    named = set(re.findall(r"(?<![\w*])([a-z0-9][a-z0-9_]*\.png)\b", doc))
    for name in sorted(named):
        if not ((assets / "sprites" / name).is_file() or (assets / "ui" / name).is_file()):
            problems.append(f"docs/levels.md: {name} is not in assets/sprites or assets/ui")
    # World sprites exist for the levels only: one that no level names is dead weight.
    for path in sorted((assets / "sprites").glob("*.png")):
        if path.name not in named:
            problems.append(f"assets/sprites/{path.name} is used by no level in docs/levels.md")


def check_credits(credits: str, assets: Path, problems: list[str]) -> None:
    codes: set[str] = set()
    for folder in ("sprites", "ui"):
        sources = assets / folder / "SOURCES.txt"
        if not sources.is_file():
            problems.append(f"{sources} missing")
            continue
        for line in sources.read_text(encoding="utf-8").splitlines():
            if line.startswith("#") or "emoji" not in line:
                continue
            codes.update(re.findall(r"\b[0-9a-f]{2,5}(?:-[0-9a-f]{2,5})*\b",
                                    line.split("emoji", 1)[1]))
    for code in sorted(codes):
        if code not in credits:
            problems.append(f"CREDITS: emoji {code} is used but not listed")


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else repo.ROOT
    assets = root / "assets"
    problems: list[str] = []
    levels = json.loads((assets / "text" / "levels.json").read_text(encoding="utf-8"))["levels"]
    check_levels(levels, problems)
    check_doc((root / "docs" / "levels.md").read_text(encoding="utf-8"), levels, assets, problems)
    check_credits((root / "CREDITS").read_text(encoding="utf-8"), assets, problems)
    total = sum(p.stat().st_size for d in ("sprites", "ui", "fonts", "sounds", "text")
                for p in (assets / d).rglob("*") if p.is_file())
    if total > BUDGET_BYTES:
        problems.append(f"assets: {total} bytes, over the budget of {BUDGET_BYTES}")
    for p in problems:
        print(f"check: {p}", file=sys.stderr)
    if not problems:
        print(f"check: {len(levels)} levels, docs, credits and size ({total} bytes) ok",
              file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

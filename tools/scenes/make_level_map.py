#!/usr/bin/env python3
"""Writes the level map (assets/scenes/selection.json) from its frame and the level list.

Inputs: tools/scenes/selection_frame.json (the scene as written by hand, where /Canvas/Levels
and /Canvas/Pages stand as names only) and assets/text/levels.json (how many levels there are).
Output: the scene, with one button per level under /Canvas/Levels, in pages of PER_PAGE
(8 columns, 4 rows): a button is named by its level key, stands at sibling index key - 1 and
has its lock overlay as child 0 (which shows the level's number too, under a small padlock)
and its best stars in a child "Stars". Page p lies PAGE_WIDTH canvas units right of page
p - 1; the LevelPages script on /Canvas/Levels slides the strip. The arrows, the star total
and the page dots are /Canvas/Pages. The scene is committed, so the build needs no Python;
run this again after editing either input:

    python3 tools/scenes/make_level_map.py          # write the scene
    python3 tools/scenes/make_level_map.py --check  # fail if it is stale

Units: canvas units of the 1280x720 reference resolution, from the centre of the parent.
Standard library only.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))  # tools/, for prtools
from prtools import jsonfile, levels, repo  # noqa: E402
from prtools.scenes import dump, generator_args, num, sync  # noqa: E402

FRAME = repo.TOOLS / "scenes" / "selection_frame.json"
SCENE = repo.ASSETS / "scenes" / "selection.json"
TEXTS = levels.TEXTS
FILLED = ("Levels", "Pages")  # the objects under /Canvas that this writes

COLUMNS, ROWS = 8, 4
PER_PAGE = COLUMNS * ROWS
PAGE_WIDTH = 1800  # wider than the canvas on any screen shape, so one page shows at a time
STEP_X, STEP_Y = 135, 122
BUTTON = 112
STRIP_Y = -10  # the strip sits between the top bar and the page dots
FIRST_ROW_Y = 1.5 * STEP_Y
ARROW_X = 590
DOT_Y = -290  # above the bottom 50 px that belong to the banners
DOT_GAP = 40
STAR, STAR_Y = 30, -40  # a tile's stars: size and place under the level's number
TOTAL_X = 430  # the star total, right of the page dots

FONT = "fonts/Andika-Bold.ttf"
WIDTH = 110  # columns of the scene file: a value that fits stays on one line


class FrameError(Exception):
    pass


def image(sprite, **extra):
    return dict({"type": "Image", "sprite": sprite}, **extra)


def text(words, size, colour):
    return {"type": "Text", "text": words, "fontSize": size, "color": colour, "font": FONT}


def button_call(target, call):
    return {"type": "Button", "onClick": [{"target": target, "call": call}], "hitSize": [90, 90]}


def button(n):
    i = n - 1
    page, slot = divmod(i, PER_PAGE)
    row, col = divmod(slot, COLUMNS)
    x = page * PAGE_WIDTH + (col - (COLUMNS - 1) / 2) * STEP_X
    y = FIRST_ROW_Y - row * STEP_Y
    pref = {"type": "PrefController", "IsUnlocked": True} if n == 1 else {"type": "PrefController"}
    lock = {"name": "Lock", "size": [BUTTON, BUTTON], "components": [image("ui/level_locked.png")],
            "children": [{"name": "Number", "position": [0, -4], "size": [BUTTON, BUTTON],
                          "components": [text(str(n), 44, "#5B6770")]}]}
    return {"name": str(n), "position": [num(x), num(y)], "size": [BUTTON, BUTTON],
            "components": [image("ui/level_open.png"), text(str(n), 52, "#8A4B00"), pref,
                           button_call("/Selection", "SelectionController.Click")],
            "children": [lock, stars()]}


def stars():
    """The level's best stars under its number, shown once it is solved (PrefController)."""
    def star(k, x):
        lit = {"name": "Lit", "active": False, "size": [STAR, STAR], "components": [image("ui/star_on.png")]}
        return {"name": "S%d" % k, "position": [x, 0], "size": [STAR, STAR],
                "components": [image("ui/star_off.png")], "children": [lit]}

    return {"name": "Stars", "active": False, "position": [0, STAR_Y], "size": [3 * STAR, STAR],
            "children": [star(k + 1, (k - 1) * STAR) for k in range(3)]}


def star_total():
    """Every star won on the map, beside the page dots (SelectionController.StarTotal)."""
    return {"name": "StarTotal", "position": [TOTAL_X, DOT_Y], "size": [220, 52], "children": [
        {"name": "Star", "position": [-80, 0], "size": [46, 46], "components": [image("ui/star_on.png")]},
        {"name": "Count", "position": [24, 0], "size": [150, 50], "components": [text("0", 34, "#FFFFFF")]}]}


def arrow(name, x, colour, icon, method):
    return {"name": name, "position": [x, STRIP_Y], "size": [84, 88],
            "components": [image("ui/button_round_%s.png" % colour),
                           button_call("/Canvas/Levels", "LevelPages." + method)],
            "children": [{"name": "Icon", "position": [0, 3], "size": [46, 46],
                          "components": [image("ui/icon_%s.png" % icon)]}]}


def dot(p, pages):
    x = (p - (pages - 1) / 2) * DOT_GAP
    on = {"name": "On", "active": False, "size": [30, 30],
          "components": [image("ui/particle_dot.png", color="#FFB300")]}
    return {"name": "Dot%d" % (p + 1), "position": [num(x), 0], "size": [22, 22],
            "components": [image("ui/particle_dot.png", color="#FFFFFF88")], "children": [on]}


def filled(count):
    """{name: object} of the objects this writes under /Canvas, for `count` levels."""
    pages = (count + PER_PAGE - 1) // PER_PAGE
    pager = {"type": "LevelPages", "perPage": PER_PAGE, "pageWidth": PAGE_WIDTH,
             "previousButton": "/Canvas/Pages/Previous", "nextButton": "/Canvas/Pages/Next",
             "dots": ["/Canvas/Pages/Dots/Dot%d" % (p + 1) for p in range(pages)]}
    dots = {"name": "Dots", "position": [0, DOT_Y], "size": [pages * DOT_GAP, 30],
            "children": [dot(p, pages) for p in range(pages)]}
    return {
        "Levels": {"name": "Levels", "position": [0, STRIP_Y], "size": [1100, 520], "components": [pager],
                   "children": [button(n) for n in range(1, count + 1)]},
        "Pages": {"name": "Pages", "size": [1280, 720],
                  "children": [arrow("Previous", -ARROW_X, "blue", "back", "PreviousPage"),
                               arrow("Next", ARROW_X, "blue", "next", "NextPage"), star_total(), dots]},
    }


def scene(frame, count):
    """The level map: the frame with its named places filled for `count` levels."""
    doc = {k: v for k, v in frame.items() if k != "about"}
    canvas = next((o for o in doc.get("objects", []) if o.get("name") == "Canvas"), None)
    if canvas is None:
        raise FrameError("no /Canvas in the frame")
    objects = filled(count)
    children = list(canvas.get("children", []))
    for name in FILLED:
        at = [i for i, o in enumerate(children) if o.get("name") == name]
        if len(at) != 1 or set(children[at[0]]) != {"name"}:
            raise FrameError("the frame must hold /Canvas/%s once, as a name only" % name)
        children[at[0]] = objects[name]
    doc["objects"] = [dict(o, children=children) if o is canvas else o for o in doc["objects"]]
    doc["comment"] = ("Written by tools/scenes/make_level_map.py from tools/scenes/selection_frame.json and "
                      "assets/text/levels.json; edit those and run it again. " + doc.get("comment", "")).strip()
    return doc


def main():
    args = generator_args(__doc__.split("\n")[0])
    try:
        doc = scene(jsonfile.read(FRAME), levels.count(TEXTS))
    except (FrameError, KeyError, ValueError, OSError) as e:
        print("make_level_map: %s" % e, file=sys.stderr)
        return 2
    return sync("make_level_map", {SCENE: dump(doc, WIDTH)}, check=args.check)


if __name__ == "__main__":
    sys.exit(main())

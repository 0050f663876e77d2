#!/usr/bin/env python3
"""Writes the level buttons of the level map (assets/scenes/selection.json).

One button per level of assets/text/levels.json, in pages of PER_PAGE (8 columns, 4 rows):
a button is named by its level key, stands at sibling index key - 1 under /Canvas/Levels and
has its lock overlay as child 0 (which shows the level's number too, under a small padlock) and its best stars in a child "Stars". Page p lies PAGE_WIDTH canvas units right of page p - 1;
the LevelPages script on /Canvas/Levels slides the strip. The arrows and page dots live under
/Canvas/Pages. Only that part of the scene file is rewritten; the rest is kept as it is.

    python3 tools/scenes/make_level_map.py          # write the scene
    python3 tools/scenes/make_level_map.py --check  # fail if it is stale

Units: canvas units of the 1280x720 reference resolution, from the centre of the parent.
"""

import argparse
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCENE = ROOT / "assets" / "scenes" / "selection.json"
TEXTS = ROOT / "assets" / "text" / "levels.json"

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

START = '        { "name": "Levels"'
END = '        { "name": "Buy"'


def button(n):
    i = n - 1
    page, slot = divmod(i, PER_PAGE)
    row, col = divmod(slot, COLUMNS)
    x = page * PAGE_WIDTH + (col - (COLUMNS - 1) / 2) * STEP_X
    y = FIRST_ROW_Y - row * STEP_Y
    pref = '{"type": "PrefController", "IsUnlocked": true}' if n == 1 else '{"type": "PrefController"}'
    return f'''            {{ "name": "{n}", "position": [{x:g}, {y:g}], "size": [{BUTTON}, {BUTTON}],
              "components": [
                {{"type": "Image", "sprite": "ui/level_open.png"}},
                {{ "type": "Text", "text": "{n}", "fontSize": 52, "color": "#8A4B00",
                  "font": "fonts/Andika-Bold.ttf" }},
                {pref},
                {{"type": "Button", "onClick": [{{"target": "/Selection", "call": "SelectionController.Click"}}],
                  "hitSize": [90, 90]}}
              ],
              "children": [
                {{ "name": "Lock", "size": [{BUTTON}, {BUTTON}],
                  "components": [{{"type": "Image", "sprite": "ui/level_locked.png"}}],
                  "children": [
                    {{ "name": "Number", "position": [0, -4], "size": [{BUTTON}, {BUTTON}],
                      "components": [{{ "type": "Text", "text": "{n}", "fontSize": 44, "color": "#5B6770",
                        "font": "fonts/Andika-Bold.ttf" }}] }}
                  ] }},
{stars()}
              ] }}'''


def stars():
    """The level's best stars under its number, shown once it is solved (PrefController)."""
    star = lambda k, x: f'''                    {{ "name": "S{k}", "position": [{x}, 0], "size": [{STAR}, {STAR}],
                      "components": [{{"type": "Image", "sprite": "ui/star_off.png"}}],
                      "children": [{{ "name": "Lit", "active": false, "size": [{STAR}, {STAR}],
                                     "components": [{{"type": "Image", "sprite": "ui/star_on.png"}}] }}] }}'''
    row = ",\n".join(star(k + 1, (k - 1) * STAR) for k in range(3))
    return f'''                {{ "name": "Stars", "active": false, "position": [0, {STAR_Y}], "size": [{3 * STAR}, {STAR}],
                  "children": [
{row}
                  ] }}'''


def star_total():
    """Every star won on the map, beside the page dots (SelectionController.StarTotal)."""
    return f'''            {{ "name": "StarTotal", "position": [{TOTAL_X}, {DOT_Y}], "size": [220, 52],
              "children": [
                {{ "name": "Star", "position": [-80, 0], "size": [46, 46],
                  "components": [{{"type": "Image", "sprite": "ui/star_on.png"}}] }},
                {{ "name": "Count", "position": [24, 0], "size": [150, 50],
                  "components": [{{ "type": "Text", "text": "0", "fontSize": 34, "color": "#FFFFFF",
                                   "font": "fonts/Andika-Bold.ttf" }}] }}
              ] }}'''


def arrow(name, x, colour, icon, method):
    return f'''            {{ "name": "{name}", "position": [{x}, {STRIP_Y}], "size": [84, 88],
              "components": [
                {{"type": "Image", "sprite": "ui/button_round_{colour}.png"}},
                {{"type": "Button", "onClick": [{{"target": "/Canvas/Levels", "call": "LevelPages.{method}"}}],
                  "hitSize": [90, 90]}}
              ],
              "children": [
                {{ "name": "Icon", "position": [0, 3], "size": [46, 46],
                  "components": [{{"type": "Image", "sprite": "ui/icon_{icon}.png"}}] }}
              ] }}'''


def dot(p, pages):
    x = (p - (pages - 1) / 2) * DOT_GAP
    return f'''                {{ "name": "Dot{p + 1}", "position": [{x:g}, 0], "size": [22, 22],
                  "components": [{{"type": "Image", "sprite": "ui/particle_dot.png", "color": "#FFFFFF88"}}],
                  "children": [
                    {{ "name": "On", "active": false, "size": [30, 30],
                      "components": [{{"type": "Image", "sprite": "ui/particle_dot.png", "color": "#FFB300"}}] }}
                  ] }}'''


def block(count):
    pages = (count + PER_PAGE - 1) // PER_PAGE
    dots = [f"/Canvas/Pages/Dots/Dot{p + 1}" for p in range(pages)]
    pager = {"type": "LevelPages", "perPage": PER_PAGE, "pageWidth": PAGE_WIDTH,
             "previousButton": "/Canvas/Pages/Previous", "nextButton": "/Canvas/Pages/Next", "dots": dots}
    out = [f'''        {{ "name": "Levels", "position": [0, {STRIP_Y}], "size": [1100, 520],
          "components": [{json.dumps(pager)}],
          "children": [''']
    out.append(",\n".join(button(n) for n in range(1, count + 1)))
    out.append('''          ] },
        { "name": "Pages", "size": [1280, 720],
          "children": [''')
    parts = [arrow("Previous", -ARROW_X, "blue", "back", "PreviousPage"),
             arrow("Next", ARROW_X, "blue", "next", "NextPage"),
             star_total(),
             f'''            {{ "name": "Dots", "position": [0, {DOT_Y}], "size": [{pages * DOT_GAP}, 30],
              "children": [
''' + ",\n".join(dot(p, pages) for p in range(pages)) + '''
              ] }''']
    out.append(",\n".join(parts))
    out.append("          ] },\n")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="only report whether the scene is up to date")
    args = ap.parse_args()
    count = len(json.loads(TEXTS.read_text(encoding="utf-8"))["levels"])
    text = SCENE.read_text(encoding="utf-8")
    start, end = text.find(START), text.find(END)
    if start < 0 or end < start:
        print("make_level_map: no Levels block before the Buy dialog in %s" % SCENE, file=sys.stderr)
        return 2
    new = text[:start] + block(count) + text[end:]
    json.loads(new)  # still one valid scene file
    if args.check:
        if new != text:
            print("stale: %s" % SCENE.relative_to(ROOT))
            return 1
        return 0
    if new != text:
        SCENE.write_text(new, encoding="utf-8")
        print("wrote %s (%d levels)" % (SCENE.relative_to(ROOT), count))
    return 0


if __name__ == "__main__":
    sys.exit(main())

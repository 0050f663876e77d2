#!/usr/bin/env python3
"""Renders every picture of the game into assets/sprites/ and assets/ui/.

Usage: pictures.py TWEMOJI_DIR OUT_ASSETS_DIR [--keep-svg DIR]

TWEMOJI_DIR is the unpacked emoji package (the folder holding 1f34e.svg and the rest).
World sprites taken from the emoji set are listed in EMOJI below, with the pixel size they
are rendered at; the composites, silhouettes and hand-drawn pieces follow. The tool also
writes a SOURCES.txt into each output folder naming the source of every PNG.
"""

from __future__ import annotations

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from render import Emoji, Renderer, document  # noqa: E402
import drawn  # noqa: E402
import ui_art  # noqa: E402

# name -> (emoji code, pixel size). 256 px suits pieces shown up to ~3 world units tall;
# the few pieces shown larger get 384 or 512 px so they stay sharp on a 1080p screen.
EMOJI: dict[str, tuple[str, int]] = {
    "alarm_clock": ("23f0", 256),
    "ant": ("1f41c", 256),
    "apple": ("1f34e", 256),
    "ball": ("26bd", 256),
    "bear": ("1f43b", 256),
    "bee": ("1f41d", 256),
    "bird": ("1f426", 256),
    "blossom": ("1f33c", 256),
    "boot": ("1f462", 256),
    "box": ("1f4e6", 256),
    "broom": ("1f9f9", 256),
    "bubbles": ("1fae7", 256),
    "bucket": ("1faa3", 256),
    "butterfly": ("1f98b", 256),
    "cat": ("1f408", 256),
    "cat_face": ("1f431", 256),
    "cheese": ("1f9c0", 256),
    "child": ("1f9d2", 384),
    "clapping": ("1f44f", 256),
    "clock": ("1f552", 512),
    "cloud": ("2601", 384),
    "crab": ("1f980", 256),
    "crayon": ("1f58d", 256),
    "digit_2": ("32-20e3", 384),
    "digit_5": ("35-20e3", 256),
    "digit_7": ("37-20e3", 256),
    "digit_9": ("39-20e3", 256),
    "dino": ("1f996", 256),
    "dog": ("1f415", 256),
    "door": ("1f6aa", 384),
    "drop": ("1f4a7", 128),
    "drum": ("1f941", 256),
    "duck": ("1f986", 256),
    "elephant": ("1f418", 256),
    "feather": ("1fab6", 256),
    "fish": ("1f41f", 256),
    "fish_blow": ("1f421", 256),
    "fish_tropical": ("1f420", 256),
    "flag": ("1f3c1", 256),
    "frog": ("1f438", 256),
    "gloves": ("1f9e4", 256),
    "hammer": ("1f528", 256),
    "hand": ("1f446", 256),
    "hat": ("1f3a9", 256),
    "hen": ("1f414", 384),
    "house": ("1f3e0", 384),
    "kangaroo": ("1f998", 256),
    "ice_cream": ("1f366", 256),
    "key": ("1f511", 128),
    "ladybug": ("1f41e", 256),
    "lion": ("1f981", 256),
    "lotus": ("1fab7", 256),
    "moon": ("1f319", 256),
    "mouse": ("1f401", 256),
    "owl": ("1f989", 256),
    "palette": ("1f3a8", 256),
    "palm_tree": ("1f334", 512),
    "paw_prints": ("1f43e", 256),
    "pine_tree": ("1f332", 384),
    "potted_plant": ("1fab4", 256),
    "rabbit": ("1f407", 256),
    "rain_cloud": ("1f327", 384),
    "rainbow": ("1f308", 512),
    "reeds": ("1f33e", 256),
    "sheep": ("1f411", 256),
    "shell": ("1f41a", 256),
    "shirt": ("1f455", 384),
    "sparkles": ("2728", 256),
    "sponge": ("1f9fd", 256),
    "sun": ("2600", 256),
    "thinking": ("1f914", 256),
    "tree": ("1f333", 512),
    "trumpet": ("1f3ba", 256),
    "tulip": ("1f337", 256),
    "turtle": ("1f422", 256),
    "umbrella": ("26f1", 384),
    "wilted_flower": ("1f940", 256),
    "wind": ("1f32c", 256),
    "yarn": ("1f9f6", 256),
}

# Pieces whose drop place is marked by a silhouette (the "place" outline of a drag item).
SLOTS = ["boot", "box", "hat", "hen", "potted_plant"]

# Composites: name -> (pixel size, layers); a layer is (code, x, y, size, mirror) on a
# 100-unit square canvas. Each composite is one sprite so that it is one tappable piece.
COMPOSITES: dict[str, tuple[int, list[tuple[str, float, float, float, bool]]]] = {
    "owl_sleeping": (384, [("1f989", 4, 14, 82, False), ("1f4a4", 62, 0, 36, False)]),
    "rabbit_sleeping": (256, [("1f407", 0, 18, 82, False), ("1f4a4", 64, 0, 34, False)]),
    "frog_king": (256, [("1f438", 8, 30, 84, False), ("1f451", 27, 2, 46, False)]),
    "snail_car": (256, [("1f40c", 32, 17, 44, False), ("1f3ce", 0, 12, 96, False)]),
    # Four eggs lying in the hollow of the nest.
    "nest_eggs": (384, [("1fab9", 0, 0, 100, False), ("1f95a", 22, 27, 18, False),
                        ("1f95a", 36, 24, 18, False), ("1f95a", 50, 27, 18, False),
                        ("1f95a", 33, 33, 18, False)]),
}


def emoji_sprite(src: Emoji, size: int) -> str:
    return document(size, size, src.markup(0, 0, size))


def slot_sprite(src: Emoji, size: int) -> str:
    """A place marker: the piece's shape as a soft shadow inside a light rim."""
    pad = size * 0.07
    rim = size * 0.022
    defs = (f'<filter id="slot" x="-10%" y="-10%" width="120%" height="120%">'
            f'<feMorphology in="SourceAlpha" operator="dilate" radius="{rim}" result="fat"/>'
            f'<feComposite in="fat" in2="SourceAlpha" operator="out" result="ring"/>'
            f'<feFlood flood-color="#ffffff" flood-opacity="0.95"/>'
            f'<feComposite in2="ring" operator="in" result="rim"/>'
            f'<feFlood flood-color="#1b2a3a" flood-opacity="0.30"/>'
            f'<feComposite in2="SourceAlpha" operator="in" result="shade"/>'
            f'<feMerge><feMergeNode in="shade"/><feMergeNode in="rim"/></feMerge></filter>')
    body = f'<g filter="url(#slot)">{src.markup(pad, pad, size - 2 * pad)}</g>'
    return document(size, size, body, defs=defs)


def composite_sprite(directory: Path, size: int, layers) -> str:
    body = "".join(Emoji(directory, code).markup(x, y, s, mirror=m) for code, x, y, s, m in layers)
    return document(size, size, body, viewbox="0 0 100 100")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("twemoji", type=Path)
    parser.add_argument("out", type=Path)
    parser.add_argument("--keep-svg", type=Path, default=None)
    args = parser.parse_args()

    renderer = Renderer(args.out, keep_svg=args.keep_svg)
    try:
        for name, (code, size) in sorted(EMOJI.items()):
            src = Emoji(args.twemoji, code)
            renderer.render(f"sprites/{name}.png", emoji_sprite(src, size), size, size,
                            f"emoji {code}")
        for name in SLOTS:
            code, size = EMOJI[name]
            renderer.render(f"sprites/{name}_slot.png",
                            slot_sprite(Emoji(args.twemoji, code), size), size, size,
                            f"emoji {code}, silhouette")
        for name, (size, layers) in sorted(COMPOSITES.items()):
            codes = ", ".join(sorted({layer[0] for layer in layers}))
            renderer.render(f"sprites/{name}.png", composite_sprite(args.twemoji, size, layers),
                            size, size, f"emoji {codes}, composed")
        drawn.render_all(renderer, args.twemoji)
        ui_art.render_all(renderer, args.twemoji)
        write_sources(args.out, renderer.written)
    finally:
        renderer.close()
    return 0


def write_sources(out: Path, written: list[tuple[str, str]]) -> None:
    """One SOURCES.txt per folder: file name and where its picture comes from."""
    for folder in sorted({rel.split("/")[0] for rel, _ in written}):
        rows = sorted((rel.split("/", 1)[1], src) for rel, src in written
                      if rel.startswith(folder + "/"))
        width = max(len(name) for name, _ in rows)
        lines = ["# Where each picture of this folder comes from (written by make_assets.sh).",
                 "# 'emoji CODE' is CODE.svg of the emoji set named in CREDITS; 'drawn' is",
                 "# drawn by tools/assets itself.", ""]
        lines += [f"{name.ljust(width)}  {src}" for name, src in rows]
        (out / folder / "SOURCES.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    sys.exit(main())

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
    "digit_5": ("35-20e3", 256),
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
    "honey_pot": ("1f36f", 256),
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
    # Levels 33-64.
    "airplane": ("2708", 256),
    "balloon": ("1f388", 256),
    "banana": ("1f34c", 256),
    "bat": ("1f987", 256),
    "boy": ("1f466", 256),
    "brick": ("1f9f1", 256),
    "calendar": ("1f4c5", 256),
    "carrot": ("1f955", 256),
    "circle_blue": ("1f535", 256),
    "computer_mouse": ("1f5b1", 256),
    "couch": ("1f6cb", 384),
    "cow": ("1f404", 384),
    "giraffe": ("1f992", 384),
    "flashlight": ("1f526", 256),
    "girl": ("1f467", 256),
    "goat": ("1f410", 256),
    "heart": ("2764", 256),
    "hedgehog": ("1f994", 256),
    "hole": ("1f573", 256),
    "hot_drink": ("2615", 256),
    "ice_cube": ("1f9ca", 256),
    "juice": ("1f964", 256),
    "kite": ("1fa81", 256),
    "laptop": ("1f4bb", 256),
    "leaves": ("1f343", 256),
    "lemon": ("1f34b", 256),
    "magnet": ("1f9f2", 256),
    "milk": ("1f95b", 256),
    "mirror": ("1fa9e", 512),
    "monkey": ("1f412", 256),
    "paint_green": ("1f7e2", 256),
    "paint_yellow": ("1f7e1", 256),
    "penguin": ("1f427", 256),
    "pig": ("1f416", 256),
    "plug": ("1f50c", 256),
    "rock": ("1faa8", 256),
    "runner": ("1f3c3", 256),
    "scales": ("2696", 512),
    "shop": ("1f3ea", 384),
    "snail": ("1f40c", 256),
    "sneaker": ("1f45f", 256),
    "snowflake": ("2744", 256),
    "snowman": ("26c4", 384),
    "spoon": ("1f944", 256),
    "star": ("2b50", 256),
    "swan": ("1f9a2", 256),
    "teddy": ("1f9f8", 256),
    "tent": ("26fa", 512),
    "tv": ("1f4fa", 384),
    "umbrella_rain": ("2614", 256),
    "woman": ("1f469", 256),
    "zebra": ("1f993", 256),
    # Levels 41-128, the second round of tricks.
    "calendar_spiral": ("1f5d3", 256),
    "car": ("1f697", 256),
    "chair": ("1fa91", 256),
}

# Pieces whose drop place is marked by a silhouette (the "place" outline of a drag item).
SLOTS = ["boot", "box", "hat", "hen", "potted_plant", "star", "heart", "square_blue"]
# Slots whose silhouette alone reads as something else (the hen's as a bell): the picture
# itself shows faintly inside the rim.
GHOST_SLOTS = {"hen"}
# Slots whose piece is never shown itself (a hole with no shape that fits it).
SLOT_ONLY: dict[str, tuple[str, int]] = {"square_blue": ("1f7e6", 256)}

# Composites: name -> (pixel size, layers); a layer is (code, x, y, size, mirror[, rotate])
# on a 100-unit square canvas (rotate 180 with mirror turns a picture upside down). Each
# composite is one sprite so that it is one tappable piece.
COMPOSITES: dict[str, tuple[int, list[tuple[str, float, float, float, bool]]]] = {
    "owl_sleeping": (384, [("1f989", 4, 14, 82, False), ("1f4a4", 62, 0, 36, False)]),
    "rabbit_sleeping": (256, [("1f407", 0, 18, 82, False), ("1f4a4", 64, 0, 34, False)]),
    "frog_king": (256, [("1f438", 8, 30, 84, False), ("1f451", 27, 2, 46, False)]),
    "snail_car": (256, [("1f40c", 32, 17, 44, False), ("1f3ce", 0, 12, 96, False)]),
    # Four eggs lying in the hollow of the nest.
    "nest_eggs": (384, [("1fab9", 0, 0, 100, False), ("1f95a", 22, 27, 18, False),
                        ("1f95a", 36, 24, 18, False), ("1f95a", 50, 27, 18, False),
                        ("1f95a", 33, 33, 18, False)]),
    # The swan as the still lake shows it: upside down, under the real one.
    "swan_reflection": (256, [("1f9a2", 0, 0, 100, True, 180)]),
    # A top hat turned over: the inside shows, and it is empty.
    "hat_upside": (256, [("1f3a9", 0, 0, 100, True, 180)]),
    # A box with three air holes punched in its side.
    "box_holes": (256, [("1f4e6", 0, 0, 100, False), ("26ab", 30, 56, 9, False),
                        ("26ab", 46, 62, 9, False), ("26ab", 62, 56, 9, False)]),
    # The monkey with a banana in its hand.
    "monkey_banana": (256, [("1f412", 0, 10, 86, False), ("1f34c", 58, 36, 40, False)]),
    # An apple tree: the tree with five apples among its leaves.
    # Three bees buzzing together: one piece, the swarm that made the honey.
    "bees": (256, [("1f41d", 0, 30, 44, False), ("1f41d", 52, 4, 44, True),
                   ("1f41d", 40, 54, 44, False)]),
    # A campfire: the flame on its logs, laid on their sides.
    "campfire": (256, [("1fab5", 2, 52, 60, False, 90), ("1fab5", 38, 52, 60, True, 90),
                       ("1f525", 14, 0, 72, False)]),
    # A bat asleep, hanging upside down from the beam.
    "bat_upside": (256, [("1f987", 0, 0, 100, True, 180)]),
    # A sea shell turned over: its opening shows.
    "shell_turned": (256, [("1f41a", 0, 0, 100, True, 180)]),
    # A clock as a mirror shows it: the hands of three o'clock point at nine.
    "mirror_clock": (512, [("1fa9e", 0, 0, 100, False), ("1f552", 28, 29, 44, True)]),
    "apple_tree": (512, [("1f333", 0, 0, 100, False), ("1f34e", 24, 20, 12, False),
                         ("1f34e", 52, 12, 12, False), ("1f34e", 66, 34, 12, False),
                         ("1f34e", 36, 40, 12, False), ("1f34e", 16, 44, 12, False)]),
}

def _shut_eye(cx: float, cy: float, r: float) -> str:
    """An eye drawn shut, on a composite's 100-unit canvas: the lid in the face's colour over
    the open eye, and the lash line curving down, as a sleeping face is drawn."""
    return (f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="#C1694F"/>'
            f'<path d="M{cx - r * 0.75:.2f} {cy - r * 0.1:.2f} '
            f'Q{cx:.2f} {cy + r * 0.75:.2f} {cx + r * 0.75:.2f} {cy - r * 0.1:.2f}" '
            f'fill="none" stroke="#292F33" stroke-width="{r * 0.28:.2f}" stroke-linecap="round"/>')


# Drawn over a composite's layers, on its 100-unit canvas. The sleeping owl's eyes are shut:
# the owl emoji (36 units, drawn at 4, 14 size 82) has its eyes at (12.25, 8.42) and
# (23.75, 8.42), radius 3.83, so on the canvas at (31.9, 33.2) and (58.1, 33.2), radius 8.7.
OVERLAYS: dict[str, str] = {
    "owl_sleeping": _shut_eye(31.9, 33.2, 9.0) + _shut_eye(58.1, 33.2, 9.0),
}

# Shadows: the picture filled with one dark colour (a shape to guess).
SHADOWS = {"rabbit_shadow": ("1f407", 256), "elephant_shadow": ("1f418", 384)}


def emoji_sprite(src: Emoji, size: int) -> str:
    return document(size, size, src.markup(0, 0, size))


def slot_sprite(src: Emoji, size: int, ghost: bool = False) -> str:
    """A place marker: the piece's shape as a soft shadow inside a light rim (with GHOST, the
    piece's own picture faintly over the shadow)."""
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
    if ghost:
        body += f'<g opacity="0.45">{src.markup(pad, pad, size - 2 * pad)}</g>'
    return document(size, size, body, defs=defs)


def shadow_sprite(src: Emoji, size: int) -> str:
    """The piece's outline filled with a dark blue-grey, like a shadow on a wall."""
    defs = ('<filter id="shadow"><feFlood flood-color="#2B3445"/>'
            '<feComposite in2="SourceAlpha" operator="in"/></filter>')
    return document(size, size, f'<g filter="url(#shadow)">{src.markup(0, 0, size)}</g>', defs=defs)


def composite_sprite(directory: Path, size: int, layers, overlay: str = "") -> str:
    body = "".join(Emoji(directory, layer[0]).markup(layer[1], layer[2], layer[3], mirror=layer[4],
                                                     rotate=layer[5] if len(layer) > 5 else 0.0)
                   for layer in layers)
    return document(size, size, body + overlay, viewbox="0 0 100 100")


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
            code, size = EMOJI[name] if name in EMOJI else SLOT_ONLY[name]
            renderer.render(f"sprites/{name}_slot.png",
                            slot_sprite(Emoji(args.twemoji, code), size, name in GHOST_SLOTS),
                            size, size,
                            f"emoji {code}, silhouette")
        for name, (size, layers) in sorted(COMPOSITES.items()):
            codes = ", ".join(sorted({layer[0] for layer in layers}))
            overlay = OVERLAYS.get(name, "")
            renderer.render(f"sprites/{name}.png",
                            composite_sprite(args.twemoji, size, layers, overlay), size, size,
                            f"emoji {codes}, composed" + (", drawn over" if overlay else ""))
        for name, (code, size) in sorted(SHADOWS.items()):
            renderer.render(f"sprites/{name}.png", shadow_sprite(Emoji(args.twemoji, code), size),
                            size, size, f"emoji {code}, shadow")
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

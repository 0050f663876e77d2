"""The application icons, all from the same drawing as the game's own ui/app_icon.png: the
desktop's (packaging/icons/: one scalable SVG and PNGs of every size a desktop asks for) and
the web page's (web/page/: a maskable icon whose picture stays inside the safe circle a phone
may cut it to, and the 180 px touch icon).

    python3 tools/assets/app_icons.py EMOJI_DIR PACKAGING_ICONS_DIR [WEB_PAGE_DIR]
"""

from __future__ import annotations

import sys
from pathlib import Path

from render import Renderer
from render import document
from ui_art import app_icon

APP_ID = "com.qelt.pocketriddles"
# 16 and 32 for menus and title bars, 48-512 for launchers and stores.
PNG_SIZES = (16, 32, 48, 64, 128, 256, 512)


def full_bleed(emoji_dir: Path, picture_share: float) -> str:
    """The icon's picture on a square of its own background colour, no rounded corners, the
    picture scaled to `picture_share` of the side and centred: a system may cut any shape
    out of it (a maskable icon keeps its content in the central 80 %)."""
    inner = app_icon(emoji_dir)
    k = picture_share
    off = 512 * (1 - k) / 2
    body = (f'<rect width="512" height="512" fill="#6A3FBF"/>'
            f'<g transform="translate({off} {off}) scale({k})">{inner}</g>')
    return document(512, 512, body)


def web_icons(emoji_dir: Path, page: Path) -> None:
    r = Renderer(page)
    try:
        r.render("icon_maskable.png", full_bleed(emoji_dir, 0.78), 512, 512, "drawn")
        r.render("apple-touch-icon.png", full_bleed(emoji_dir, 0.9), 180, 180, "drawn")
    finally:
        r.close()


def main(emoji_dir: Path, out: Path) -> None:
    svg = app_icon(emoji_dir)
    scalable = out / "scalable" / f"{APP_ID}.svg"
    scalable.parent.mkdir(parents=True, exist_ok=True)
    scalable.write_text(svg + "\n", encoding="utf-8")
    r = Renderer(out)
    try:
        for size in PNG_SIZES:
            r.render(f"{size}x{size}/{APP_ID}.png", svg, size, size, "drawn; emoji 1f989, 2753")
    finally:
        r.close()


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    main(Path(sys.argv[1]), Path(sys.argv[2]))
    if len(sys.argv) == 4:
        web_icons(Path(sys.argv[1]), Path(sys.argv[3]))

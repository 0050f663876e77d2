"""The desktop's application icons (packaging/icons/): one scalable SVG and PNGs of every
size a desktop asks for, all from the same drawing as the game's own ui/app_icon.png.

    python3 tools/assets/app_icons.py EMOJI_DIR PACKAGING_ICONS_DIR
"""

from __future__ import annotations

import sys
from pathlib import Path

from render import Renderer
from ui_art import app_icon

APP_ID = "com.qelt.pocketriddles"
# 16 and 32 for menus and title bars, 48-512 for launchers and stores.
PNG_SIZES = (16, 32, 48, 64, 128, 256, 512)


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
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(Path(sys.argv[1]), Path(sys.argv[2]))

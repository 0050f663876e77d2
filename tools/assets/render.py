"""Shared helpers of the picture tools: SVG assembly, rasterising, PNG size reduction.

Every picture in assets/ is an SVG document built here and rasterised by rsvg-convert at a
fixed pixel size, then quantised to a palette by pngquant (and squeezed by optipng when it
is on the PATH). Output is byte-for-byte repeatable for a given set of tool versions.
"""

from __future__ import annotations

import re
import shutil
import subprocess
import tempfile
from pathlib import Path

FONT = "Andika"

_ID_RE = re.compile(r'\bid="([^"]+)"')
_OUTER_RE = re.compile(r"^\s*<svg\b([^>]*)>(.*)</svg>\s*$", re.S)
_VIEWBOX_RE = re.compile(r'viewBox="([^"]+)"')


class Emoji:
    """One source picture of the emoji set: its inner markup and its view box."""

    _counter = 0

    def __init__(self, directory: Path, code: str):
        path = directory / f"{code}.svg"
        if not path.is_file():
            raise SystemExit(f"make_assets: emoji {code} not found in {directory}")
        text = path.read_text(encoding="utf-8")
        match = _OUTER_RE.match(text)
        if not match:
            raise SystemExit(f"make_assets: {path} is not a single <svg> element")
        attrs, inner = match.groups()
        vb = _VIEWBOX_RE.search(attrs)
        self.code = code
        self.viewbox = vb.group(1) if vb else "0 0 36 36"
        self.inner = inner

    def markup(self, x: float, y: float, size: float, *, mirror: bool = False,
               rotate: float = 0.0) -> str:
        """The picture as a nested <svg> filling the square (x, y, size) of the host.

        Ids are made unique per use so that two copies in one document don't share
        gradients or clip paths.
        """
        Emoji._counter += 1
        prefix = f"e{Emoji._counter}_"
        inner = _ID_RE.sub(lambda m: f'id="{prefix}{m.group(1)}"', self.inner)
        inner = inner.replace("url(#", f"url(#{prefix}").replace('href="#', f'href="#{prefix}')
        transform = []
        cx, cy = x + size / 2, y + size / 2
        if rotate:
            transform.append(f"rotate({rotate} {cx} {cy})")
        if mirror:
            transform.append(f"translate({2 * cx} 0) scale(-1 1)")
        group_attr = f' transform="{" ".join(transform)}"' if transform else ""
        return (f'<g{group_attr}><svg x="{x}" y="{y}" width="{size}" height="{size}" '
                f'viewBox="{self.viewbox}">{inner}</svg></g>')


def document(width: int, height: int, body: str, *, viewbox: str | None = None,
             defs: str = "") -> str:
    vb = viewbox or f"0 0 {width} {height}"
    defs_block = f"<defs>{defs}</defs>" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{width}" height="{height}" viewBox="{vb}">{defs_block}{body}</svg>')


def text(x: float, y: float, content: str, size: float, *, fill: str = "#ffffff",
         weight: str = "bold", anchor: str = "middle", stroke: str | None = None,
         stroke_width: float = 0.0, rotate: float = 0.0) -> str:
    """A line of text in the game's font; (x, y) is the baseline point."""
    extra = ""
    if stroke:
        extra = (f' stroke="{stroke}" stroke-width="{stroke_width}" stroke-linejoin="round" '
                 f'paint-order="stroke"')
    tr = f' transform="rotate({rotate} {x} {y})"' if rotate else ""
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'text-anchor="{anchor}" fill="{fill}"{extra}{tr}>{content}</text>')


class Renderer:
    """Rasterises documents into an output tree and keeps a list of what it wrote."""

    def __init__(self, out_root: Path, *, keep_svg: Path | None = None):
        self.out_root = out_root
        self.keep_svg = keep_svg
        self.written: list[tuple[str, str]] = []  # (relative png path, source note)
        self._tmp = Path(tempfile.mkdtemp(prefix="pr-assets-"))
        self._pngquant = shutil.which("pngquant")
        self._optipng = shutil.which("optipng")
        if not shutil.which("rsvg-convert"):
            raise SystemExit("make_assets: rsvg-convert missing (Debian package librsvg2-bin)")

    def render(self, rel: str, svg: str, width: int, height: int, source: str) -> Path:
        out = self.out_root / rel
        out.parent.mkdir(parents=True, exist_ok=True)
        svg_path = self._tmp / (rel.replace("/", "__") + ".svg")
        svg_path.write_text(svg, encoding="utf-8")
        if self.keep_svg:
            keep = self.keep_svg / (rel[:-4] + ".svg")
            keep.parent.mkdir(parents=True, exist_ok=True)
            keep.write_text(svg, encoding="utf-8")
        raw = self._tmp / "raw.png"
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-f", "png",
                        "-o", str(raw), str(svg_path)], check=True)
        self._optimise(raw, out)
        self.written.append((rel, source))
        return out

    def _optimise(self, raw: Path, out: Path) -> None:
        if self._pngquant:
            # Palette PNGs are a quarter the size of RGBA ones; flat emoji-style art loses
            # nothing visible at 256 colours. Exit 99 means "quality floor not met": keep RGBA.
            result = subprocess.run([self._pngquant, "--quality=60-95", "--speed=1", "--strip",
                                     "--force", "--output", str(out), str(raw)])
            if result.returncode not in (0, 99):
                raise SystemExit(f"make_assets: pngquant failed on {out}")
            if result.returncode == 99:
                shutil.copyfile(raw, out)
        else:
            shutil.copyfile(raw, out)
        if self._optipng:
            subprocess.run([self._optipng, "-quiet", "-o2", "-strip", "all", str(out)],
                           check=True)

    def close(self) -> None:
        shutil.rmtree(self._tmp, ignore_errors=True)


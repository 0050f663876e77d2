"""Hand-drawn world sprites and level backgrounds (SVG written here, flat emoji-like style).

Backgrounds are 72 px per world unit: a 1280x720 picture covers the 17.78 x 10 unit view of
a camera with orthographic half-height 5. World (x, y) maps to pixel (640 + 72x, 360 - 72y)
for a background centred on the origin; a wide background starts at world x = -8.89.
"""

from __future__ import annotations

import math
import random
from pathlib import Path

from render import Emoji, Renderer, document, text

PX_PER_UNIT = 72

GREEN = "#77B255"
DARK_GREEN = "#5C913B"
LIGHT_GREEN = "#A6D388"
BROWN = "#C1694F"
DARK_BROWN = "#8A4B38"
WOOD_LIGHT = "#D99E82"
SKY_TOP = "#6CBCF0"
SKY_LOW = "#D4EEFF"
SAND = "#F5D58B"
WHITE = "#FFFFFF"


def _grad(gid: str, top: str, bottom: str) -> str:
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def _blob(cx: float, cy: float, r: float, rng: random.Random, points: int = 11,
          wobble: float = 0.22) -> str:
    """A closed, lumpy round path (mud, dust, leaves): smooth through jittered radii."""
    pts = []
    for i in range(points):
        a = 2 * math.pi * i / points
        rr = r * (1 + rng.uniform(-wobble, wobble))
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    d = []
    n = len(pts)
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        if i == 0:
            d.append(f"M{p1[0]:.1f},{p1[1]:.1f}")
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d.append(f"C{c1[0]:.1f},{c1[1]:.1f} {c2[0]:.1f},{c2[1]:.1f} {p2[0]:.1f},{p2[1]:.1f}")
    return " ".join(d) + "Z"


def _cloud(cx: float, cy: float, w: float, fill: str = WHITE, opacity: float = 0.9) -> str:
    h = w * 0.45
    return (f'<g fill="{fill}" opacity="{opacity}">'
            f'<ellipse cx="{cx}" cy="{cy + h * 0.15}" rx="{w * 0.5}" ry="{h * 0.35}"/>'
            f'<circle cx="{cx - w * 0.2}" cy="{cy}" r="{h * 0.4}"/>'
            f'<circle cx="{cx + w * 0.12}" cy="{cy - h * 0.15}" r="{h * 0.5}"/>'
            f'<circle cx="{cx + w * 0.33}" cy="{cy + h * 0.05}" r="{h * 0.33}"/></g>')


def _flowers(rng: random.Random, x0: float, x1: float, y0: float, y1: float, n: int) -> str:
    out = []
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        colour = rng.choice(["#FFFFFF", "#FFCC4D", "#F4ABBA", "#AA8DD8"])
        out.append(f'<circle cx="{x:.0f}" cy="{y:.0f}" r="4" fill="{colour}"/>'
                   f'<circle cx="{x:.0f}" cy="{y:.0f}" r="1.6" fill="#F4900C"/>')
    return "".join(out)


def _grass_tufts(rng: random.Random, x0: float, x1: float, y0: float, y1: float, n: int) -> str:
    out = []
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        out.append(f'<path d="M{x - 6:.0f},{y:.0f} q4,-14 6,-2 q2,-16 6,0 q4,-12 6,2" '
                   f'fill="none" stroke="{DARK_GREEN}" stroke-width="2.5" stroke-linecap="round" '
                   f'opacity="0.6"/>')
    return "".join(out)


# ---------------------------------------------------------------- backgrounds

def bg_garden(w: int = 1280, h: int = 720, seed: int = 1) -> str:
    rng = random.Random(seed)
    defs = _grad("sky", SKY_TOP, SKY_LOW) + _grad("ground", "#86C25E", "#5E9E3A")
    body = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>',
            _cloud(180, 110, 200), _cloud(560, 70, 150, opacity=0.8), _cloud(980, 130, 220)]
    # Far hills; the tallest one on the right reaches world y = 0.3 at x = 6 (px 1072, 338)
    # so a piece placed there stands on its top.
    body.append(f'<path d="M0,420 C160,360 300,380 420,400 C560,420 700,350 860,370 '
                f'C960,382 1010,338 1072,338 C1150,338 1220,380 {w},390 L{w},{h} L0,{h}Z" '
                f'fill="{LIGHT_GREEN}"/>')
    body.append(f'<path d="M0,455 C200,430 420,450 640,440 C860,430 1080,455 {w},445 '
                f'L{w},{h} L0,{h}Z" fill="url(#ground)"/>')
    body.append(_grass_tufts(rng, 20, w - 20, 470, h - 10, 40))
    body.append(_flowers(rng, 20, w - 20, 480, h - 20, 30))
    return document(w, h, "".join(body), defs=defs)


def bg_room(w: int = 1280, h: int = 720) -> str:
    floor_top = 450  # world y = -1.25
    defs = (_grad("wall", "#FFF1D6", "#FCE2B6") + _grad("floor", "#D4956A", "#B5764C")
            + '<pattern id="stripes" width="48" height="48" patternUnits="userSpaceOnUse">'
              '<rect width="24" height="48" fill="#FFFFFF" opacity="0.25"/></pattern>')
    body = [f'<rect width="{w}" height="{floor_top}" fill="url(#wall)"/>',
            f'<rect width="{w}" height="{floor_top}" fill="url(#stripes)"/>',
            f'<rect y="{floor_top}" width="{w}" height="{h - floor_top}" fill="url(#floor)"/>',
            f'<rect y="{floor_top - 14}" width="{w}" height="16" fill="{WHITE}"/>',
            f'<rect y="{floor_top + 2}" width="{w}" height="4" fill="#9A6139" opacity="0.5"/>']
    for i, y in enumerate(range(floor_top + 60, h, 70)):
        body.append(f'<rect y="{y}" width="{w}" height="3" fill="#9A6139" opacity="0.45"/>')
        for x in range(120 + (i % 2) * 160, w, 320):
            body.append(f'<rect x="{x}" y="{y - 67}" width="3" height="67" fill="#9A6139" '
                        f'opacity="0.35"/>')
    return document(w, h, "".join(body), defs=defs)


def bg_sky(w: int = 1280, h: int = 720) -> str:
    rng = random.Random(3)
    defs = _grad("sky", "#4FA6E8", "#CDEBFF")
    body = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>',
            _cloud(1050, 520, 180, opacity=0.6), _cloud(240, 600, 160, opacity=0.5),
            f'<path d="M0,590 C300,570 500,600 700,585 C900,570 1100,595 {w},585 L{w},{h} '
            f'L0,{h}Z" fill="{GREEN}"/>', _flowers(rng, 10, w - 10, 610, h - 10, 25)]
    return document(w, h, "".join(body), defs=defs)


def bg_beach(w: int = 1280, h: int = 720) -> str:
    rng = random.Random(4)
    defs = _grad("sky", "#74C0F2", "#DDF1FF") + _grad("sea", "#55ACEE", "#2D82C7")
    body = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>', _cloud(260, 90, 200),
            _cloud(760, 140, 170, opacity=0.8),
            f'<rect y="330" width="{w}" height="130" fill="url(#sea)"/>']
    for y in (360, 395, 430):
        body.append(f'<path d="' + " ".join(
            f"M{x},{y} q20,-8 40,0" for x in range(rng.randrange(0, 60), w, 140))
            + '" fill="none" stroke="#FFFFFF" stroke-width="3" opacity="0.5"/>')
    body.append(f'<path d="M0,450 C200,430 400,462 640,446 C860,432 1060,458 {w},444 L{w},{h} '
                f'L0,{h}Z" fill="{SAND}"/>')
    for _ in range(40):
        x, y = rng.uniform(0, w), rng.uniform(470, h)
        body.append(f'<circle cx="{x:.0f}" cy="{y:.0f}" r="2.5" fill="#D9B564"/>')
    return document(w, h, "".join(body), defs=defs)


def bg_race(w: int = 1280, h: int = 720) -> str:
    """Garden with three lanes centred on world y = 1.0, -0.8 and -2.6, finish at x = -7.2."""
    rng = random.Random(5)
    defs = _grad("sky", SKY_TOP, SKY_LOW) + _grad("ground", "#86C25E", "#5E9E3A")
    body = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>', _cloud(300, 80, 180),
            _cloud(900, 60, 140, opacity=0.8),
            f'<path d="M0,205 C300,185 700,200 {w},190 L{w},{h} L0,{h}Z" fill="url(#ground)"/>']
    lane_h = 86
    for wy in (1.0, -0.8, -2.6):
        cy = 360 - wy * PX_PER_UNIT
        body.append(f'<rect x="0" y="{cy - lane_h / 2:.0f}" width="{w}" height="{lane_h}" '
                    f'fill="#E3C28F"/>')
        body.append(f'<rect x="0" y="{cy - lane_h / 2 - 4:.0f}" width="{w}" height="4" '
                    f'fill="{WHITE}" opacity="0.8"/>')
    finish_x = 640 - 7.2 * PX_PER_UNIT
    top = 360 - 1.0 * PX_PER_UNIT - lane_h / 2
    bottom = 360 + 2.6 * PX_PER_UNIT + lane_h / 2
    sq = 14
    for row, y in enumerate(range(int(top), int(bottom), sq)):
        for col in range(2):
            colour = "#292F33" if (row + col) % 2 else WHITE
            body.append(f'<rect x="{finish_x - sq + col * sq:.0f}" y="{y}" width="{sq}" '
                        f'height="{sq}" fill="{colour}"/>')
    body.append(_grass_tufts(rng, 10, w - 10, 620, h - 10, 20))
    return document(w, h, "".join(body), defs=defs)


def bg_farm_wide(w: int = 2560, h: int = 720) -> str:
    rng = random.Random(6)
    defs = _grad("sky", SKY_TOP, SKY_LOW) + _grad("ground", "#8CC763", "#5E9E3A")
    body = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>']
    for x in range(150, w, 520):
        body.append(_cloud(x + rng.uniform(-60, 60), rng.uniform(60, 150), rng.uniform(150, 230)))
    hills = "M0,410 " + " ".join(
        f"C{x + 100},{rng.uniform(340, 380):.0f} {x + 220},{rng.uniform(340, 380):.0f} "
        f"{x + 320},{rng.uniform(390, 410):.0f}" for x in range(0, w, 320))
    body.append(f'<path d="{hills} L{w},{h} L0,{h}Z" fill="{LIGHT_GREEN}"/>')
    body.append(f'<path d="M0,450 C400,430 800,455 1280,440 C1700,428 2100,452 {w},440 '
                f'L{w},{h} L0,{h}Z" fill="url(#ground)"/>')
    body.append(f'<path d="M-20,{h} C300,600 700,560 1100,575 C1600,595 2000,560 {w + 20},585 '
                f'L{w + 20},620 C2000,600 1600,635 1100,615 C700,600 300,640 80,{h}Z" '
                f'fill="#E3C28F" opacity="0.9"/>')
    body.append(_grass_tufts(rng, 10, w - 10, 470, h - 10, 80))
    body.append(_flowers(rng, 10, w - 10, 480, h - 20, 60))
    return document(w, h, "".join(body), defs=defs)


def bg_pond(w: int = 1280, h: int = 720, seed: int = 7) -> str:
    """Sky, a far tree line, a grass bank and water from world y = -0.3 down to -4.6."""
    rng = random.Random(seed)
    defs = (_grad("sky", SKY_TOP, SKY_LOW) + _grad("water", "#7FC6F2", "#3D8FD1"))
    body = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>']
    for x in range(120, w, 560):
        body.append(_cloud(x + rng.uniform(-50, 50), rng.uniform(50, 120), rng.uniform(140, 210)))
    trees = "M0,330 " + " ".join(
        f"Q{x + 40},{rng.uniform(250, 280):.0f} {x + 80},{rng.uniform(300, 320):.0f}"
        for x in range(0, w, 80))
    body.append(f'<path d="{trees} L{w},{h} L0,{h}Z" fill="#4F8A34"/>')
    body.append(f'<rect y="320" width="{w}" height="70" fill="{GREEN}"/>')
    body.append(f'<path d="M0,382 C300,376 600,388 900,380 C1200,372 1500,388 {w},380 L{w},692 '
                f'L0,692Z" fill="url(#water)"/>')
    for _ in range(w // 60):
        x, y = rng.uniform(0, w), rng.uniform(410, 680)
        body.append(f'<path d="M{x:.0f},{y:.0f} q18,-6 36,0" fill="none" stroke="#FFFFFF" '
                    f'stroke-width="3" stroke-linecap="round" opacity="0.45"/>')
    body.append(f'<rect y="692" width="{w}" height="{h - 692}" fill="{DARK_GREEN}"/>')
    return document(w, h, "".join(body), defs=defs)


# ---------------------------------------------------------------- pieces

def bush() -> tuple[str, int, int]:
    body = (f'<g fill="{DARK_GREEN}"><circle cx="80" cy="190" r="66"/><circle cx="300" cy="188" r="70"/>'
            f'<circle cx="190" cy="196" r="60"/></g>'
            f'<g fill="{GREEN}"><circle cx="100" cy="160" r="70"/><circle cx="190" cy="120" r="88"/>'
            f'<circle cx="285" cy="152" r="76"/></g>'
            f'<g fill="{LIGHT_GREEN}" opacity="0.8"><circle cx="160" cy="86" r="26"/>'
            f'<circle cx="262" cy="120" r="18"/><circle cx="84" cy="130" r="16"/></g>'
            f'<rect x="30" y="236" width="324" height="20" fill="{DARK_GREEN}"/>')
    return document(384, 256, body), 384, 256


def shelf() -> tuple[str, int, int]:
    body = (f'<path d="M60,40 L100,40 L76,64 Z M668,40 L708,40 L692,64 Z" fill="{DARK_BROWN}"/>'
            f'<rect x="0" y="8" width="768" height="32" rx="6" fill="{BROWN}"/>'
            f'<rect x="0" y="8" width="768" height="10" rx="5" fill="{WOOD_LIGHT}"/>')
    return document(768, 64, body), 768, 64


def fence() -> tuple[str, int, int]:
    parts = []
    for i in range(6):
        x = 14 + i * 84
        parts.append(f'<path d="M{x},60 L{x + 28},24 L{x + 56},60 L{x + 56},250 L{x},250 Z" '
                     f'fill="#E8B27C" stroke="#B5743D" stroke-width="5" stroke-linejoin="round"/>')
    rails = (f'<rect x="4" y="96" width="504" height="24" rx="6" fill="#D39A60" '
             f'stroke="#B5743D" stroke-width="5"/>'
             f'<rect x="4" y="186" width="504" height="24" rx="6" fill="#D39A60" '
             f'stroke="#B5743D" stroke-width="5"/>')
    return document(512, 256, "".join(parts[:3]) + rails + "".join(parts[3:]) ), 512, 256


def stool() -> tuple[str, int, int]:
    body = (f'<g fill="{DARK_BROWN}"><rect x="58" y="100" width="22" height="146" rx="6" '
            f'transform="rotate(8 69 100)"/><rect x="176" y="100" width="22" height="146" rx="6" '
            f'transform="rotate(-8 187 100)"/><rect x="118" y="110" width="20" height="120" rx="6"/>'
            f'</g><rect x="70" y="168" width="116" height="12" rx="6" fill="{BROWN}"/>'
            f'<ellipse cx="128" cy="96" rx="100" ry="26" fill="{BROWN}"/>'
            f'<ellipse cx="128" cy="88" rx="100" ry="24" fill="{WOOD_LIGHT}"/>')
    return document(256, 256, body), 256, 256


def tank() -> tuple[str, int, int]:
    defs = _grad("water", "#A9DDF8", "#4A9FDD")
    weeds = "".join(
        f'<path d="M{x},352 C{x - 18},300 {x + 18},270 {x},220" fill="none" stroke="{c}" '
        f'stroke-width="10" stroke-linecap="round"/>'
        for x, c in ((70, DARK_GREEN), (96, GREEN), (560, GREEN), (586, DARK_GREEN)))
    body = (f'<rect x="8" y="8" width="624" height="368" rx="18" fill="url(#water)"/>'
            f'<path d="M8,322 C160,300 300,340 460,318 C540,308 600,318 632,312 L632,358 '
            f'Q632,376 614,376 L26,376 Q8,376 8,358 Z" fill="{SAND}"/>'
            f'{weeds}'
            f'<circle cx="200" cy="346" r="10" fill="#AAB8C2"/><circle cx="222" cy="352" r="7" '
            f'fill="#CCD6DD"/><circle cx="420" cy="344" r="9" fill="#AAB8C2"/>'
            f'<path d="M60,40 L150,40 L70,160 Z" fill="#FFFFFF" opacity="0.22"/>'
            f'<rect x="8" y="8" width="624" height="368" rx="18" fill="none" stroke="#8899A6" '
            f'stroke-width="12"/><rect x="0" y="0" width="640" height="24" rx="10" fill="#66757F"/>')
    return document(640, 384, body, defs=defs), 640, 384


def mud() -> tuple[str, int, int]:
    rng = random.Random(11)
    spots = "".join(f'<circle cx="{rng.uniform(70, 190):.0f}" cy="{rng.uniform(70, 190):.0f}" '
                    f'r="{rng.uniform(6, 16):.0f}" fill="#5B4024"/>' for _ in range(7))
    body = (f'<path d="{_blob(128, 128, 108, rng, 13, 0.16)}" fill="#7B5B35"/>'
            f'<path d="{_blob(120, 120, 70, rng, 9, 0.25)}" fill="#8C6A40"/>{spots}')
    return document(256, 256, body), 256, 256


def fog() -> tuple[str, int, int]:
    defs = '<filter id="soft" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="7"/></filter>'
    body = ('<g filter="url(#soft)" fill="#EEF3F7"><circle cx="90" cy="120" r="70"/>'
            '<circle cx="160" cy="100" r="76"/><circle cx="150" cy="170" r="64"/>'
            '<circle cx="80" cy="170" r="50"/></g>'
            '<g fill="#FFFFFF" opacity="0.7"><circle cx="110" cy="92" r="14"/>'
            '<circle cx="150" cy="150" r="9"/><circle cx="170" cy="92" r="6"/></g>')
    return document(256, 256, body, defs=defs), 256, 256


def dust() -> tuple[str, int, int]:
    rng = random.Random(12)
    defs = '<filter id="soft"><feGaussianBlur stdDeviation="3"/></filter>'
    specks = "".join(f'<circle cx="{rng.uniform(50, 206):.0f}" cy="{rng.uniform(50, 206):.0f}" '
                     f'r="{rng.uniform(2, 6):.1f}" fill="#8E7E66"/>' for _ in range(26))
    body = (f'<path d="{_blob(128, 128, 110, rng, 14, 0.12)}" fill="#BFAE93" filter="url(#soft)"/>'
            f'{specks}')
    return document(256, 256, body, defs=defs), 256, 256


def window_night() -> tuple[str, int, int]:
    rng = random.Random(13)
    defs = _grad("night", "#14214A", "#35528C")
    stars = "".join(f'<circle cx="{rng.uniform(30, 480):.0f}" cy="{rng.uniform(30, 340):.0f}" '
                    f'r="{rng.uniform(1.5, 3.5):.1f}" fill="#FFFFFF" opacity="0.85"/>'
                    for _ in range(26))
    body = (f'<rect x="0" y="0" width="512" height="384" rx="14" fill="{WHITE}"/>'
            f'<rect x="20" y="20" width="472" height="344" rx="6" fill="url(#night)"/>{stars}'
            f'<circle cx="410" cy="80" r="34" fill="#FFE8B6"/>'
            f'<circle cx="426" cy="70" r="30" fill="#1C2D5C"/>'
            f'<path d="M20,330 C140,300 260,320 492,300 L492,364 L20,364Z" fill="#1E3A2A"/>'
            f'<rect x="248" y="20" width="16" height="344" fill="{WHITE}"/>'
            f'<rect x="20" y="184" width="472" height="16" fill="{WHITE}"/>'
            f'<rect x="-0" y="364" width="512" height="20" rx="6" fill="#E1E8ED"/>')
    return document(512, 384, body, defs=defs), 512, 384


def plate(with_crumbs: bool) -> str:
    rng = random.Random(14)
    out = ('<ellipse cx="128" cy="140" rx="118" ry="70" fill="#CCD6DD"/>'
           '<ellipse cx="128" cy="134" rx="116" ry="66" fill="#FFFFFF"/>'
           '<ellipse cx="128" cy="134" rx="78" ry="42" fill="#F1F5F8"/>')
    if with_crumbs:
        for _ in range(14):
            x, y = rng.uniform(70, 186), rng.uniform(110, 160)
            out += _crumb(x, y, rng.uniform(5, 9), rng.choice(CRUMB_COLOURS))
    return out


CRUMB_COLOURS = (DARK_BROWN, "#6D3B1E", BROWN)  # dark enough to read on the floor and the plate


def _crumb(x: float, y: float, r: float, colour: str) -> str:
    return (f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.1f}" fill="{colour}" stroke="#4A2511" '
            f'stroke-width="2"/>')


def crumbs() -> tuple[str, int, int]:
    rng = random.Random(15)
    dots = "".join(_crumb(rng.uniform(18, 110), rng.uniform(44, 112), rng.uniform(5, 9),
                          rng.choice(CRUMB_COLOURS)) for _ in range(14))
    return document(128, 128, dots), 128, 128


def rooster(emoji_dir: Path) -> tuple[str, int, int]:
    """The emoji's white bird reads as a hen: a long bright tail and a tall comb make it a rooster."""
    feathers = (("#2E7D32", "M150,150 C150,70 205,14 250,22 C222,40 198,86 190,165 Z"),
                ("#1E88E5", "M158,158 C176,96 228,66 254,82 C226,94 208,124 198,172 Z"),
                ("#F4511E", "M160,168 C196,128 238,126 254,148 C228,148 208,164 196,186 Z"))
    body = "".join(f'<path d="{d}" fill="{c}" stroke="#1B1B1B" stroke-opacity="0.25" stroke-width="3"/>'
                   for c, d in feathers)
    body += Emoji(emoji_dir, "1f413").markup(0, 40, 200)
    body += "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#DD2E44"/>'
                    for x, y, r in ((30, 44, 13), (44, 32, 15), (60, 34, 13), (72, 44, 11)))
    return document(256, 256, body), 256, 256


def box_open() -> tuple[str, int, int]:
    """An opened cardboard box, seen from the front: its flaps up and out, its inside dark."""
    body = ('<path d="M40,104 L8,52 L44,36 L76,104 Z" fill="#D99E82" stroke="#A0522D" stroke-width="4"/>'
            '<path d="M216,104 L248,52 L212,36 L180,104 Z" fill="#D99E82" stroke="#A0522D" stroke-width="4"/>'
            '<path d="M40,104 L216,104 L200,126 L56,126 Z" fill="#5D2E12"/>'
            '<rect x="40" y="122" width="176" height="118" rx="8" fill="#C1694F" stroke="#A0522D" '
            'stroke-width="4"/>'
            '<rect x="40" y="122" width="176" height="18" fill="#A0522D" opacity="0.5"/>')
    return document(256, 256, body), 256, 256


def paperclip() -> tuple[str, int, int]:
    """A fat steel paper clip with a dark edge, so it reads as metal on any background."""
    d = "M104,214 L104,64 A40,40 0 0 1 184,64 L184,196 A28,28 0 0 1 128,196 L128,84 A16,16 0 0 1 160,84 L160,180"
    body = (f'<g transform="rotate(35 144 136)"><path d="{d}" fill="none" stroke="#37474F" stroke-width="26" '
            f'stroke-linecap="round" stroke-linejoin="round"/><path d="{d}" fill="none" stroke="#B0BEC5" '
            f'stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/><path d="{d}" fill="none" '
            f'stroke="#ECEFF1" stroke-width="4" stroke-linecap="round" stroke-dasharray="30 50"/></g>')
    return document(256, 256, body), 256, 256


EGG_PATH = ("M128,12 C200,12 244,150 244,205 C244,272 192,308 128,308 "
            "C64,308 12,272 12,205 C12,150 56,12 128,12 Z")
CRACK = "0,150 30,172 60,146 92,176 122,144 152,178 184,146 214,174 256,148"


def egg_markup() -> str:
    spots = ('<g fill="#77B255"><ellipse cx="90" cy="90" rx="20" ry="16"/>'
             '<ellipse cx="168" cy="128" rx="28" ry="22"/><ellipse cx="80" cy="200" rx="26" ry="20"/>'
             '<ellipse cx="170" cy="236" rx="22" ry="18"/><ellipse cx="128" cy="170" rx="12" ry="10"/>'
             '<ellipse cx="120" cy="272" rx="14" ry="10"/><ellipse cx="140" cy="56" rx="12" ry="9"/></g>')
    return (f'<path d="{EGG_PATH}" fill="#F3EAD3" stroke="#CDBB8E" stroke-width="6"/>{spots}'
            f'<ellipse cx="84" cy="120" rx="16" ry="34" fill="#FFFFFF" opacity="0.5" '
            f'transform="rotate(20 84 120)"/>')


def egg_half(top: bool) -> str:
    """One shell half on the full egg's canvas, so the two halves line up when stacked."""
    corners = "256,0 0,0" if top else "256,320 0,320"
    defs = f'<clipPath id="half"><polygon points="{CRACK} {corners}"/></clipPath>'
    edge = (f'<polyline points="{CRACK}" fill="none" stroke="#CDBB8E" stroke-width="6" '
            f'stroke-linejoin="round"/>')
    return document(256, 320, f'<g clip-path="url(#half)">{egg_markup()}{edge}</g>', defs=defs)


def bowl_mia() -> tuple[str, int, int]:
    body = ('<ellipse cx="160" cy="64" rx="140" ry="26" fill="#8A4B38"/>'
            '<g fill="#B5743D"><circle cx="120" cy="58" r="10"/><circle cx="150" cy="52" r="10"/>'
            '<circle cx="186" cy="58" r="10"/><circle cx="210" cy="52" r="9"/></g>'
            '<path d="M20,64 Q160,96 300,64 L270,174 Q160,196 50,174 Z" fill="#DD2E44"/>'
            '<path d="M20,64 Q160,96 300,64" fill="none" stroke="#BE1931" stroke-width="10"/>'
            + text(160, 156, "MIA", 70, fill=WHITE))
    return document(320, 192, body), 320, 192


def number_card(upside_down: bool) -> tuple[str, int, int]:
    rot = ' transform="rotate(180 128 160)"' if upside_down else ""
    body = (f'<rect x="6" y="6" width="244" height="308" rx="26" fill="{WHITE}" stroke="#CCD6DD" '
            f'stroke-width="8"/><g{rot}>{text(128, 238, "6", 230, fill="#3B88C3")}</g>')
    return document(256, 320, body), 256, 320


def cake_candles() -> tuple[str, int, int]:
    body = ['<ellipse cx="160" cy="292" rx="150" ry="22" fill="#CCD6DD"/>',
            '<rect x="40" y="176" width="240" height="112" rx="14" fill="#F7A4C0"/>',
            '<rect x="40" y="240" width="240" height="12" fill="#EA7FA6"/>',
            '<path d="M40,186 Q40,168 60,168 L260,168 Q280,168 280,186 L280,200 '
            'Q268,214 256,200 Q244,224 226,200 Q210,216 196,200 Q178,226 162,200 '
            'Q146,214 132,200 Q114,222 98,200 Q84,214 70,200 Q56,220 40,200 Z" fill="#FFFFFF"/>']
    xs = [72, 116, 160, 204, 248]
    for i, x in enumerate(xs):
        body.append(f'<rect x="{x - 8}" y="104" width="16" height="68" rx="4" fill="#55ACEE"/>')
        body.append(f'<path d="M{x - 8},120 l16,-8 M{x - 8},140 l16,-8 M{x - 8},160 l16,-8" '
                    f'stroke="#FFFFFF" stroke-width="5"/>')
        if i in (1, 3):  # the two blown out: wick and a curl of smoke
            body.append(f'<rect x="{x - 1.5}" y="94" width="3" height="12" fill="#292F33"/>')
            body.append(f'<path d="M{x},90 c-14,-12 14,-22 0,-36 c-12,-12 10,-20 4,-32" '
                        f'fill="none" stroke="#99AAB5" stroke-width="5" stroke-linecap="round" '
                        f'opacity="0.8"/>')
        else:
            body.append(f'<path d="M{x},58 C{x + 14},78 {x + 14},94 {x},100 C{x - 14},94 '
                        f'{x - 14},78 {x},58 Z" fill="#FFAC33"/>')
            body.append(f'<ellipse cx="{x}" cy="88" rx="5" ry="9" fill="#FFE8B6"/>')
    return document(320, 320, "".join(body)), 320, 320


def table() -> tuple[str, int, int]:
    body = (f'<g fill="{DARK_BROWN}"><rect x="78" y="80" width="18" height="120" rx="4"/>'
            f'<rect x="288" y="80" width="18" height="120" rx="4"/></g>'
            f'<path d="M56,30 L328,30 L368,66 L16,66 Z" fill="{WOOD_LIGHT}"/>'
            f'<rect x="16" y="66" width="352" height="26" rx="4" fill="{BROWN}"/>'
            f'<g fill="#A0553E"><rect x="36" y="90" width="24" height="156" rx="5"/>'
            f'<rect x="324" y="90" width="24" height="156" rx="5"/></g>')
    return document(384, 256, body), 384, 256


def leaf_bunch() -> tuple[str, int, int]:
    rng = random.Random(16)
    leaves = []
    for i in range(16):
        a = rng.uniform(0, 360)
        r = rng.uniform(0, 62)
        cx = 128 + r * math.cos(math.radians(a))
        cy = 128 + r * math.sin(math.radians(a))
        colour = [DARK_GREEN, GREEN, "#3E721D", "#86C25E"][i % 4]
        leaves.append(f'<ellipse cx="{cx:.0f}" cy="{cy:.0f}" rx="46" ry="24" fill="{colour}" '
                      f'transform="rotate({rng.uniform(0, 180):.0f} {cx:.0f} {cy:.0f})"/>')
    core = f'<circle cx="128" cy="128" r="70" fill="{DARK_GREEN}"/>'
    return document(256, 256, core + "".join(leaves)), 256, 256


def coconut() -> tuple[str, int, int]:
    defs = ('<radialGradient id="shell" cx="0.4" cy="0.35" r="0.7">'
            '<stop offset="0" stop-color="#A0623F"/><stop offset="1" stop-color="#5C2E17"/>'
            '</radialGradient>')
    fibres = "".join(f'<path d="M{60 + i * 18},{70 + (i % 3) * 10} q10,40 -4,90" fill="none" '
                     f'stroke="#C58A5C" stroke-width="3" opacity="0.5"/>' for i in range(8))
    body = (f'<circle cx="128" cy="132" r="112" fill="url(#shell)"/>{fibres}'
            '<g fill="#2E160A"><circle cx="104" cy="82" r="11"/><circle cx="146" cy="78" r="11"/>'
            '<circle cx="126" cy="112" r="11"/></g>')
    return document(256, 256, body, defs=defs), 256, 256


def leaf(back: bool) -> tuple[str, int, int]:
    fill, vein = ("#B5DB98", "#86C25E") if back else (GREEN, DARK_GREEN)
    path = "M160,14 C262,60 300,190 160,290 C20,190 58,60 160,14 Z"
    veins = "".join(f'<path d="M160,{y} Q{160 + s * 50},{y - 16} {160 + s * 86},{y - 44}" '
                    f'fill="none" stroke="{vein}" stroke-width="{7 if back else 5}" '
                    f'stroke-linecap="round"/>'
                    for y in (90, 150, 210) for s in (-1, 1))
    body = (f'<path d="M160,286 L160,316" stroke="{DARK_GREEN}" stroke-width="12" '
            f'stroke-linecap="round"/><path d="{path}" fill="{fill}"/>'
            f'<path d="M160,30 L160,290" stroke="{vein}" stroke-width="{10 if back else 7}" '
            f'stroke-linecap="round"/>{veins}')
    if not back:
        body += '<ellipse cx="116" cy="96" rx="14" ry="40" fill="#FFFFFF" opacity="0.25" transform="rotate(25 116 96)"/>'
    return document(320, 320, body), 320, 320


def fire_out(emoji_dir: Path) -> tuple[str, int, int]:
    """The campfire put out: its log in a puff of smoke that covers all the flames were."""
    puffs = ((128, 156, 100), (64, 118, 60), (192, 118, 60), (128, 78, 70), (84, 52, 44),
             (172, 52, 44), (128, 26, 30), (40, 180, 44), (216, 180, 44), (44, 214, 40),
             (212, 214, 40), (128, 226, 30))
    body = "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#CCD6DD"/>' for x, y, r in puffs)
    body += "".join(f'<circle cx="{x - r * 0.25:.0f}" cy="{y - r * 0.25:.0f}" r="{r * 0.55:.0f}" '
                    f'fill="#E1E8ED"/>' for x, y, r in puffs)
    body += Emoji(emoji_dir, "1fab5").markup(62, 96, 132)
    return document(256, 256, body), 256, 256


def cookie_plate(emoji_dir: Path) -> tuple[str, int, int]:
    cookie = Emoji(emoji_dir, "1f36a")
    body = plate(False)
    for x, y, s in ((44, 96, 64), (96, 100, 64), (148, 96, 64), (70, 70, 62), (122, 68, 62)):
        body += cookie.markup(x, y, s)
    return document(256, 256, body), 256, 256


def arrow() -> tuple[str, int, int]:
    body = ('<path d="M12,44 L150,44 L150,12 L244,64 L150,116 L150,84 L12,84 Z" fill="#FFCC4D" '
            'stroke="#F4900C" stroke-width="10" stroke-linejoin="round"/>'
            '<path d="M24,54 L156,54" stroke="#FFFFFF" stroke-width="6" stroke-linecap="round" '
            'opacity="0.7"/>')
    return document(256, 128, body), 256, 128


def cake_cut() -> tuple[str, int, int]:
    """A round layer cake on its stand, seen from the front and above, cut across twice.

    From above alone it read as a pizza: the side shows the sponge and cream layers, the top a
    cream rim and strawberries, and the two cuts run down the front so the four pieces show.
    """
    top = 'M40,130 A120,48 0 0 1 280,130 A120,48 0 0 1 40,130 Z'
    body = ['<ellipse cx="160" cy="266" rx="150" ry="30" fill="#CCD6DD"/>',
            '<rect x="148" y="244" width="24" height="30" fill="#AAB8C2"/>',
            '<ellipse cx="160" cy="246" rx="136" ry="26" fill="#E1E8ED"/>',
            # The side: sponge, a cream layer, sponge, the pink icing running over the edge.
            '<path d="M40,130 L40,222 A120,48 0 0 0 280,222 L280,130 Z" fill="#F5CF8E"/>',
            '<path d="M40,170 A120,48 0 0 0 280,170 L280,186 A120,48 0 0 1 40,186 Z" fill="#FFFFFF"/>',
            '<path d="M40,130 L40,150 Q54,170 66,152 Q80,176 96,156 Q112,180 128,160 Q144,182 160,162 '
            'Q176,182 192,160 Q208,180 224,156 Q240,176 254,152 Q266,170 280,150 L280,130 Z" '
            'fill="#F4ABBA"/>',
            f'<path d="{top}" fill="#F4ABBA"/>',
            f'<path d="{top}" fill="none" stroke="#FFFFFF" stroke-width="9" stroke-dasharray="3 19" '
            'stroke-linecap="round" transform="translate(160 130) scale(0.82) translate(-160 -130)"/>',
            # The two cuts: across the top and down the front of the side.
            '<g stroke="#8A4B38" stroke-width="6" stroke-linecap="round" opacity="0.85">'
            '<path d="M42,130 L278,130"/><path d="M160,83 L160,178 L160,268"/></g>',
            '<g fill="#DD2E44"><circle cx="100" cy="112" r="11"/><circle cx="220" cy="112" r="11"/>'
            '<circle cx="104" cy="150" r="11"/><circle cx="216" cy="150" r="11"/></g>',
            '<g fill="#77B255"><path d="M96,103 l4,-8 l4,8 Z"/><path d="M216,103 l4,-8 l4,8 Z"/></g>']
    return document(320, 300, "".join(body)), 320, 300


def footprint_big() -> tuple[str, int, int]:
    """An elephant's footprint in the mud: a big round dent with toe nails at the front."""
    body = ('<ellipse cx="128" cy="140" rx="118" ry="104" fill="#8A6A4A" opacity="0.55"/>'
            '<ellipse cx="128" cy="146" rx="100" ry="88" fill="#6B4E34" opacity="0.8"/>'
            '<g fill="#4A3422"><ellipse cx="62" cy="74" rx="20" ry="15"/>'
            '<ellipse cx="104" cy="56" rx="21" ry="16"/><ellipse cx="152" cy="56" rx="21" ry="16"/>'
            '<ellipse cx="194" cy="74" rx="20" ry="15"/></g>')
    return document(256, 256, body), 256, 256


def cave() -> tuple[str, int, int]:
    """A rocky hill with a dark cave mouth, snow on its top: a bear's winter den."""
    body = ('<path d="M8,300 C20,150 90,40 200,36 C310,40 372,150 376,300 Z" fill="#8899A6"/>'
            '<path d="M70,110 C110,60 160,42 200,40 C250,42 300,70 326,118 C290,96 250,100 220,84 '
            'C190,100 150,92 120,112 C100,100 84,104 70,110 Z" fill="#FFFFFF"/>'
            '<path d="M40,300 C60,240 70,200 110,180" fill="none" stroke="#66757F" stroke-width="8" '
            'stroke-linecap="round"/><path d="M330,300 C320,250 300,220 286,200" fill="none" '
            'stroke="#66757F" stroke-width="8" stroke-linecap="round"/>'
            '<path d="M110,300 C110,210 150,156 196,156 C246,156 282,210 282,300 Z" fill="#292F33"/>')
    return document(384, 300, body), 384, 300


def squares_grid() -> tuple[str, int, int]:
    """A window of four panes in one frame: four small squares and the big one around them."""
    body = ('<rect x="20" y="20" width="216" height="216" fill="#BDDDF4"/>'
            '<g fill="none" stroke="#3B88C3" stroke-width="14" stroke-linejoin="round">'
            '<rect x="20" y="20" width="216" height="216"/><path d="M128,20 L128,236 M20,128 L236,128"/>'
            '</g>')
    return document(256, 256, body), 256, 256


def candle(height: int) -> tuple[str, int, int]:
    """A lit candle standing on a saucer; its wax is HEIGHT of 220 px tall."""
    top = 270 - height
    body = ('<ellipse cx="64" cy="280" rx="56" ry="12" fill="#AAB8C2"/>'
            f'<rect x="40" y="{top}" width="48" height="{height}" rx="8" fill="#F5F8FA" stroke="#CCD6DD" '
            f'stroke-width="4"/>'
            f'<path d="M48,{top + 4} q6,20 0,34" stroke="#E1E8ED" stroke-width="6" fill="none"/>'
            f'<rect x="62" y="{top - 14}" width="4" height="16" fill="#292F33"/>'
            f'<path d="M64,{top - 58} C80,{top - 38} 80,{top - 22} 64,{top - 14} '
            f'C48,{top - 22} 48,{top - 38} 64,{top - 58} Z" fill="#FFAC33"/>'
            f'<ellipse cx="64" cy="{top - 24}" rx="6" ry="10" fill="#FFE8B6"/>')
    return document(128, 300, body), 128, 300


def cobweb() -> tuple[str, int, int]:
    """A thick, dusty cobweb: a grey veil with its threads, which hides what hangs behind it."""
    spokes = "".join(f'<path d="M128,128 L{128 + 122 * math.cos(math.radians(a)):.0f},'
                     f'{128 + 122 * math.sin(math.radians(a)):.0f}"/>' for a in range(0, 360, 45))
    rings = "".join('<polygon points="' + " ".join(
        f'{128 + r * math.cos(math.radians(a)):.0f},{128 + r * math.sin(math.radians(a)):.0f}'
        for a in range(0, 360, 45)) + '"/>' for r in (30, 60, 90, 118))
    body = ('<circle cx="128" cy="128" r="122" fill="#D5DBE0" opacity="0.95"/>'
            f'<g fill="none" stroke="#8899A6" stroke-width="5" stroke-linejoin="round">{spokes}{rings}</g>')
    return document(256, 256, body), 256, 256


def week_strip() -> tuple[str, int, int]:
    """Seven day cards in a row, the last one (Sunday) red: a week to count back on, no words."""
    body = []
    for i in range(7):
        x = 8 + i * 72
        colour = "#DD2E44" if i == 6 else "#3B88C3"
        body.append(f'<rect x="{x}" y="8" width="64" height="80" rx="10" fill="#FFFFFF" '
                    f'stroke="{colour}" stroke-width="5"/><rect x="{x}" y="8" width="64" height="22" '
                    f'rx="8" fill="{colour}"/>')
    return document(520, 96, "".join(body)), 520, 96


def string() -> tuple[str, int, int]:
    """A kite's string: a long, gently sagging line (stretched to the length it needs)."""
    body = ('<path d="M10,12 Q512,40 1014,12" fill="none" stroke="#FFFFFF" stroke-width="16" '
            'stroke-linecap="round"/><path d="M10,12 Q512,40 1014,12" fill="none" '
            'stroke="#8A4B38" stroke-width="9" stroke-linecap="round"/>')
    return document(1024, 48, body), 1024, 48


def render_all(r: Renderer, emoji_dir: Path) -> None:
    backgrounds = {
        "bg_garden": (bg_garden(), 1280, 720),
        "bg_room": (bg_room(), 1280, 720),
        "bg_sky": (bg_sky(), 1280, 720),
        "bg_beach": (bg_beach(), 1280, 720),
        "bg_race": (bg_race(), 1280, 720),
        "bg_pond": (bg_pond(), 1280, 720),
        "bg_farm_wide": (bg_farm_wide(), 2560, 720),
        "bg_pond_wide": (bg_pond(3840, 720, seed=8), 3840, 720),
    }
    for name, (svg, w, h) in backgrounds.items():
        r.render(f"sprites/{name}.png", svg, w, h, "drawn")
    pieces = {
        "arrow": arrow(), "bush": bush(), "shelf": shelf(), "fence": fence(), "stool": stool(),
        "tank": tank(), "mud": mud(), "fog": fog(), "dust": dust(),
        "window_night": window_night(), "crumbs": crumbs(), "bowl_mia": bowl_mia(),
        "card_6": number_card(False), "card_6_upside": number_card(True),
        "cake_candles": cake_candles(), "table": table(), "leaf_bunch": leaf_bunch(),
        "coconut": coconut(), "leaf_front": leaf(False), "leaf_back": leaf(True),
        "plate_crumbs": (document(256, 256, plate(True)), 256, 256),
        "egg_big": (document(256, 320, egg_markup()), 256, 320),
        "egg_top": (egg_half(True), 256, 320),
        "egg_bottom": (egg_half(False), 256, 320),
        "cake_cut": cake_cut(), "string": string(), "box_open": box_open(), "paperclip": paperclip(),
        "footprint_big": footprint_big(), "cave": cave(),
        "squares_grid": squares_grid(), "candle_tall": candle(200), "candle_mid": candle(130),
        "candle_short": candle(60), "week_strip": week_strip(), "cobweb": cobweb(),
    }
    for name, (svg, w, h) in pieces.items():
        r.render(f"sprites/{name}.png", svg, w, h, "drawn")
    svg, w, h = rooster(emoji_dir)
    r.render("sprites/rooster.png", svg, w, h, "emoji 1f413 with a drawn tail and comb")
    svg, w, h = fire_out(emoji_dir)
    r.render("sprites/fire_out.png", svg, w, h, "emoji 1fab5 in a drawn puff of smoke")
    svg, w, h = cookie_plate(emoji_dir)
    r.render("sprites/cookie_plate.png", svg, w, h, "emoji 1f36a on a drawn plate")

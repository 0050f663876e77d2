"""Interface pictures: buttons, icons, panels, marks, counters, splash and menu art.

Buttons and panels carry no text: labels are drawn by the game in its font so that they
can be translated. Icons are white glyphs on a transparent 128 px square, made to sit on
the round buttons; marks (tick, cross, star, coin, lock, bulb) are full colour.
"""

from __future__ import annotations

import math
import random
from pathlib import Path

from render import Emoji, Renderer, document, text

BUTTONS = {
    "green": ("#8EE26B", "#4CAF50", "#2E7D32"),
    "blue": ("#7CCBFF", "#2196F3", "#1565C0"),
    "orange": ("#FFC470", "#FF9800", "#D35400"),
    "red": ("#FF8A80", "#E53935", "#B71C1C"),
    "purple": ("#D7A8E6", "#9C27B0", "#6A1B9A"),
    "yellow": ("#FFE680", "#FFC107", "#C79100"),
}


def _vgrad(gid: str, top: str, bottom: str) -> str:
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def _star_path(cx: float, cy: float, r_out: float, r_in: float, points: int = 5) -> str:
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.pi / points * i - math.pi / 2
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return "M" + " L".join(pts) + " Z"


def button(colours: tuple[str, str, str], w: int = 384, h: int = 128, round_: bool = False) -> str:
    light, base, dark = colours
    rx = h / 2 - 8 if not round_ else (w - 12) / 2
    defs = _vgrad("face", light, base)
    body = (f'<rect x="6" y="14" width="{w - 12}" height="{h - 20}" rx="{rx}" fill="{dark}"/>'
            f'<rect x="6" y="6" width="{w - 12}" height="{h - 20}" rx="{rx}" fill="url(#face)" '
            f'stroke="#FFFFFF" stroke-width="6"/>'
            f'<rect x="{w * 0.12}" y="14" width="{w * 0.76}" height="{(h - 20) * 0.28}" '
            f'rx="{(h - 20) * 0.14}" fill="#FFFFFF" opacity="0.35"/>')
    return document(w, h, body, defs=defs)


def answer_button() -> str:
    w, h = 320, 128
    body = (f'<rect x="6" y="14" width="{w - 12}" height="{h - 20}" rx="36" fill="#9FB8CC"/>'
            f'<rect x="6" y="6" width="{w - 12}" height="{h - 20}" rx="36" fill="#FFFFFF" '
            f'stroke="#3B88C3" stroke-width="8"/>')
    return document(w, h, body)


# ------------------------------------------------------------------ icons (white glyphs)

W = "#FFFFFF"
ICONS: dict[str, str] = {
    "home": f'<path d="M64,14 L118,60 L102,60 L102,112 L74,112 L74,82 L54,82 L54,112 L26,112 '
            f'L26,60 L10,60 Z" fill="{W}" stroke-linejoin="round"/>',
    "retry": f'<path d="M100,64 A36,36 0 1 1 84,34" fill="none" stroke="{W}" stroke-width="16" '
             f'stroke-linecap="round"/><path d="M70,12 L110,28 L78,58 Z" fill="{W}"/>',
    "next": f'<path d="M18,50 L70,50 L70,22 L116,64 L70,106 L70,78 L18,78 Z" fill="{W}" '
            f'stroke="{W}" stroke-width="6" stroke-linejoin="round"/>',
    "back": f'<path d="M110,50 L58,50 L58,22 L12,64 L58,106 L58,78 L110,78 Z" fill="{W}" '
            f'stroke="{W}" stroke-width="6" stroke-linejoin="round"/>',
    "pause": f'<rect x="30" y="20" width="24" height="88" rx="8" fill="{W}"/>'
             f'<rect x="74" y="20" width="24" height="88" rx="8" fill="{W}"/>',
    "play": f'<path d="M38,18 L108,64 L38,110 Z" fill="{W}" stroke="{W}" stroke-width="10" '
            f'stroke-linejoin="round"/>',
    "sound_on": f'<path d="M14,46 L38,46 L66,20 L66,108 L38,82 L14,82 Z" fill="{W}" '
                f'stroke="{W}" stroke-width="4" stroke-linejoin="round"/>'
                f'<path d="M82,44 Q94,64 82,84 M96,30 Q118,64 96,98" fill="none" stroke="{W}" '
                f'stroke-width="9" stroke-linecap="round"/>',
    "sound_off": f'<path d="M14,46 L38,46 L66,20 L66,108 L38,82 L14,82 Z" fill="{W}" '
                 f'stroke="{W}" stroke-width="4" stroke-linejoin="round"/>'
                 f'<path d="M82,46 L114,82 M114,46 L82,82" stroke="{W}" stroke-width="10" '
                 f'stroke-linecap="round"/>',
    "music_on": f'<path d="M48,30 L108,16 L108,90" fill="none" stroke="{W}" stroke-width="10" '
                f'stroke-linejoin="round"/><path d="M48,30 L48,100" stroke="{W}" stroke-width="10"/>'
                f'<ellipse cx="34" cy="100" rx="18" ry="14" fill="{W}"/>'
                f'<ellipse cx="94" cy="90" rx="18" ry="14" fill="{W}"/>',
    "music_off": f'<path d="M48,30 L108,16 L108,90" fill="none" stroke="{W}" stroke-width="10" '
                 f'stroke-linejoin="round"/><path d="M48,30 L48,100" stroke="{W}" '
                 f'stroke-width="10"/><ellipse cx="34" cy="100" rx="18" ry="14" fill="{W}"/>'
                 f'<ellipse cx="94" cy="90" rx="18" ry="14" fill="{W}"/>'
                 f'<path d="M14,14 L114,114" stroke="#E53935" stroke-width="12" '
                 f'stroke-linecap="round"/>',
    "hint": f'<path d="M64,10 C34,10 20,32 20,52 C20,70 32,80 40,90 L88,90 C96,80 108,70 108,52 '
            f'C108,32 94,10 64,10 Z" fill="{W}"/><rect x="42" y="96" width="44" height="10" '
            f'rx="5" fill="{W}"/><rect x="48" y="110" width="32" height="10" rx="5" fill="{W}"/>',
    "video": f'<rect x="10" y="30" width="80" height="68" rx="12" fill="{W}"/>'
             f'<path d="M96,52 L120,36 L120,92 L96,76 Z" fill="{W}" stroke="{W}" '
             f'stroke-width="6" stroke-linejoin="round"/><path d="M40,48 L64,64 L40,80 Z" '
             f'fill="#2196F3"/>',
    "close": f'<path d="M26,26 L102,102 M102,26 L26,102" stroke="{W}" stroke-width="20" '
             f'stroke-linecap="round"/>',
    "lock": f'<path d="M40,58 L40,40 A24,24 0 0 1 88,40 L88,58" fill="none" stroke="{W}" '
            f'stroke-width="14"/><rect x="24" y="56" width="80" height="60" rx="12" fill="{W}"/>',
    "more": "".join(f'<rect x="{x}" y="{y}" width="44" height="44" rx="10" fill="{W}"/>'
                    for x in (16, 68) for y in (16, 68)),
    "rate": f'<path d="{_star_path(64, 68, 56, 24)}" fill="{W}" stroke="{W}" stroke-width="6" '
            f'stroke-linejoin="round"/>',
    "camera": f'<rect x="10" y="36" width="108" height="76" rx="14" fill="{W}"/>'
              f'<rect x="40" y="22" width="48" height="22" rx="6" fill="{W}"/>'
              f'<circle cx="64" cy="74" r="24" fill="#2196F3"/><circle cx="64" cy="74" r="14" '
              f'fill="{W}"/>',
    "trophy": f'<path d="M32,14 L96,14 L96,46 C96,72 80,84 64,84 C48,84 32,72 32,46 Z" fill="{W}"/>'
              f'<path d="M32,24 C8,24 10,58 36,60 M96,24 C120,24 118,58 92,60" fill="none" '
              f'stroke="{W}" stroke-width="9"/><rect x="56" y="82" width="16" height="18" '
              f'fill="{W}"/><rect x="36" y="100" width="56" height="16" rx="6" fill="{W}"/>',
    "settings": "".join(f'<rect x="56" y="4" width="16" height="30" rx="5" fill="{W}" '
                        f'transform="rotate({a} 64 64)"/>' for a in range(0, 360, 45))
                + f'<circle cx="64" cy="64" r="36" fill="{W}"/><circle cx="64" cy="64" r="14" '
                  f'fill="#2196F3"/>',
}


# ------------------------------------------------------------------ marks (full colour)

def coin() -> str:
    body = ('<circle cx="128" cy="134" r="112" fill="#C77C02"/>'
            '<circle cx="128" cy="124" r="112" fill="#F4B400"/>'
            '<circle cx="128" cy="124" r="86" fill="#FFD54F" stroke="#E8A000" stroke-width="8"/>'
            f'<path d="{_star_path(128, 128, 54, 24)}" fill="#F4B400"/>'
            '<ellipse cx="88" cy="74" rx="22" ry="12" fill="#FFFFFF" opacity="0.55" '
            'transform="rotate(-30 88 74)"/>')
    return document(256, 256, body)


def star(lit: bool) -> str:
    fill, edge, shade = ("#FFD54F", "#F4900C", "#FFB300") if lit else ("#E1E8ED", "#99AAB5",
                                                                        "#CCD6DD")
    body = (f'<path d="{_star_path(128, 138, 118, 52)}" fill="{edge}" stroke="{edge}" '
            f'stroke-width="16" stroke-linejoin="round"/>'
            f'<path d="{_star_path(128, 138, 104, 46)}" fill="{fill}" stroke="{shade}" '
            f'stroke-width="6" stroke-linejoin="round"/>')
    if lit:
        body += ('<ellipse cx="100" cy="100" rx="16" ry="28" fill="#FFFFFF" opacity="0.6" '
                 'transform="rotate(35 100 100)"/>')
    return document(256, 256, body)


def tick() -> str:
    d = "M40,136 L104,200 L220,64"
    body = (f'<path d="{d}" fill="none" stroke="#FFFFFF" stroke-width="64" stroke-linecap="round" '
            f'stroke-linejoin="round"/><path d="{d}" fill="none" stroke="#43A047" '
            f'stroke-width="40" stroke-linecap="round" stroke-linejoin="round"/>')
    return document(256, 256, body)


def cross() -> str:
    d = "M56,56 L200,200 M200,56 L56,200"
    body = (f'<path d="{d}" fill="none" stroke="#FFFFFF" stroke-width="64" stroke-linecap="round"/>'
            f'<path d="{d}" fill="none" stroke="#E53935" stroke-width="40" stroke-linecap="round"/>')
    return document(256, 256, body)


def lock() -> str:
    body = ('<path d="M78,118 L78,82 A50,50 0 0 1 178,82 L178,118" fill="none" stroke="#8899A6" '
            'stroke-width="28"/><rect x="40" y="110" width="176" height="132" rx="26" '
            'fill="#C77C02"/><rect x="40" y="104" width="176" height="126" rx="26" fill="#FFC107"/>'
            '<circle cx="128" cy="158" r="20" fill="#7A4A00"/><rect x="118" y="162" width="20" '
            'height="44" rx="8" fill="#7A4A00"/>')
    return document(256, 256, body)


def hint_bulb() -> str:
    rays = "".join(f'<rect x="122" y="4" width="12" height="28" rx="6" fill="#FFCC4D" '
                   f'transform="rotate({a} 128 112)"/>' for a in (-70, -35, 0, 35, 70))
    body = (rays + '<path d="M128,40 C84,40 62,72 62,102 C62,130 80,144 92,160 L164,160 '
            'C176,144 194,130 194,102 C194,72 172,40 128,40 Z" fill="#FFD54F" stroke="#F4900C" '
            'stroke-width="8"/><ellipse cx="104" cy="88" rx="12" ry="22" fill="#FFFFFF" '
            'opacity="0.7" transform="rotate(25 104 88)"/>'
            '<rect x="92" y="164" width="72" height="22" rx="8" fill="#99AAB5"/>'
            '<rect x="96" y="190" width="64" height="20" rx="8" fill="#8899A6"/>'
            '<rect x="108" y="214" width="40" height="18" rx="8" fill="#66757F"/>')
    return document(256, 256, body)


def panel() -> str:
    body = ('<rect x="10" y="22" width="780" height="568" rx="56" fill="#E0A030"/>'
            '<rect x="10" y="10" width="780" height="568" rx="56" fill="#FFF6E0" stroke="#F4900C" '
            'stroke-width="12"/><rect x="40" y="40" width="720" height="508" rx="36" '
            'fill="#FFFBF0"/>')
    return document(800, 600, body)


def ribbon() -> str:
    body = ('<path d="M0,40 L80,40 L80,120 L0,120 L30,80 Z M640,40 L560,40 L560,120 L640,120 '
            'L610,80 Z" fill="#B71C1C"/><path d="M60,110 L80,130 L80,110 Z M580,110 L560,130 '
            'L560,110 Z" fill="#7F0000"/><rect x="60" y="10" width="520" height="100" rx="18" '
            'fill="#E53935"/><rect x="76" y="20" width="488" height="16" rx="8" fill="#FFFFFF" '
            'opacity="0.3"/>')
    return document(640, 140, body)


def question_panel() -> str:
    body = ('<rect x="8" y="8" width="1584" height="224" rx="64" fill="#FFFFFF" opacity="0.9" '
            'stroke="#3B88C3" stroke-width="8"/>')
    return document(1600, 240, body)


def hud_pill() -> str:
    return document(320, 96, '<rect x="4" y="4" width="312" height="88" rx="44" fill="#000000" '
                             'opacity="0.35"/>')


def level_button(kind: str) -> str:
    colours = {"open": ("#FFE680", "#FFC107", "#C79100"), "locked": ("#E1E8ED", "#AAB8C2",
                                                                     "#66757F"),
               "done": ("#8EE26B", "#4CAF50", "#2E7D32")}[kind]
    light, base, dark = colours
    defs = _vgrad("face", light, base)
    body = (f'<rect x="8" y="18" width="176" height="166" rx="36" fill="{dark}"/>'
            f'<rect x="8" y="8" width="176" height="166" rx="36" fill="url(#face)" stroke="#FFFFFF" '
            f'stroke-width="8"/><rect x="30" y="18" width="132" height="36" rx="18" fill="#FFFFFF" '
            f'opacity="0.35"/>')
    if kind == "locked":
        # A small padlock in the corner: the level map writes the level's number over the
        # middle, so a page of locked levels still says which is which.
        body += ('<g transform="translate(124 2) scale(0.48)">'
                 '<path d="M40,58 L40,40 A24,24 0 0 1 88,40 L88,58" fill="none" stroke="#66757F" '
                 'stroke-width="14"/><rect x="24" y="56" width="80" height="60" rx="12" '
                 'fill="#66757F"/></g>')
    if kind == "done":
        body += (f'<path d="{_star_path(160, 36, 30, 13)}" fill="#FFD54F" stroke="#F4900C" '
                 f'stroke-width="5" stroke-linejoin="round"/>')
    return document(192, 192, body, defs=defs)


def bar(fill: bool) -> str:
    if fill:
        defs = _vgrad("g", "#B9F07A", "#4CAF50")
        body = '<rect x="8" y="8" width="624" height="48" rx="24" fill="url(#g)"/>'
        body += '<rect x="24" y="14" width="592" height="12" rx="6" fill="#FFFFFF" opacity="0.4"/>'
        return document(640, 64, body, defs=defs)
    return document(640, 64, '<rect x="3" y="3" width="634" height="58" rx="29" fill="#263238" '
                             'opacity="0.55" stroke="#FFFFFF" stroke-width="6"/>')


def particle_star() -> str:
    return document(64, 64, f'<path d="{_star_path(32, 34, 30, 13)}" fill="#FFE066" '
                            f'stroke="#FFFFFF" stroke-width="3" stroke-linejoin="round"/>')


def particle_dot() -> str:
    defs = ('<radialGradient id="g"><stop offset="0" stop-color="#FFFFFF"/>'
            '<stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/></radialGradient>')
    return document(32, 32, '<circle cx="16" cy="16" r="16" fill="url(#g)"/>', defs=defs)


def confetti() -> str:
    rng = random.Random(21)
    colours = ["#E53935", "#FFC107", "#4CAF50", "#2196F3", "#9C27B0", "#FF9800"]
    body = "".join(f'<rect x="{rng.uniform(4, 48):.0f}" y="{rng.uniform(4, 48):.0f}" width="12" '
                   f'height="6" rx="2" fill="{colours[i % 6]}" '
                   f'transform="rotate({rng.uniform(0, 180):.0f} 32 32)"/>' for i in range(6))
    return document(64, 64, body)


# ------------------------------------------------------------------ scenery and title art

def _pattern_background(w: int, h: int, top: str, bottom: str, seed: int) -> str:
    rng = random.Random(seed)
    defs = _vgrad("bg", top, bottom)
    shapes = []
    for _ in range(26):
        x, y, s = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(40, 90)
        if rng.random() < 0.5:
            shapes.append(text(x, y, "?", s * 1.4, fill="#FFFFFF", rotate=rng.uniform(-25, 25)))
        else:
            shapes.append(f'<path d="{_star_path(x, y, s / 2, s / 4.4)}" fill="#FFFFFF"/>')
    body = (f'<rect width="{w}" height="{h}" fill="url(#bg)"/>'
            f'<g opacity="0.14">{"".join(shapes)}</g>')
    return document(w, h, body, defs=defs)


def _title(cx: float, y1: float, y2: float, size: float) -> str:
    words = [("Pocket", y1, "#FFC107"), ("Riddles", y2, "#FF7043")]
    out = []
    for word, y, colour in words:
        out.append(text(cx, y + size * 0.06, word, size, fill="#4A148C", stroke="#4A148C",
                        stroke_width=size * 0.22))
        out.append(text(cx, y, word, size, fill=colour, stroke="#FFFFFF",
                        stroke_width=size * 0.12))
    return "".join(out)


def logo(emoji_dir: Path) -> str:
    q = Emoji(emoji_dir, "2753")
    body = (_title(470, 160, 330, 150) + q.markup(820, 70, 180, rotate=14))
    return document(1024, 384, body)


def splash(emoji_dir: Path) -> str:
    w, h = 1280, 720
    defs = ('<radialGradient id="bg" cx="0.5" cy="0.45" r="0.75"><stop offset="0" '
            'stop-color="#B388FF"/><stop offset="1" stop-color="#5E35B1"/></radialGradient>')
    rng = random.Random(22)
    stars = "".join(f'<path d="{_star_path(rng.uniform(0, w), rng.uniform(0, h), s, s * 0.45)}" '
                    f'fill="#FFFFFF" opacity="{rng.uniform(0.2, 0.6):.2f}"/>'
                    for s in [rng.uniform(6, 16) for _ in range(40)])
    owl, frog, crown = Emoji(emoji_dir, "1f989"), Emoji(emoji_dir, "1f438"), Emoji(emoji_dir, "1f451")
    bulb, rainbow = Emoji(emoji_dir, "1f4a1"), Emoji(emoji_dir, "1f308")
    q = Emoji(emoji_dir, "2753")
    body = (f'<rect width="{w}" height="{h}" fill="url(#bg)"/>{stars}'
            + rainbow.markup(40, 420, 300) + owl.markup(70, 110, 230)
            + frog.markup(960, 450, 220) + crown.markup(1015, 380, 110)
            + bulb.markup(1010, 80, 190, rotate=12) + q.markup(360, 500, 120, rotate=-12)
            + q.markup(800, 520, 90, rotate=16)
            + _title(640, 300, 460, 170))
    return document(w, h, body, defs=defs)


def app_icon(emoji_dir: Path) -> str:
    defs = ('<radialGradient id="bg" cx="0.5" cy="0.4" r="0.8"><stop offset="0" '
            'stop-color="#B388FF"/><stop offset="1" stop-color="#5E35B1"/></radialGradient>')
    q, owl = Emoji(emoji_dir, "2753"), Emoji(emoji_dir, "1f989")
    body = ('<rect x="0" y="0" width="512" height="512" rx="112" fill="url(#bg)"/>'
            + q.markup(210, 40, 260, rotate=12) + owl.markup(40, 200, 270))
    return document(512, 512, body, defs=defs)


def render_all(r: Renderer, emoji_dir: Path) -> None:
    for colour, shades in BUTTONS.items():
        r.render(f"ui/button_{colour}.png", button(shades), 384, 128, "drawn")
    for colour in ("green", "blue", "orange", "red"):
        r.render(f"ui/button_round_{colour}.png",
                 button(BUTTONS[colour], 160, 168, round_=True), 160, 168, "drawn")
    r.render("ui/button_answer.png", answer_button(), 320, 128, "drawn")
    for name, glyph in ICONS.items():
        r.render(f"ui/icon_{name}.png", document(128, 128, glyph), 128, 128, "drawn")
    marks = {"coin": coin(), "star_on": star(True), "star_off": star(False), "tick": tick(),
             "cross": cross(), "lock": lock(), "hint_bulb": hint_bulb()}
    for name, svg in marks.items():
        r.render(f"ui/{name}.png", svg, 256, 256, "drawn")
    r.render("ui/panel.png", panel(), 800, 600, "drawn")
    r.render("ui/ribbon.png", ribbon(), 640, 140, "drawn")
    r.render("ui/question_panel.png", question_panel(), 1600, 240, "drawn")
    r.render("ui/hud_pill.png", hud_pill(), 320, 96, "drawn")
    for kind in ("open", "locked", "done"):
        r.render(f"ui/level_{kind}.png", level_button(kind), 192, 192, "drawn")
    r.render("ui/bar_frame.png", bar(False), 640, 64, "drawn")
    r.render("ui/bar_fill.png", bar(True), 640, 64, "drawn")
    r.render("ui/particle_star.png", particle_star(), 64, 64, "drawn")
    r.render("ui/particle_dot.png", particle_dot(), 32, 32, "drawn")
    r.render("ui/confetti.png", confetti(), 64, 64, "drawn")
    r.render("ui/bg_menu.png", _pattern_background(1280, 720, "#7CCBFF", "#2979FF", 31), 1280,
             720, "drawn")
    r.render("ui/bg_select.png", _pattern_background(1280, 720, "#A5E887", "#2E9E4F", 32), 1280,
             720, "drawn")
    r.render("ui/logo.png", logo(emoji_dir), 1024, 384, "drawn; emoji 2753")
    r.render("ui/splash.png", splash(emoji_dir), 1280, 720,
             "drawn; emoji 1f308, 1f438, 1f451, 1f4a1, 1f989, 2753")
    r.render("ui/app_icon.png", app_icon(emoji_dir), 512, 512, "drawn; emoji 1f989, 2753")

#!/usr/bin/env python3
"""Draws the bundled promotion pictures of three of the maker's apps.

Writes one SVG per picture next to this script and renders it with
rsvg-convert into assets/promo/ (icons 128x128, interstitial pictures
360x640 portrait and 640x360 landscape). Flat shapes only, so every PNG
stays small. Run again after editing:  python3 assets/promo/src/draw.py
"""
import pathlib
import subprocess

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE.parent

# name: (background, accent, motif)
APPS = {
    "bubblemath": ("#3d8bfd", "#ffffff", "bubbles"),
    "shapezoo": ("#36b37e", "#ffd43b", "shapes"),
    "coloursplash": ("#ff8c42", "#7b2cbf", "splash"),
}


def motif(kind, cx, cy, s, accent):
    """The app's emblem centred at (cx, cy), about s units across."""
    if kind == "bubbles":
        parts = []
        for dx, dy, r in ((-0.22, 0.08, 0.26), (0.2, -0.14, 0.2), (0.18, 0.26, 0.13)):
            x, y, rr = cx + dx * s, cy + dy * s, r * s
            parts.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{rr:.1f}" fill="{accent}" '
                         f'fill-opacity="0.85" stroke="#1b4f9c" stroke-width="{s*0.02:.1f}"/>')
        # a plus sign in the big bubble
        x, y, w = cx - 0.22 * s, cy + 0.08 * s, 0.05 * s
        parts.append(f'<rect x="{x-3*w:.1f}" y="{y-w:.1f}" width="{6*w:.1f}" height="{2*w:.1f}" fill="#1b4f9c"/>')
        parts.append(f'<rect x="{x-w:.1f}" y="{y-3*w:.1f}" width="{2*w:.1f}" height="{6*w:.1f}" fill="#1b4f9c"/>')
        return "".join(parts)
    if kind == "shapes":
        h = s * 0.3
        return (f'<polygon points="{cx-0.4*s:.1f},{cy+h:.1f} {cx-0.1*s:.1f},{cy+h:.1f} '
                f'{cx-0.25*s:.1f},{cy-h:.1f}" fill="{accent}"/>'
                f'<rect x="{cx-0.05*s:.1f}" y="{cy-0.05*s:.1f}" width="{0.3*s:.1f}" height="{0.3*s:.1f}" '
                f'fill="#ffffff"/>'
                f'<circle cx="{cx+0.3*s:.1f}" cy="{cy-0.18*s:.1f}" r="{0.14*s:.1f}" fill="#ff6b6b"/>'
                f'<circle cx="{cx+0.05*s:.1f}" cy="{cy+0.05*s:.1f}" r="{0.03*s:.1f}" fill="#222"/>'
                f'<circle cx="{cx+0.15*s:.1f}" cy="{cy+0.05*s:.1f}" r="{0.03*s:.1f}" fill="#222"/>')
    # paint splashes
    blobs = []
    for dx, dy, r, col in ((-0.15, 0.0, 0.3, accent), (0.22, -0.2, 0.15, "#ffd43b"),
                           (0.25, 0.22, 0.12, "#ffffff"), (-0.3, -0.3, 0.08, "#ffffff")):
        x, y, rr = cx + dx * s, cy + dy * s, r * s
        blobs.append(f'<ellipse cx="{x:.1f}" cy="{y:.1f}" rx="{rr:.1f}" ry="{rr*0.8:.1f}" fill="{col}"/>')
    return "".join(blobs)


def play_button(cx, cy, r):
    return (f'<circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r:.1f}" fill="#ffffff"/>'
            f'<polygon points="{cx-0.35*r:.1f},{cy-0.5*r:.1f} {cx-0.35*r:.1f},{cy+0.5*r:.1f} '
            f'{cx+0.55*r:.1f},{cy:.1f}" fill="#2b2d42"/>')


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{body}</svg>\n')


def pictures(name, bg, accent, kind):
    icon = svg(128, 128, f'<rect width="128" height="128" rx="26" fill="{bg}"/>'
               + motif(kind, 64, 64, 110, accent))
    port = svg(360, 640, f'<rect width="360" height="640" fill="{bg}"/>'
               f'<rect x="24" y="24" width="312" height="592" rx="28" fill="#ffffff" fill-opacity="0.18"/>'
               + motif(kind, 180, 260, 300, accent) + play_button(180, 520, 56))
    land = svg(640, 360, f'<rect width="640" height="360" fill="{bg}"/>'
               f'<rect x="20" y="20" width="600" height="320" rx="28" fill="#ffffff" fill-opacity="0.18"/>'
               + motif(kind, 230, 180, 280, accent) + play_button(480, 180, 56))
    return {f"{name}_icon": icon, f"{name}_port": port, f"{name}_land": land}


def main():
    for name, (bg, accent, kind) in APPS.items():
        for stem, text in pictures(name, bg, accent, kind).items():
            src = HERE / f"{stem}.svg"
            src.write_text(text)
            subprocess.run(["rsvg-convert", "-o", str(OUT / f"{stem}.png"), str(src)], check=True)


if __name__ == "__main__":
    main()

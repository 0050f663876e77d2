#!/bin/sh
# Regenerates the game's pictures, sounds and font in assets/ from their named sources.
#
# Needs (Debian packages):
#   librsvg2-bin            rsvg-convert, rasterises every picture
#   pngquant                palette PNGs (optional: without it the PNGs are RGBA and ~3x bigger)
#   optipng                 lossless PNG squeeze (optional)
#   vorbis-tools            oggenc, encodes the synthesised sounds
#   fonts-sil-andika        the Andika font (also used to draw text into pictures)
#   sound-theme-freedesktop complete.oga and bell.oga
#   python3                 the helper scripts in tools/assets/ (standard library only)
#   npm                     fetches the emoji set @twemoji/svg@15.0.0 (skipped when
#                           TWEMOJI_DIR names an unpacked copy)
# Install them with:
#   apt-get install -y librsvg2-bin pngquant optipng vorbis-tools fonts-sil-andika \
#     sound-theme-freedesktop python3 npm
#
# Writes assets/sprites, assets/ui, assets/fonts and assets/sounds from scratch (nothing
# else in assets/ is touched), then checks assets/text/levels.json and CREDITS against them.
# The game build never runs this: the outputs are committed.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ASSETS="$ROOT/assets"
TOOLS="$ROOT/tools/assets"
EMOJI_PACKAGE="@twemoji/svg@15.0.0"
FONT_DIR=/usr/share/fonts/truetype/andika
FONT_DOC=/usr/share/doc/fonts-sil-andika
SOUND_DIR=/usr/share/sounds/freedesktop/stereo

need() {
  command -v "$1" >/dev/null 2>&1 || { echo "make_assets: $1 missing ($2)" >&2; exit 1; }
}
need rsvg-convert "apt-get install librsvg2-bin"
need oggenc "apt-get install vorbis-tools"
need python3 "apt-get install python3"
[ -f "$FONT_DIR/Andika-Regular.ttf" ] || { echo "make_assets: apt-get install fonts-sil-andika" >&2; exit 1; }
[ -f "$SOUND_DIR/complete.oga" ] || { echo "make_assets: apt-get install sound-theme-freedesktop" >&2; exit 1; }
command -v pngquant >/dev/null 2>&1 || echo "make_assets: pngquant missing, PNGs stay RGBA" >&2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The emoji set: one npm tarball, unpacked into the work folder.
if [ -n "${TWEMOJI_DIR:-}" ]; then
  EMOJI="$TWEMOJI_DIR"
else
  need npm "apt-get install npm"
  (cd "$WORK" && npm pack --silent "$EMOJI_PACKAGE" >/dev/null)
  tar -xzf "$WORK"/twemoji-svg-*.tgz -C "$WORK"
  EMOJI="$WORK/package"
fi
[ -f "$EMOJI/1f34e.svg" ] || { echo "make_assets: no emoji SVGs in $EMOJI" >&2; exit 1; }

rm -rf "$ASSETS/sprites" "$ASSETS/ui" "$ASSETS/fonts" "$ASSETS/sounds"
mkdir -p "$ASSETS/sprites" "$ASSETS/ui" "$ASSETS/fonts" "$ASSETS/sounds"

echo "make_assets: pictures" >&2
python3 -B "$TOOLS/pictures.py" "$EMOJI" "$ASSETS"

echo "make_assets: font" >&2
cp "$FONT_DIR/Andika-Regular.ttf" "$FONT_DIR/Andika-Bold.ttf" "$ASSETS/fonts/"
# The licence as Debian ships it: the OFL paragraph of the copyright file, un-indented.
awk 'f { sub(/^ /, ""); if ($0 == ".") $0 = ""; print } /^License: OFL-1.1-RFN$/ { n++; if (n == 3) f = 1 }' \
  "$FONT_DOC/copyright" > "$ASSETS/fonts/OFL.txt"
grep -q "SIL OPEN FONT LICENSE Version 1.1" "$ASSETS/fonts/OFL.txt" \
  || { echo "make_assets: could not extract the font licence" >&2; exit 1; }
gzip -dc "$FONT_DOC/FONTLOG.txt.gz" > "$ASSETS/fonts/FONTLOG.txt"

echo "make_assets: sounds" >&2
cp "$SOUND_DIR/complete.oga" "$ASSETS/sounds/right.ogg"
cp "$SOUND_DIR/bell.oga" "$ASSETS/sounds/click.ogg"
python3 -B "$TOOLS/sounds.py" "$ASSETS/sounds"

python3 -B "$TOOLS/check.py" "$ROOT"

total=$(du -sk "$ASSETS/sprites" "$ASSETS/ui" "$ASSETS/fonts" "$ASSETS/sounds" | awk '{s += $1} END {print s}')
echo "make_assets: done, ${total} KiB in sprites, ui, fonts and sounds" >&2

"""Cuts a TrueType font down to the given characters for the browser's first package, with
every layout feature and the hinting kept (each glyph draws as from the whole font), and
names the cut font anew: the font licence (fonts/OFL.txt) reserves the original names for
the whole font. Run by split_assets.py with a Python that has fontTools.

    python3 tools/web/cut_font.py FONT OUT UNICODES NEW_FAMILY
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# The name records that name the font (family, full, PostScript, typographic names).
FONT_NAME_IDS = {1, 3, 4, 6, 16, 17, 18, 21, 22}


def main(font, out, unicodes, new_family):
    options = subset.Options()
    options.layout_features = ["*"]
    options.hinting = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    cut = TTFont(font)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(unicodes))
    subsetter.subset(cut)
    old_family = cut["name"].getDebugName(1)
    style = cut["name"].getDebugName(2)
    for record in cut["name"].names:
        if record.nameID == 3:  # the unique name: the vendor's too is reserved
            record.string = f"{new_family} {style}: cut for the browser"
        elif record.nameID in FONT_NAME_IDS:
            text = record.toUnicode()
            record.string = text.replace(old_family, new_family).replace(
                old_family.replace(" ", ""), new_family.replace(" ", ""))
    cut.save(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))

"""Scene files: how the generators write them and keep them current, and how a
shipped scene reads (its objects by path, the text each shows).

Both scene generators (tools/scenes/make_gameplay.py, make_level_map.py) build
whole files from their sources, write them with dump(), and hand them to sync(),
which writes what changed or, with --check, fails on a file that is stale.
"""

import argparse
import json
import sys

from . import jsonfile, repo


def num(v):
    """A float rounded for the file: 4 decimals, integers without a point."""
    r = round(float(v), 4)
    return int(r) if r == int(r) else r


def dump(doc, width=None):
    """The text of a generated file. Without a width: one value per line, indented by
    one space a level. With one: a value that fits in `width` columns stays on its
    line, a longer one is broken into its items (a scene of many similar objects
    reads as one object per line or few). Either is the same for the same doc."""
    if width is None:
        return json.dumps(doc, indent=1, separators=(",", ": "), ensure_ascii=False) + "\n"

    def one_line(v):
        return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))

    def packed(pieces, indent):
        """Pieces joined by commas, as many to a line as fit; a broken piece on lines of its own."""
        lines = []
        for piece in pieces:
            if lines and "\n" not in piece and "\n" not in lines[-1] and indent + len(lines[-1]) + 2 + len(piece) < width:
                lines[-1] += ", " + piece
            else:
                lines.append(piece)
        return (",\n" + " " * indent).join(lines)

    def fmt(v, indent, lead):
        flat = one_line(v)
        if not isinstance(v, (dict, list)) or not v or indent + lead + len(flat) <= width:
            return flat
        if isinstance(v, dict):
            keys = [one_line(k) + ": " for k in v]
            pieces = [k + fmt(x, indent + 2, len(k)) for k, x in zip(keys, v.values())]
            return "{ " + packed(pieces, indent + 2) + " }"
        pieces = [fmt(x, indent + 2, 0) for x in v]
        return "[\n" + " " * (indent + 2) + packed(pieces, indent + 2) + "\n" + " " * indent + "]"

    return fmt(doc, 0, 0) + "\n"


def generator_args(description, argv=None):
    """The command line every generator takes: no options (write), or --check."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--check", action="store_true", help="only report whether the outputs are up to date")
    return ap.parse_args(argv)


def sync(tool, outputs, owned=(), check=False):
    """Brings the files in line with `outputs` ({path: text}). `owned`: files of
    the tool's kind that may be left from an earlier run (a level since removed);
    those not in `outputs` are removed. With check, writes nothing: prints every
    stale or left-over file and returns 1 if there is one."""
    stale = [p for p, body in outputs.items() if not p.exists() or p.read_text(encoding="utf-8") != body]
    extra = sorted(p for p in owned if p not in outputs)
    if check:
        for p in stale:
            print("stale: %s" % repo.rel(p))
        for p in extra:
            print("left over: %s" % repo.rel(p))
        if stale or extra:
            print("%s: out of date with its sources; run python3 tools/scenes/%s.py" % (tool, tool), file=sys.stderr)
            return 1
        return 0
    for p in stale:
        p.parent.mkdir(parents=True, exist_ok=True)
        jsonfile.write_text_atomic(p, outputs[p])
        print("wrote %s" % repo.rel(p))
    for p in extra:
        p.unlink()
        print("removed %s" % repo.rel(p))
    return 0


def load_scene(path, assets=None):
    """A shipped scene file as the game shows it: an object that names a file as its
    "contents" (each level of the level scene, assets/levels/level-NN.json) holds that
    file's objects as its children, as it does once shown."""
    assets = repo.ASSETS if assets is None else assets
    doc = jsonfile.read(path)

    def inline(o):
        if "contents" in o:
            part = jsonfile.read(assets / o["contents"])
            root = (part.get("objects") or [{}])[0]
            o = dict(o, children=list(o.get("children", [])) + list(root.get("children", [])))
        if o.get("children"):
            o = dict(o, children=[inline(ch) for ch in o["children"]])
        return o

    return dict(doc, objects=[inline(o) for o in doc.get("objects", [])])


def scene_objects(doc):
    """{path: object} of every object of a scene file, in scene order."""
    by_path = {}

    def index(o, parent):
        p = parent + "/" + o["name"]
        by_path.setdefault(p, o)
        for ch in o.get("children", []):
            index(ch, p)

    for o in doc.get("objects", []):
        index(o, "")
    return by_path


def own_text(o):
    """The text an object shows: a typing text's whole text, or its Text's."""
    comps = o.get("components", [])
    for c in comps:
        if c.get("type") == "TypeWriterEffect":
            return c.get("StringText", "")
    for c in comps:
        if c.get("type") == "Text":
            return c.get("text", "")
    return ""

#!/usr/bin/env python3
"""Writes the level scene and the replay script of every level.

Inputs: tools/scenes/levels_layout.json (where the pieces stand, how each level
is solved) and assets/text/levels.json (every word a player reads). Outputs:
assets/scenes/gameplay.json (the HUD, the dialogs and one empty slot per level),
assets/levels/level-NN.json (each level's objects, built into its slot when the
level is shown) and assets/levels/replay/level-NN.txt. The outputs are
committed, so the build needs no Python; run this again after editing either
input:

    python3 tools/scenes/make_gameplay.py          # write the files
    python3 tools/scenes/make_gameplay.py --check  # fail if they are stale

Units: world positions in world units (the camera shows y -5 .. 5, 72 screen
pixels per unit at 1280x720); UI positions in canvas units of the 1280x720
reference resolution, measured from the centre, so one world unit is 72 canvas
units. Standard library only.
"""

import math
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))  # tools/, for prtools
from prtools import levels, repo  # noqa: E402
from prtools.scenes import dump, generator_args, num, sync  # noqa: E402

ASSETS = repo.ASSETS
LAYOUT = levels.LAYOUT
TEXTS = levels.TEXTS
SCENE_OUT = ASSETS / "scenes" / "gameplay.json"
LEVEL_DIR = ASSETS / "levels"
REPLAY_DIR = LEVEL_DIR / "replay"

PX_PER_UNIT = 72.0  # canvas units (and screen pixels at 1280x720) per world unit
SCREEN_W, SCREEN_H = 1280, 720
ANSWER_X = (-5.4, -1.8, 1.8, 5.4)  # world x of the four answer buttons
ANSWER_X_THREE = (-3.6, 0.0, 3.6)  # a row of three stands centred
ANSWER_Y = -3.4
ONE_LINE_QUESTION = 34  # characters of Andika Bold at 46 px that the question panel holds on one line
INK = [0.16, 0.2, 0.3, 1]
WHITE = [1, 1, 1, 1]
SHADE = [0.05, 0.07, 0.12, 0.5]
# The smallest target a child's finger hits reliably: 48 CSS px on a 844x390
# landscape phone, where the 16:9 view is 390 px high (39 px per world unit).
FINGER = 1.25  # world units
FINGER_CANVAS = FINGER * 72  # canvas units (PX_PER_UNIT, defined below)

SOUNDS = {
    "right": "sounds/right.ogg",
    "wrong": "sounds/wrong.ogg",
    "click": "sounds/click.ogg",
    "pop": "sounds/pop.ogg",
    "win": "sounds/win.ogg",
    "drip": "sounds/drip.ogg",
    "music": "sounds/music.ogg",
}


class LayoutError(Exception):
    pass


# Spoken aloud when shown (src/level/voice_over.hpp): with no list of texts,
# everything its object shows; tools/voice/make_voice.py records the lines.
SPEAK = {"type": "SpeakOnShow"}


def speak(options, option_words=None):
    """SPEAK, then the options (button paths) read one by one, each lit while
    its word is said: a child who cannot read hears what every button says.
    `option_words`: the word of each option that shows an icon, not a word."""
    c = {"type": "SpeakOnShow", "options": list(options)}
    if option_words:
        c["optionWords"] = [words(w) for w in option_words]
    return c


def speaker_button(question_path):
    """Says the question again; sits at the right end of the question panel."""
    return round_button("Speaker", [536, 0], "blue", "sound_on", [call(question_path, "SpeakOnShow.Speak")],
                        (64, 67))


# --- pictures ------------------------------------------------------------------------

_png_sizes = {}


def picture_path(name):
    return name + ".png" if name.startswith("ui/") else "sprites/" + name + ".png"


def png_size(asset_path):
    if asset_path not in _png_sizes:
        f = ASSETS / asset_path
        try:
            head = f.read_bytes()[:24]
        except OSError:
            raise LayoutError("picture not found: " + asset_path)
        if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
            raise LayoutError("not a PNG: " + asset_path)
        _png_sizes[asset_path] = struct.unpack(">II", head[16:24])
    return _png_sizes[asset_path]


def world_sprite(name, size):
    """The sprite value and the x scale that show picture `name` at `size`
    (a height, or [w, h]) in world units. The height sets the pixels per
    unit, so children of the piece keep a scale of 1."""
    path = picture_path(name)
    pw, ph = png_size(path)
    if isinstance(size, list):
        w, h = size
    else:
        w, h = size * pw / ph, size
    ppu = ph / h
    return {"path": path, "pixelsPerUnit": num(ppu)}, w / (pw / ppu)


def ui_size(name, size):
    """Canvas size of a UI picture `size` world units high (or [w, h])."""
    if isinstance(size, list):
        return [num(size[0] * PX_PER_UNIT), num(size[1] * PX_PER_UNIT)]
    if name:
        pw, ph = png_size(picture_path(name))
        return [num(size * pw / ph * PX_PER_UNIT), num(size * PX_PER_UNIT)]
    return [num(size * PX_PER_UNIT), num(size * PX_PER_UNIT)]


def to_screen(x, y, cam_x=0.0):
    return (num((x - cam_x) * PX_PER_UNIT + SCREEN_W / 2), num(y * PX_PER_UNIT + SCREEN_H / 2))


# --- objects ---------------------------------------------------------------------------


def obj(name, position=None, components=None, children=None, active=True, **extra):
    o = {"name": name}
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = [num(v) for v in position]
    o.update(extra)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def call(target, method, arg=None):
    c = {"target": target, "call": method}
    if arg is not None:
        c["arg"] = arg
    return c


def image(sprite=None, color=None):
    c = {"type": "Image"}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    return c


def text(value, size, color=INK):
    return {"type": "Text", "text": value, "fontSize": size, "color": color}


def button(*calls):
    """Taps hit it within a fingertip around its centre, however small its picture."""
    return {"type": "Button", "onClick": list(calls), "hitSize": [FINGER_CANVAS, FINGER_CANVAS]}


def piece_box(p):
    """The world box [left, bottom, right, top] of a piece's picture (its own scale aside)."""
    pw, ph = png_size(picture_path(p["sprite"]))
    w, h = p["size"] if isinstance(p["size"], list) else (p["size"] * pw / ph, p["size"])
    x, y = p.get("at", [0, 0])
    return [x - w / 2, y - h / 2, x + w / 2, y + h / 2]


def finger_box(box, picture, sx, scale):
    """Grows the collider `box` of a piece a child touches to a fingertip about the picture's
    centre when the picture `picture` (its sprite value, drawn with x scale `sx` or `scale`) is
    smaller; the picture keeps its size. Pieces under a scaled parent are measured by the
    finger-target test."""
    pw, ph = png_size(picture["path"])
    w, h = pw / picture["pixelsPerUnit"], ph / picture["pixelsPerUnit"]
    kx, ky = (abs(scale[0]), abs(scale[1])) if scale else (abs(sx), 1.0)
    if w * kx >= FINGER and h * ky >= FINGER or not kx or not ky:
        return  # big enough, or shown at no size until its animation grows it
    box["size"] = [num(max(w, FINGER / kx)), num(max(h, FINGER / ky))]


def touch_blocker():
    """The components that keep an open dialog's touches from what lies beneath it, for its
    full-screen shade (which also carries a Button, for the UI buttons behind). Presses reach
    world colliders whether or not UI lies above them, so the shade also takes them with a
    collider wider than any level's scroll range, on the top sorting layer (the renderer has
    no sprite to draw)."""
    return [{"type": "BoxCollider", "size": [10000, 10000]}, {"type": "SpriteRenderer", "sortingLayer": "Dialog"}]


def animator(spec, rest, enabled=None):
    """An Animator with one state from a piece's compact `anim` spec.
    Position keys are offsets from `rest` (the local rest position)."""
    tracks = []
    for key, prop in (("pos", "position"), ("scale", "scale"), ("rot", "rotation"),
                      ("alpha", "alpha"), ("show", "active")):
        if key not in spec:
            continue
        keys = []
        for k in spec[key]:
            if key == "pos":
                keys.append([num(k[0]), num(rest[0] + k[1]), num(rest[1] + k[2])])
            else:
                keys.append([num(v) for v in k])
        tracks.append({"property": prop, "keys": keys})
    state = {"name": spec["state"], "tracks": tracks}
    if "length" in spec:
        state["length"] = num(spec["length"])
    if spec.get("loop"):
        state["loop"] = True
    on = spec.get("enabled", True) if enabled is None else enabled
    c = {"type": "Animator", "defaultState": spec["state"], "states": [state]}
    if not on:
        c["enabled"] = False
    return c


class Level:
    """Builds one level node; paths are absolute, as the scene file wants them."""

    def __init__(self, layout, words):
        self.layout = layout
        self.words = words
        self.id = layout["id"]
        self.node = "Level%02d" % self.id
        self.path = "/Levels/" + self.node
        self.pieces = {}  # name -> (world position, path) of every world piece
        self.extra = []  # partner objects of drag items, added after the pieces
        # A tool's cavities need a collider for the overlap test.
        self.cavities = {c for p in layout["pieces"] if "tool" in p for c in p["tool"]["cavities"]}

    # -- world pieces ----------------------------------------------------------------

    def piece(self, p, parent_at, parent_path):
        name = p["name"]
        path = parent_path + "/" + name
        at = p.get("at", [0, 0])
        if "canvas" in p:
            return self.ui_group(p, path)
        local = [at[0] - parent_at[0], at[1] - parent_at[1]]
        comps = []
        scale = None
        sprite, sx = None, 1.0
        if "sprite" in p:
            sprite, sx = world_sprite(p["sprite"], p["size"])
            r = {"type": "SpriteRenderer", "sprite": sprite}
            if p.get("order"):
                r["sortingOrder"] = p["order"]
            if "alpha" in p or "tint" in p:
                t = p.get("tint", [1, 1, 1])
                r["color"] = [num(t[0]), num(t[1]), num(t[2]), num(p.get("alpha", 1))]
            comps.append(r)
            if abs(sx - 1) > 1e-4:
                scale = [num(sx), 1]
        if "scale" in p:
            scale = [num(v) for v in p["scale"]]
        collider = p.get("collider")
        needs_box = (any(k in p for k in ("tap", "drag", "tool", "drip", "rigid")) or collider
                     or name in self.cavities)
        tap = p.get("tap")
        if not needs_box and self.is_scenery(p, parent_path):
            needs_box, tap = True, "wrong"
        if needs_box:
            box = {"type": "BoxCollider"}
            if collider == "off":
                box["enabled"] = False
            if sprite and (tap or any(k in p for k in ("drag", "tool", "drip"))):
                finger_box(box, sprite, sx, scale)
            comps.append(box)
        if tap:
            # One rule for every level: a wrong piece shows the cross and the
            # buzzer and the child plays on; no piece opens a dialog of its own.
            if tap not in ("right", "wrong"):
                raise LayoutError("%s: tap is right or wrong, not %r" % (path, tap))
            ctrl = {"type": "GameplayController", "IsRight": tap == "right"}
            if "tap" not in p and "camera" in self.layout:
                ctrl["answerOnTap"] = True  # the finger that pans the level presses on its scenery
            comps.append(ctrl)
        if p.get("rigid"):
            comps.append({"type": "RigidBody", "gravityScale": 0})
        children = []
        if "drag" in p:
            self.drag_partners(p, parent_path)
            comps.append({"type": "DragItmes", "speed": num(p["drag"].get("speed", 0.08))})
        if "tool" in p:
            t = p["tool"]
            if t["mode"] not in ("wipe", "drop"):
                raise LayoutError(path + ": a tool's mode is wipe or drop")
            shine, _ = world_sprite("sparkles", p["size"] * 1.3)
            children.append(obj("Shine", [0, 0], [{"type": "SpriteRenderer", "sprite": shine,
                                                   "sortingOrder": p.get("order", 0) - 1}], active=False))
            comps.append({"type": "DragableItemsOne", "showref": path + "/Shine",
                          "speed": num(t.get("speed", 0.08)),
                          "cavities": [self.path + "/" + c for c in t["cavities"]],
                          "nonColoringItem": t["mode"] == "drop"})
        if "drip" in p:
            d = p["drip"]
            comps.append({"type": "AudioSource", "clip": SOUNDS["drip"]})
            comps.append({"type": "DripTask", "Coli": self.path + "/" + d["coli"],
                          "dripMini": self.path + "/" + d["mini"], "arrow": self.path + "/" + d["arrow"],
                          "sunnyPlast": self.path + "/" + d["next"]})
        if "anim" in p:
            comps.append(animator(p["anim"], local))
        if "says" in p:
            self.extra.append(self.painted_word(p, at))
        for ch in p.get("children", []):
            children.append(self.piece(ch, at, path))
        self.pieces[name] = (at, path)
        extra = {}
        if "rot" in p:
            extra["rotation"] = num(p["rot"])
        if scale:
            extra["scale"] = scale
        return obj(name, local, comps, children, active=p.get("active", True), **extra)

    def painted_word(self, p, at):
        """A word painted on a picture (the cat's name on its bowl) is said when
        the picture is tapped: an invisible button over it that speaks."""
        size = p["size"] if isinstance(p["size"], list) else [p["size"], p["size"]]
        path = "%s/%s Says/Word" % (self.path, p["name"])
        return obj(p["name"] + " Says", None, [{"type": "Canvas", "sortingOrder": 1}], [
            obj("Word", [num(at[0] * PX_PER_UNIT), num(at[1] * PX_PER_UNIT)], [
                image(None, [1, 1, 1, 0]), button(call(path, "SpeakOnShow.Speak")),
                {"type": "SpeakOnShow", "say": p["says"], "onShow": False}],
                size=[num(size[0] * PX_PER_UNIT), num(size[1] * PX_PER_UNIT)])])
    def is_scenery(self, p, parent_path):
        """A picture of the level that is no part of its mechanism: every piece a child can see
        answers a tap, so a tap on scenery is a wrong answer (it wobbles and shows the cross).
        Not the moving pictures (a teaching hand, a fading sky), the invisible ones, nor the
        pictures of the hint's and the answer's animations. In a wide level scenery answers a tap
        only, not the press of a finger that pans."""
        # A picture with a painted word says it when tapped (painted_word): no wrong answer.
        if "says" in p:
            return False
        if not ("sprite" in p and "anim" not in p and p.get("alpha", 1) > 0 and p.get("active", True)
                and p["name"] != "Hand" and "/Hint" not in parent_path and "/Answer" not in parent_path):
            return False
        # Nor a picture drawn over the centre of a piece the child must touch.
        box = piece_box(p)
        for other in self.layout["pieces"]:
            if other is p or "sprite" not in other or not any(k in other for k in ("tap", "drag", "tool", "drip")):
                continue
            x, y = other.get("at", [0, 0])
            if other.get("order", 0) <= p.get("order", 0) and box[0] <= x <= box[2] and box[1] <= y <= box[3]:
                return False
        return True

    def drag_partners(self, p, parent_path):
        d = p["drag"]
        size = d.get("size", p["size"])
        final, _ = world_sprite(p["sprite"], size)
        slot, _ = world_sprite(d["slot"], size)
        name = p["name"]
        self.extra.append(obj(name + " D", d["final"], [{"type": "SpriteRenderer", "sprite": slot,
                                                          "sortingOrder": 1}]))
        self.extra.append(obj(name + " Final", d["final"], [
            {"type": "SpriteRenderer", "sprite": final, "sortingOrder": 2, "enabled": False},
            {"type": "BoxCollider"}]))
        self.pieces[name + " Final"] = (d["final"], parent_path + "/" + name + " Final")

    # -- UI pieces ---------------------------------------------------------------------

    def ui_group(self, p, path):
        children = [self.ui_item(ch, [0, 0], path) for ch in p["children"]]
        return obj(p["name"], None, [{"type": "Canvas", "sortingOrder": p["canvas"]}], children)

    def ui_item(self, p, parent_at, parent_path):
        path = parent_path + "/" + p["name"]
        at = p["at"]
        comps = []
        if "image" in p:
            comps.append(image(picture_path(p["image"])))
        if "flip" in p:
            comps.append(button(call(path, "AnimController.FlipImage")))
            comps.append({"type": "AnimController", "Flipped": picture_path(p["flip"])})
        if "submit" in p:
            comps.append(button(call("/Levels", "LevelController.Submit", p["submit"])))
        children = [self.ui_item(ch, at, path) for ch in p.get("children", [])]
        extra = {"size": ui_size(p.get("image"), p["size"])}
        if "rot" in p:
            extra["rotation"] = num(p["rot"])
        pos = [(at[0] - parent_at[0]) * PX_PER_UNIT, (at[1] - parent_at[1]) * PX_PER_UNIT]
        return obj(p["name"], pos, comps, children, active=p.get("active", True), **extra)

    # -- the fixed children --------------------------------------------------------------

    def question(self):
        q = question_lines(self.words["question"])
        size = 46 if "/" not in q else 35
        # After the question its answer words, each button lit as it is said.
        labelled = [a for a in self.words.get("answers", []) if "label" in a]
        options = ["%s/Answer/Buttons/A%d" % (self.path, i + 1) for i in range(len(labelled))]
        # The sentence the win dialog shows once the level is won travels with the level.
        why = {"type": "LevelExplanation", "sentence": self.words["explain"]}
        return obj("Question", None, [{"type": "Canvas", "sortingOrder": 1}, why], [
            obj("Text", [0, 246], [image("ui/question_panel.png"), text("", size),
                                   {"type": "TypeWriterEffect", "StringText": q}, speak(options)], size=[1180, 116],
                children=[speaker_button(self.path + "/Question/Text")])])

    def hint(self):
        animated = self.words.get("hint_animated", False)
        spec = self.layout.get("hint_anim")
        if animated != (spec is not None):
            raise LayoutError("level %d: levels.json says hint_animated %s but the layout %s hint_anim"
                              % (self.id, animated, "has" if spec else "has no"))
        if animated:
            at = spec["at"]
            comps = []
            if "sprite" in spec:
                sprite, sx = world_sprite(spec["sprite"], spec["size"])
                comps.append({"type": "SpriteRenderer", "sprite": sprite, "sortingOrder": spec.get("order", 30),
                              "color": [1, 1, 1, num(spec.get("alpha", 1))]})
            comps.append(animator(spec["anim"], at, enabled=False))
            children = [self.piece(ch, at, self.path + "/Hint") for ch in spec.get("children", [])]
            return obj("Hint", at, comps, children)
        panel = self.path + "/Hint/Panel"
        close = call(panel, "SceneObject.SetActive", False)
        return obj("Hint", None, None, [obj("Panel", None, [
            {"type": "Canvas", "sortingOrder": 5}, {"type": "dialougeC"}], [
            obj("Shade", [0, 0], [image(None, SHADE), button(close)] + touch_blocker(), size=[4000, 4000]),
            obj("Bg", [0, -22], [image("ui/panel.png")], size=[576, 432]),
            obj("Text", [0, -52], [text("", 40), {"type": "TypeWriterEffect", "StringText": self.words["hint"]},
                                   SPEAK], size=[500, 250]),
            obj("Bulb", [0, 118], [image("ui/hint_bulb.png")], size=[104, 104]),
            obj("Close", [252, 160], [image("ui/button_round_red.png"), button(close)], size=[64, 67], children=[
                obj("Icon", [0, 3], [image("ui/icon_close.png")], size=[38, 38])]),
        ], active=False)])

    def answer(self):
        if "answer_field" not in self.words:
            return None
        field = obj("Field", None, None, [obj("Input"), obj("Shown", None, [
            text(self.words["answer_field"], 32)])], active=False)
        children = [field]
        spec = self.layout.get("answer_anim")
        labelled = [a for a in self.words["answers"] if "label" in a]
        if any(a.get("plays_anim") for a in labelled) != (spec is not None):
            raise LayoutError("level %d: an answer with plays_anim needs answer_anim in the layout, and back"
                              % self.id)
        if spec:
            # Child 1 of the answer node: Submit enables its animator when the
            # row (the pressed button's parent) hides.
            children.append(self.piece(spec["group"], [0, 0], self.path + "/Answer"))
        if labelled:
            if len(labelled) > len(ANSWER_X):
                raise LayoutError("level %d: at most %d answer buttons" % (self.id, len(ANSWER_X)))
            row = self.path + "/Answer/Buttons"
            buttons = []
            xs = ANSWER_X_THREE if len(labelled) == 3 else ANSWER_X
            # One size for the whole row: a longer word is not set smaller than its neighbours.
            size = 40 if max(len(a["label"]) for a in labelled) <= 8 else 32
            for i, a in enumerate(labelled):
                calls = []
                if a.get("plays_anim"):
                    calls.append(call("/Levels", "LevelController.playAnimMethod", True))
                calls.append(call("/Levels", "LevelController.Submit", a["submit"]))
                label = a["label"]
                # Picture, button and label on one object: the label is drawn over the picture.
                buttons.append(obj("A%d" % (i + 1), [xs[i] * PX_PER_UNIT, ANSWER_Y * PX_PER_UNIT],
                                   [image("ui/button_answer.png"), text(label, size), button(*calls)],
                                   size=[216, 90]))
            # Pieces that belong to the picture before the answer and hide with the row.
            for s in (spec or {}).get("still", []):
                buttons.append(self.piece(s, [0, 0], row))
            children.append(obj("Buttons", None, [{"type": "Canvas", "sortingOrder": 2}], buttons))
        return obj("Answer", None, None, children)

    def build(self):
        children = [self.question(), self.hint()]
        answer = self.answer()
        if answer:
            children.append(answer)
        bg, _ = world_sprite(self.layout["bg"], 10.0)
        children.append(obj("Bg", self.layout.get("bg_at", [0, 0]),
                            [{"type": "SpriteRenderer", "sprite": bg, "sortingLayer": "Background"}]))
        for p in self.layout["pieces"]:
            children.append(self.piece(p, [0, 0], self.path))
        children.extend(self.extra)
        cam = self.layout.get("camera")
        if cam:
            if not cam["left"] <= 0 <= cam["right"]:
                raise LayoutError("level %d: the camera starts at x 0, which must lie in [left, right]" % self.id)
            children.append(obj("LevelCamera", [0, 0, -10], [
                {"type": "Camera", "orthographicSize": 5, "aspect": 1.7777778},
                {"type": "MoveCameraVerticle", "panSpeed": 1, "left": num(cam["left"]), "right": num(cam["right"])}],
                tag="MainCamera"))
        return obj(self.node, None, None, children, active=False)

    # -- the replay script ---------------------------------------------------------------

    def target(self, t):
        if isinstance(t, list):
            return t
        if t not in self.pieces:
            raise LayoutError("level %d: no piece named %r" % (self.id, t))
        return self.pieces[t][0]

    def replay(self):
        w = self.words
        out = ["# Level %d: %s" % (self.id, w["question"].replace("/", " ")),
               "# Solves the level as a player would, from the frame the level scene has loaded",
               "# with this level (screen 1280x720). Written by tools/scenes/make_gameplay.py."]
        labels = [a.get("label") for a in w.get("answers", [])]
        for step in self.layout["solve"]:
            kind = step[0]
            if kind == "wait":
                out.append("frames %d" % step[1])
            elif kind == "tap":
                out.append("tap-object %s/%s" % (self.path, step[1]))
            elif kind == "answer":
                if step[1] not in labels:
                    raise LayoutError("level %d: no answer labelled %r" % (self.id, step[1]))
                out.append("tap-object %s/Answer/Buttons/A%d" % (self.path, labels.index(step[1]) + 1))
            elif kind == "drag":
                x, y = to_screen(*self.target(step[2]))
                item = self.pieces[step[1]][1]
                out.append("drag %s %s %s %d" % (item, x, y, step[3]))
            elif kind == "rub":
                tool, stops, move = step[1], step[2], step[3]
                pos = self.target(tool)
                out.append("touch 0 began %s %s" % to_screen(*pos))
                out.append("frames 1")
                for stop, hold in stops:
                    goal = self.target(stop)
                    for i in range(1, move + 1):
                        f = i / move
                        out.append("touch 0 moved %s %s" % to_screen(pos[0] + (goal[0] - pos[0]) * f,
                                                                     pos[1] + (goal[1] - pos[1]) * f))
                        out.append("frames 1")
                    out.append("frames %d" % hold)
                    pos = goal
                out.append("touch 0 ended %s %s" % to_screen(*pos))
                out.append("frames 1")
            elif kind == "swipe":
                (x0, y), (x1, _), move, hold = step[1], step[2], step[3], step[4]
                out.append("touch 0 began %s %s" % (x0, y))
                out.append("frames 1")
                for i in range(1, move + 1):
                    out.append("touch 0 moved %s %s" % (num(x0 + (x1 - x0) * i / move), y))
                    out.append("frames 1")
                out.append("frames %d" % hold)
                out.append("touch 0 ended %s %s" % (x1, y))
                out.append("frames 1")
            else:
                raise LayoutError("level %d: unknown solve step %r" % (self.id, kind))
        return "\n".join(out) + "\n"


# --- the scene around the levels ---------------------------------------------------------


def question_lines(q):
    """The question as the panel shows it: a short one on one line at 46 px, a
    longer one broken at the blank nearest its middle onto two lines at 35 px
    (the largest sizes at which each fits beside the speaker button, so typing
    never has to shrink it half-way; checked by the text-fit test). The words
    in levels.json carry no line breaks: they are the translator's."""
    if len(q) <= ONE_LINE_QUESTION or " " not in q:
        return q
    blanks = [i for i, ch in enumerate(q) if ch == " "]
    cut = min(blanks, key=lambda i: abs(i - len(q) / 2))
    return q[:cut] + "/" + q[cut + 1:]


def round_button(name, pos, colour, icon, calls, size=(88, 92)):
    return obj(name, pos, [image("ui/button_round_%s.png" % colour), button(*calls)], size=list(size), children=[
        obj("Icon", [0, 3], [image("ui/icon_%s.png" % icon)], size=[num(size[0] * 0.55), num(size[0] * 0.55)])])


def words(s):
    return s.replace("/", "\n")


def think_banner(ui_text):
    """"Let's think!": shown, and said, for the short pause after three quick wrong answers."""
    return obj("Think", [0, 120], [image("ui/hud_pill.png"), SPEAK], size=[420, 110], active=False, children=[
        obj("Text", [0, 0], [text(words(ui_text.get("think", "Let's think!")), 48, WHITE)], size=[380, 90])])


def hud(ui_text):
    bar = "/HUD/Bar"
    manager = {"type": "GamePlayManager", "Levels": "/Levels", "coin": bar + "/CoinPill/Coins",
               "HintTexts": bar + "/HintPill/Hints", "Hint": bar + "/Hint", "VideoHint": bar + "/VideoHint",
               "LevelNo": bar + "/Level", "LevelShadow": bar + "/LevelShadow",
               "WinnerDialouge": "/WinCanvas/Win", "LoseDialouge": "/Dialogs/Lose",
               "tick": "templates/tick.json", "cross": "templates/cross.json", "particles": "/Particles",
               "right": SOUNDS["right"], "wrong": SOUNDS["wrong"], "Think": "/HUD/Think",
               "glow": "templates/glow.json"}
    # "UI2": the bar gives a little bounce when play resumes.
    bounce = {"type": "Animator", "states": [{"name": "UI2", "length": 0.3, "tracks": [
        {"property": "scale", "keys": [[0, 1, 1], [0.12, 1.06, 1.06], [0.3, 1, 1]]}]}]}
    small = (60, 63)
    return obj("HUD", None, [{"type": "Canvas", "sortingOrder": 4}], [
        obj("Bar", [0, -32], [manager, {"type": "AudioSource", "clip": SOUNDS["click"]}, bounce],
            size=[1280, 60], anchor=[0.5, 1], children=[
                obj("CoinPill", [-520, 0], [image("ui/hud_pill.png")], size=[170, 51], children=[
                    obj("Icon", [-56, 0], [image("ui/coin.png")], size=[42, 42]),
                    obj("Coins", [18, 0], [text("0", 28)], size=[110, 46])]),
                obj("HintPill", [-330, 0], [image("ui/hud_pill.png")], size=[170, 51], children=[
                    obj("Bulb", [-56, 0], [image("ui/hint_bulb.png")], size=[42, 42]),
                    obj("Hints", [18, 0], [text("0", 28)], size=[110, 46])]),
                obj("LevelPill", [0, 0], [image("ui/hud_pill.png")], size=[200, 51]),
                # The label stays inside its pill (and off the question panel below).
                obj("LevelShadow", [2, -3], [text("Level", 27, [0.1, 0.12, 0.2, 0.55])], size=[184, 45]),
                obj("Level", [0, 0], [text("Level", 27, WHITE)], size=[184, 45]),
                round_button("Hint", [400, 0], "orange", "hint", [call("/HUD/Bar", "GamePlayManager.HintUse")],
                             small),
                round_button("VideoHint", [400, 0], "green", "video",
                             [call("/Dialogs/VideoOffer", "SceneObject.SetActive", True)], small),
                round_button("Pause", [560, 0], "blue", "pause", [
                    call("/HUD/Bar", "GamePlayManager.PanelUp"),
                    call("/HUD/Bar", "GamePlayManager.PausedClicked", True),
                    call("/Dialogs/Pause", "SceneObject.SetActive", True)], small),
            ]), think_banner(ui_text)])


def dialog_back(size=(520, 380)):
    return [obj("Shade", [0, 0], [image(None, SHADE), button()] + touch_blocker(), size=[4000, 4000]),
            obj("Panel", [0, 0], [image("ui/panel.png")], size=list(size))]


def win_dialog(ui_text):
    """The win dialog; it shows the "why it was right" of the level on show."""
    win = "/WinCanvas/Win"
    row = win + "/Buttons"
    hide_row = call(row, "SceneObject.SetActive", False)  # one tap only: no double level advance
    sparkle = lambda n, pos, s: obj(n, pos, [image("ui/particle_star.png")], size=[s, s])
    return obj("WinCanvas", None, [{"type": "Canvas", "sortingOrder": 0}], [
        obj("Win", None, [
            {"type": "DialogCheck", "completeDialouge": True, "stars": win + "/Stars"},
            {"type": "AudioSource", "clip": SOUNDS["win"]},
            {"type": "dialougeC"},
            speak([row + "/Home", row + "/Retry", row + "/Next"],
                  [ui_text["home"], ui_text["again"], ui_text["next"]])], [
            obj("Shade", [0, 0], [image(None, SHADE), button()] + touch_blocker(), size=[4000, 4000]),
            obj("Panel", [0, -40], [image("ui/panel.png")], size=[660, 480]),
            obj("Ribbon", [0, 186], [image("ui/ribbon.png")], size=[560, 122], children=[
                obj("Title", [0, 10], [text(words(ui_text["win"]), 44, WHITE)], size=[480, 70])]),
            # Three stars: the level-complete dialog lights as many as the answers earned.
            obj("Stars", [0, 76], None, [
                obj("Star%d" % (i + 1), [x, y], [image("ui/star_off.png"),
                                                button(call("/VFX", "vfxController.PlayStarFX"))],
                    size=[s, s], children=[obj("Lit", [0, 0], [image("ui/star_on.png")], size=[s, s], active=False)])
                for i, (x, y, s) in enumerate([(-124, -8, 96), (0, 6, 112), (124, -8, 96)])],
                size=[360, 120]),
            # Why the answer was right: two short lines at most, tall enough for both at
            # 28 px (the smallest size for a level's words), between the stars and the coins.
            obj("Explain", [0, -22], [text("", 28), {"type": "WinExplanation", "levels": "/Levels"}],
                size=[580, 92]),
            obj("Sparkles", [0, 76], [{"type": "starFxController", "ea": 3, "delay": 0.3,
                                      "starFX": [win + "/Sparkles/S1", win + "/Sparkles/S2",
                                                 win + "/Sparkles/S3"]}], [
                sparkle("S1", [-104, 30], 56), sparkle("S2", [104, 8], 44), sparkle("S3", [-84, -20], 36)],
                size=[300, 200]),
            obj("CoinRow", [0, -100], None, [
                obj("Icon", [-62, 0], [image("ui/coin.png")], size=[56, 56]),
                obj("Plus", [-16, 0], [text("+", 44)], size=[40, 56]),
                obj("Coins", [34, 0], [text("0", 44), {"type": "CoinMultiplier"}], size=[80, 56])],
                size=[200, 60]),
            obj("Buttons", [0, -190], None, [
                round_button("Home", [-160, 0], "red", "home",
                             [call("/HUD/Bar", "GamePlayManager.SceneToload", "01 Meniu"), hide_row], (100, 105)),
                round_button("Retry", [0, 0], "orange", "retry",
                             [call("/HUD/Bar", "GamePlayManager.RetrySceneToload"), hide_row], (100, 105)),
                round_button("Next", [160, 0], "green", "next",
                             [call("/HUD/Bar", "GamePlayManager.MoveNext"), hide_row], (112, 118))],
                size=[520, 120]),
        ], active=False)])


def dialogs(ui_text):
    d = "/Dialogs"
    close = lambda path: call(path, "SceneObject.SetActive", False)
    pause_speak = speak([d + "/Pause/Home", d + "/Pause/Retry", d + "/Pause/Play"],
                        [ui_text["home"], ui_text["again"], ui_text["play_on"]])
    pause = obj("Pause", None, [{"type": "dialougeC"}, pause_speak], dialog_back((480, 340)) + [
        obj("Title", [0, 92], [text(words(ui_text["paused"]), 48)], size=[400, 70]),
        round_button("Home", [-130, -40], "red", "home",
                     [call("/HUD/Bar", "GamePlayManager.SceneToload", "01 Meniu")]),
        round_button("Retry", [0, -40], "orange", "retry", [call("/HUD/Bar", "GamePlayManager.RetrySceneToload")]),
        round_button("Play", [130, -40], "green", "play", [
            call("/HUD/Bar", "GamePlayManager.PausedClicked", False),
            call("/HUD/Bar", "GamePlayManager.ClickPenalDown"),
            close(d + "/Pause")], (104, 109)),
    ], active=False)
    # Child 1 holds the two faces the manager switches between: "Cheer", shown
    # after a video was declined (CloseVideoDialouge), and "Oops", which that
    # call hides. No piece opens this dialog: a wrong tap only shows the cross.
    choice = lambda n, key, colour, icon, active: obj(n, None, None, [
        obj("Text", [0, 40], [text(words(ui_text[key]), 40)], size=[440, 150]),
        round_button("Ok", [0, -100], colour, icon, [close(d + "/Lose")], (104, 109))], active=active)
    faces = d + "/Lose/Choices"
    lose_speak = speak([faces + "/Cheer/Ok", faces + "/Oops/Ok"], [ui_text["play_on"], ui_text["try_again"]])
    lose = obj("Lose", None, [{"type": "dialougeC"}, lose_speak], [
        obj("Back", None, None, dialog_back((520, 380))),
        obj("Choices", None, None, [choice("Cheer", "cheer", "green", "play", False),
                                    choice("Oops", "oops", "orange", "retry", True)]),
    ], active=False)
    offer_speak = speak([d + "/VideoOffer/No", d + "/VideoOffer/Watch"], [ui_text["no"], ui_text["watch"]])
    offer = obj("VideoOffer", None, [{"type": "dialougeC"}, offer_speak], dialog_back((540, 400)) + [
        obj("Icon", [0, 122], [image("ui/hint_bulb.png")], size=[96, 96]),
        obj("Text", [0, 10], [text(words(ui_text["no_hints"]), 36)], size=[460, 150]),
        round_button("No", [-110, -120], "red", "close", [
            close(d + "/VideoOffer"), call("/HUD/Bar", "GamePlayManager.CloseVideoDialouge")]),
        round_button("Watch", [110, -120], "green", "video", [
            close(d + "/VideoOffer"), call("/HUD/Bar", "GamePlayManager.ShowAD", 1)], (104, 109)),
    ], active=False)
    leave_speak = speak([d + "/Leave/Yes", d + "/Leave/No"], [ui_text["yes"], ui_text["no"]])
    leave = obj("Leave", None, [{"type": "dialougeC"}, leave_speak], dialog_back((500, 340)) + [
        obj("Text", [0, 70], [text(words(ui_text["leave"]), 42)], size=[440, 120]),
        round_button("Yes", [-110, -70], "orange", "back",
                     [call("/HUD/Bar", "GamePlayManager.SceneToload", "Selection")]),
        round_button("No", [110, -70], "green", "play", [close(d + "/Leave")], (104, 109)),
    ], active=False)
    return obj("Dialogs", None, [{"type": "Canvas", "sortingOrder": 10}], [pause, lose, offer, leave])


def scene(layout, texts):
    by_id = {l["id"]: l for l in texts["levels"]}
    ui_text = dict(layout["ui_text"])
    ui_text.update(texts.get("ui", {}))  # the words of the dialogs, once they move to levels.json
    slots, level_docs, replays = [], {}, {}
    ids = [l["id"] for l in layout["levels"]]
    if ids != list(range(1, len(ids) + 1)) or sorted(by_id) != ids:
        raise LayoutError("the layout and levels.json must both hold levels 1..N in order")
    for l in layout["levels"]:
        lv = Level(l, by_id[l["id"]])
        slots.append(obj(lv.node, None, active=False, contents=level_file(l["id"])))
        level_docs[l["id"]] = level_doc(lv.build())
        replays[l["id"]] = lv.replay()
    particles = obj("Particles", [0, 0.5, -1], [
        {"type": "ParticleSystem", "playOnAwake": True, "looping": True, "rate": 40, "lifetime": 1.4,
         "speed": 4.5, "size": 0.45, "color": [1, 0.85, 0.25, 1], "sprite": "ui/particle_star.png",
         "sortingLayer": "Effects", "sortingOrder": 1},
        {"type": "AudioSource", "clip": SOUNDS["pop"]}], [
        obj("Confetti", [0, 0.5], [{"type": "ParticleSystem", "playOnAwake": True, "looping": True, "rate": 30,
                                    "lifetime": 1.6, "speed": 3.5, "size": 0.3, "color": [0.95, 0.4, 0.6, 1],
                                    "sprite": "ui/confetti.png", "sortingLayer": "Effects",
                                    "sortingOrder": 2}])], active=False)
    roots = [
        # The levels come first: a wide level's own camera, tagged like the
        # main one, is then the first in scene order and wins.
        obj("Levels", None, [{"type": "LevelController", "right": SOUNDS["right"], "wrong": SOUNDS["wrong"]},
                             {"type": "AudioSource"}], slots),
        obj("Main Camera", [0, 0, -10], [{"type": "Camera", "orthographicSize": 5,
                                          "backgroundColor": [0.55, 0.78, 0.95, 1]}], tag="MainCamera"),
        obj("GamePlayM", None, [{"type": "SoundInit", "SoundClip": SOUNDS["music"]}]),
        obj("Voice", None, [{"type": "VoiceOver"}, {"type": "AudioSource"}]),
        hud(ui_text),
        particles,
        win_dialog(ui_text),
        dialogs(ui_text),
        obj("VFX", None, [{"type": "vfxController", "starFx0": ["templates/fx_stars.json"],
                           "bgFx": [None, "templates/fx_confetti.json"]}]),
        obj("Terminate", None, [{"type": "TerminateScene", "showDialogOnEscape": True,
                                 "EscapeDialog": "/Dialogs/Leave"}]),
    ]
    doc = {"comment": "Written by tools/scenes/make_gameplay.py from tools/scenes/levels_layout.json and "
                      "assets/text/levels.json; edit those and run it again.",
           "name": "gameplay", "shape": "landscape", "objects": roots}
    return doc, level_docs, replays


def level_file(n):
    """A level's objects, as the scene's slot names them (relative to assets/)."""
    return "levels/level-%02d.json" % n


def level_doc(node):
    """The file of one level: its node with the scene's paths, built into the
    slot of the same name when the level is shown (its own flag is the slot's)."""
    node = dict(node)
    node.pop("active", None)
    return {"comment": "Written by tools/scenes/make_gameplay.py; the objects of one level of "
                       "scenes/gameplay.json, built into its slot when the level is shown.",
            "name": node["name"], "objects": [node]}


def templates():
    """The marks and the effects that scripts copy into the scene."""
    def mark(name, picture):
        sprite, _ = world_sprite("ui/" + picture, 1.2)
        return {"name": name, "objects": [obj(name.capitalize(), None, [
            {"type": "SpriteRenderer", "sprite": sprite, "sortingLayer": "Effects", "sortingOrder": 10},
            {"type": "Animator", "defaultState": "Pop", "states": [{"name": "Pop", "length": 0.2, "tracks": [
                {"property": "scale", "keys": [[0, 0.5, 0.5], [0.12, 1.15, 1.15], [0.2, 1, 1]]}]}]}])]}

    def fly(name, picture, size, colour, keys_pos, keys_alpha, keys_scale=None, keys_rot=None, length=1.0):
        tracks = [{"property": "position", "keys": keys_pos}, {"property": "alpha", "keys": keys_alpha}]
        if keys_scale:
            tracks.append({"property": "scale", "keys": keys_scale})
        if keys_rot:
            tracks.append({"property": "rotation", "keys": keys_rot})
        return obj(name, keys_pos[0][1:], [image(picture, colour), {
            "type": "Animator", "defaultState": "Fly", "states": [{"name": "Fly", "length": length,
                                                                   "tracks": tracks}]}], size=[size, size])

    stars = []
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        end = [num(270 * math.cos(a)), num(50 + 210 * math.sin(a))]
        stars.append(fly("S%d" % i, "ui/star_on.png", 64, None, [[0, 0, 50], [0.8] + end],
                         [[0, 1], [0.5, 1], [0.9, 0]], [[0, 0.4, 0.4], [0.3, 1.2, 1.2], [0.9, 0.7, 0.7]],
                         length=0.9))
    colours = [[0.95, 0.35, 0.45, 1], [0.3, 0.7, 0.95, 1], [0.98, 0.8, 0.2, 1], [0.45, 0.85, 0.4, 1],
               [0.75, 0.45, 0.95, 1]]
    confetti = []
    for i in range(14):
        x = num(-600 + i * 92 + (i % 3) * 17)
        delay = num((i * 7 % 5) * 0.12)
        fall = num(1.6 + (i % 4) * 0.2)
        confetti.append(fly("C%d" % i, "ui/confetti.png", 34 + (i % 3) * 8, colours[i % len(colours)],
                            [[0, x, 420], [delay, x, 420], [num(delay + fall), num(x + 60 - (i % 5) * 30), -420]],
                            [[0, 1], [num(delay + fall * 0.7), 1], [num(delay + fall), 0]],
                            keys_rot=[[0, 0], [num(delay + fall), 360 * (1 if i % 2 else -1)]],
                            length=num(delay + fall)))
    effect = lambda name, order, children: {"name": name, "objects": [obj(name, None, [
        {"type": "Canvas", "sortingOrder": order}], children, tag="Effects")]}
    # Around the right piece before the win dialog; the manager scales it to the piece.
    glow_sprite, _ = world_sprite("sparkles", 1.0)
    glow = {"name": "glow", "objects": [obj("Glow", None, [
        {"type": "SpriteRenderer", "sprite": glow_sprite, "sortingLayer": "Effects", "sortingOrder": 5},
        {"type": "Animator", "defaultState": "Glow", "states": [{"name": "Glow", "length": 0.8, "loop": True,
                                                                  "tracks": [{"property": "alpha", "keys": [
                                                                      [0, 0.55], [0.4, 1], [0.8, 0.55]]}]}]}])]}
    return {
        "templates/glow.json": glow,
        "templates/tick.json": mark("tick", "tick"),
        "templates/cross.json": mark("cross", "cross"),
        "templates/fx_stars.json": effect("StarBurst", 30, stars),
        "templates/fx_confetti.json": effect("ConfettiRain", 29, confetti),
    }


def main():
    args = generator_args(__doc__.split("\n")[0])
    try:
        doc, level_docs, replays = scene(levels.layout(LAYOUT), levels.texts(TEXTS))
    except (LayoutError, KeyError, ValueError) as e:
        print("make_gameplay: %s" % e, file=sys.stderr)
        return 2
    outputs = {SCENE_OUT: dump(doc)}
    for rel, t in templates().items():
        outputs[ASSETS / rel] = dump(t)
    for n, body in level_docs.items():
        outputs[ASSETS / level_file(n)] = dump(body)
    for n, body in replays.items():
        outputs[REPLAY_DIR / ("level-%02d.txt" % n)] = body
    # The files of levels no longer in the layout are left over.
    owned = list(LEVEL_DIR.glob("level-*.json")) + list(REPLAY_DIR.glob("level-*.txt"))
    return sync("make_gameplay", outputs, owned, check=args.check)


if __name__ == "__main__":
    sys.exit(main())

"""The level data: the words of every level (assets/text/levels.json) and where the
level scene's pieces stand (tools/scenes/levels_layout.json)."""

from . import jsonfile, repo

TEXTS = repo.ASSETS / "text" / "levels.json"
LAYOUT = repo.TOOLS / "scenes" / "levels_layout.json"


def texts(path=TEXTS):
    """levels.json: {"levels": [...], "ui": {...}}."""
    return jsonfile.read(path)


def layout(path=LAYOUT):
    return jsonfile.read(path)


def count(path=TEXTS):
    """How many levels the game has."""
    return len(texts(path)["levels"])

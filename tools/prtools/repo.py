"""The repository's folders, found once from this file's place (tools/prtools/)."""

from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"
TOOLS = ROOT / "tools"


def rel(path):
    """A path as messages show it: relative to the repository when it lies inside."""
    path = Path(path).resolve()
    try:
        return str(path.relative_to(ROOT))
    except ValueError:
        return str(path)

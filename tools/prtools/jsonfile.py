"""JSON files as the tools read and write them: UTF-8, and written whole or not at all."""

import json
from pathlib import Path


def read(path):
    return json.loads(Path(path).read_text(encoding="utf-8"))


def write_text_atomic(path, text):
    """Writes beside the file and renames it over, so a reader never sees half a file."""
    path = Path(path)
    tmp = path.with_name(path.name + ".part")
    tmp.write_text(text, encoding="utf-8")
    tmp.replace(path)

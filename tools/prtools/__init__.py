"""What the game's Python tools share (tools/README.md has the layout).

A script in tools/<folder>/ puts tools/ on sys.path and imports from here:

    sys.path.insert(0, str(Path(__file__).resolve().parents[1]))  # tools/, for prtools
    from prtools import repo

Modules: repo (the repository's folders), jsonfile (reading and writing JSON),
scenes (scene files: the generators' format and --check, the objects and texts
of a shipped scene), audio (loudness and peaks measured with ffmpeg), levels
(the level data). Standard library only.
"""

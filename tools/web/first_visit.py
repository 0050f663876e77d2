"""The first visit's figures of one or more built sites, side by side (a build before a
change and after it): the bytes moved before the game's first frame (gzipped, as served
by serve.py, from the page's resource timing in headless Chromium, a fresh profile each),
the seconds to that frame, and Lighthouse's mobile performance score with its total
blocking time, speed index and largest contentful paint (lighthouse.py).

    python3 tools/web/first_visit.py SITE [SITE ...] [--no-lighthouse]
"""
import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))  # the browser checks' helpers
import cdp  # noqa: E402
import lighthouse  # noqa: E402
import serve  # noqa: E402
from checks_levels import BEFORE_FIRST_FRAME  # noqa: E402
from webcheck import open_game  # noqa: E402


def before_first_frame(site):
    """(bytes moved before the first frame, {file: bytes}, seconds to it)."""
    server, url = serve.serve_in_thread(site)
    browser = cdp.Browser()
    try:
        page, seconds = open_game(browser, url)
        moved = page.evaluate(BEFORE_FIRST_FRAME)
        return moved["total"], dict(moved["files"]), seconds
    finally:
        browser.close()
        server.shutdown()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sites", nargs="+")
    ap.add_argument("--no-lighthouse", action="store_true")
    a = ap.parse_args()
    for site in a.sites:
        total, files, seconds = before_first_frame(site)
        biggest = sorted(files.items(), key=lambda f: -f[1])[:3]
        print(f"{site}: {total / 1e6:.2f} MB before the first frame, {seconds:.2f} s to it ("
              + ", ".join(f"{name} {size / 1e6:.2f} MB" for name, size in biggest) + ")", flush=True)
        if a.no_lighthouse:
            continue
        with tempfile.TemporaryDirectory() as tmp:
            report = lighthouse.run(site, os.path.join(tmp, "report.json"))
        print(f"{site}: lighthouse (mobile) performance {lighthouse.scores_of(report)['performance']}, "
              + ", ".join(lighthouse.figures(report)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

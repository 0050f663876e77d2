"""The first visit waits only for the first scenes: the site on a server of the check's own
that refuses every level pack until told otherwise. The first frame comes with no pack
asked for and with the program's package within its budget; the menu and the map come
while no pack can be fetched; a level opened then shows the short wait (no error, the
level not built) and starts by itself once its pack can be fetched. Prints the bytes
before the first frame."""
import functools
import http.server
import os
import threading

import cdp
import serve
from webcheck import bind_in_range, check, driver, open_game, to_menu, wait_answer, \
    wait_scene, wait_until

FIRST_PACKAGE_BUDGET = 2_000_000  # bytes, gzipped: the first scenes' assets
# Bytes moved up to the first frame, in all and by file, from the page's resource timing.
BEFORE_FIRST_FRAME = """(function () {
  var entries = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'));
  var before = entries.filter(function (e) { return e.responseEnd <= window.prFirstFrame; });
  return { total: before.reduce(function (n, e) { return n + e.transferSize; }, 0),
           files: before.map(function (e) { return [e.name.split('/').pop(), e.transferSize]; }),
           packsAsked: entries.filter(function (e) {
             return /\\.pack$/.test(e.name) && e.startTime <= window.prFirstFrame; }).length };
})()"""
WAIT_SHOWN = "!document.getElementById('wait').hidden"


class HoldingHandler(serve.Handler):
    """Refuses the level packs (503) until the server's packs_open is set."""

    def send_head(self):
        if self.path.split("?")[0].endswith(".pack") and not self.server.packs_open.is_set():
            self.send_error(503, "held back by the check")
            return None
        return super().send_head()


def make_server(site, port):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                             functools.partial(HoldingHandler, directory=site))
    server.verbose = False
    server.packs_open = threading.Event()
    return server


def run(browser, url):
    del browser, url  # a server of its own, and a browser with no worker installed yet
    served, url = serve.start_in_thread(
        bind_in_range(lambda port: make_server(os.environ["PR_WEB_SITE"], port)))
    browser = cdp.Browser()
    try:
        page, _ = open_game(browser, url)
        moved = page.evaluate(BEFORE_FIRST_FRAME)
        package = dict(moved["files"]).get("pocket-riddles.data", 0)
        print(f"figure: {moved['total'] / 1e6:.2f} MB moved before the first frame, "
              f"{package / 1e6:.2f} MB of it the first scenes' assets", flush=True)
        check("the first frame asks for no level's pack, and the first scenes' assets are "
              f"within {FIRST_PACKAGE_BUDGET / 1e6:.1f} MB",
              moved["packsAsked"] == 0 and 0 < package <= FIRST_PACKAGE_BUDGET,
              f"packs asked {moved['packsAsked']}, package {package} bytes")

        reached = to_menu(page)
        driver(page, "tap-object /Play")
        check("the menu and the map come while no level's pack can be fetched",
              reached and wait_scene(page, "Selection"))
        opened = wait_until(lambda: driver(page, "click /Canvas/Levels/1") and
                            wait_scene(page, "gameplay", 3), 20)
        waits = opened and wait_until(lambda: page.evaluate(WAIT_SHOWN), 10)
        built = driver(page, "active /Levels/Level01/Question/Text")
        words = page.evaluate("document.getElementById('wait').innerText.trim()")
        check("a level whose pack cannot be fetched yet shows the short wait (no words), not the level",
              waits and words == "" and built != "true",
              f"opened {opened}, wait shown {waits}, its words {words!r}, question {built}")

        served.packs_open.set()
        started = wait_answer(page, "active /Levels/Level01/Question/Text", "true", 20)
        gone = wait_until(lambda: not page.evaluate(WAIT_SHOWN), 5)
        check("the level starts by itself once its pack comes, and the wait goes",
              started and gone, f"question shown {started}, wait gone {gone}")
        page.close()
    finally:
        browser.close()
        served.shutdown()

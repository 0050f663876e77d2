"""Progress kept when the whole browser dies right after a win: level 1 won
by a click on the elephant, the save the win starts committed within 50 ms,
the browser's whole process group SIGKILLed a few
tens of milliseconds after the coins are in the store, then the same
profile opened again. Each delay runs in a browser of its own."""
import shutil
import tempfile
import time

import cdp
from webcheck import check, driver, open_game, open_level_one

DELAYS_MS = (50, 150)
SAVED_WITHIN_MS = 50
ELEPHANT = (1070, 305)

# Before the page's own scripts: every read-write IndexedDB transaction's
# start and end (committed) in page time.
WATCH_SAVES = """window.prSaves = [];
(function () {
  var transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (stores, mode) {
    var tx = transaction.apply(this, arguments);
    if (mode === 'readwrite') {
      var save = {start: performance.now(), end: -1};
      prSaves.push(save);
      tx.addEventListener('complete', () => { save.end = performance.now(); });
    }
    return tx;
  };
})();"""
# In the page: waits for the win (coins 15 in the store), then until DELAY ms
# after it; the ms from the win until the first save begun after the last
# look that saw no win (or the click) was committed
# (-1: not yet), or null when no win came within 10 s.
WIN_SAVED = """new Promise(done => {
  var before = prClickAt, won = null, start = performance.now();
  (function poll() {
    var now = performance.now();
    if (won === null && prDriver('pref coins') === 'int 15') won = now;
    if (won === null) {
      before = now;
      return now - start > 10000 ? done(null) : setTimeout(poll, 1);
    }
    if (now - won < %d) return setTimeout(poll, 1);
    var save = prSaves.find(s => s.start >= before && s.end >= 0);
    done(save ? Math.max(0, save.end - won) : -1);
  })();
})"""


def win_then_kill(url, delay_ms):
    profile = tempfile.mkdtemp(prefix="pr-web-kill-")
    try:
        browser = cdp.Browser(profile=profile)
        try:
            page, _ = open_game(browser, url, before_page=WATCH_SAVES)
            if not check(f"kill {delay_ms} ms after a win: level 1 opens", open_level_one(page)):
                return
            asked = [line for line in page.console() if line.startswith("storage: the browser ")]
            check("the first start asks for persistent storage and logs the answer",
                  len(asked) == 1, f"{asked}")
            time.sleep(1.5)  # the level's opening moves are over
            page.mouse("mouseMoved", *ELEPHANT)
            page.evaluate("window.prClickAt = performance.now()")
            page.mouse("mousePressed", *ELEPHANT)
            time.sleep(0.08)
            page.mouse("mouseReleased", *ELEPHANT)
            saved_ms = page.evaluate(WIN_SAVED % delay_ms)
            browser.kill()  # a round trip after the delay
            if not check("level 1 won by a click", saved_ms is not None):
                return
            check(f"the win is in IndexedDB within {SAVED_WITHIN_MS} ms",
                  0 <= saved_ms <= SAVED_WITHIN_MS, f"{saved_ms:.1f} ms (-1: not by the kill)")
        finally:
            browser.close()
        browser = cdp.Browser(profile=profile)
        try:
            page, _ = open_game(browser, url)
            coins = driver(page, "pref coins")
            check(f"the whole browser killed {delay_ms} ms after a win: the win is kept",
                  coins == "int 15", f"coins {coins}")
        finally:
            browser.close()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def run(browser, url):
    for delay in DELAYS_MS:
        win_then_kill(url, delay)

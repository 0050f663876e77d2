"""Progress kept when the whole browser dies right after a win: level 1 won
by a click on the elephant, the browser's whole process group SIGKILLed a
few tens of milliseconds after the coins are in the store, then the same
profile opened again. Each delay runs in a browser of its own."""
import shutil
import tempfile
import time

import cdp
from webcheck import check, driver, open_game, open_level_one

DELAYS_MS = (50, 150)
ELEPHANT = (1070, 305)


def win_then_kill(url, delay_ms):
    profile = tempfile.mkdtemp(prefix="pr-web-kill-")
    try:
        browser = cdp.Browser(profile=profile)
        try:
            page, _ = open_game(browser, url)
            if not check(f"kill {delay_ms} ms after a win: level 1 opens", open_level_one(page)):
                return
            asked = [line for line in page.console() if line.startswith("storage: the browser ")]
            check("the first start asks for persistent storage and logs the answer",
                  len(asked) == 1, f"{asked}")
            time.sleep(1.5)  # the level's opening moves are over
            page.mouse("mouseMoved", *ELEPHANT)
            page.mouse("mousePressed", *ELEPHANT)
            time.sleep(0.08)
            page.mouse("mouseReleased", *ELEPHANT)
            deadline = time.monotonic() + 10
            while driver(page, "pref coins") != "int 15" and time.monotonic() < deadline:
                pass  # each answer is one round trip: the win is seen within a few ms
            won = time.monotonic()
            time.sleep(max(0.0, won + delay_ms / 1000 - time.monotonic()))
            late_ms = (time.monotonic() - won) * 1000
            browser.kill()
        finally:
            browser.close()
        browser = cdp.Browser(profile=profile)
        try:
            page, _ = open_game(browser, url)
            coins = driver(page, "pref coins")
            check(f"the whole browser killed {delay_ms} ms after a win: the win is kept",
                  coins == "int 15", f"coins {coins}, killed {late_ms:.0f} ms after the win")
        finally:
            browser.close()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def run(browser, url):
    for delay in DELAYS_MS:
        win_then_kill(url, delay)

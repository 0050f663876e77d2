"""The browser build in headless Chromium. The main path here: the consent
scene on the canvas, consent, level 1 and the win dialog's Next played with
synthetic pointer events, progress (coins, level 2 unlocked on the map) kept
across a reload and across closing the tab right after a write, two fingers
at once, a screenshot in the camera roll, the game and a level offline. Prints the
first-visit figures (bytes, time to first frame, page time per frame).
The other groups are in checks_*.py.

  python3 tests/web/test_web.py SITE_FOLDER
  PR_WEB_CHECKS="play input" ...     only these groups
  PR_WEB_TEST_PORTS=FIRST-LAST ...   the loopback ports the checks' servers may use
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "web"))
import cdp  # noqa: E402
import checks_durable  # noqa: E402
import checks_fetch  # noqa: E402
import checks_gate  # noqa: E402
import checks_input  # noqa: E402
import checks_levels  # noqa: E402
import checks_session  # noqa: E402
import checks_storage  # noqa: E402
import checks_transcripts  # noqa: E402
import checks_update  # noqa: E402
import serve  # noqa: E402
from webcheck import W, H, check, click, colour_at, driver, failures, near, open_game, \
    wait_answer, wait_scene, wait_until, bind_in_range  # noqa: E402


def play(browser, url):
    """The main path, then progress kept across closing and reopening, then offline."""
    page, first = open_game(browser, url)
    sent = page.evaluate("performance.getEntriesByType('resource').reduce("
                         "(n, e) => n + e.transferSize, 0) + "
                         "performance.getEntriesByType('navigation')[0].transferSize")
    print(f"figure: first visit {sent / 1e6:.2f} MB transferred, "
          f"{first:.2f} s from navigation to the first frame", flush=True)
    check("the page opens on the consent scene", driver(page, "scene") == "Consent")
    time.sleep(0.5)
    sky, panel, no, yes = colour_at(page, [(40, 360), (640, 460), (380, 630), (800, 630)])
    check("consent colours: sky, panel, red and green buttons",
          sky[2] > 200 and sky[0] < 150 and near(panel, (255, 250, 235), 30) and
          no[0] > 180 and no[1] < 120 and yes[1] > 100 and yes[0] < 120,
          f"{sky} {panel} {no} {yes}")

    click(page, 340, 500)  # the box
    click(page, 850, 612)  # Accept
    check("consent accepted by pointer", driver(page, "pref Accepted") == "int 1")
    check("the menu follows", wait_scene(page, "01 Meniu"))
    driver(page, "tap-object /Play")
    check("the level map", wait_scene(page, "Selection"))
    # The map's buttons take clicks once its first frames have run; on a busy
    # machine the first click can come too early, so click again until the level opens.
    check("level 1 loads", wait_until(
        lambda: driver(page, "click /Canvas/Levels/1") and wait_scene(page, "gameplay", 3), 20))
    time.sleep(1.5)
    coins_before = driver(page, "pref coins")
    click(page, 1070, 305)  # the elephant, the biggest animal
    won = wait_answer(page, "pref coins", "int 15")
    check("level 1 won by pointer: coins 15", won, f"before: {coins_before}")

    # The win dialog's Next writes level 2's unlock as it is pressed.
    shown = wait_answer(page, "active /WinCanvas/Win/Buttons/Next", "true")
    before = driver(page, "pref 2")
    # Next: the dialog stands beside the answer at 0.9 of its size, on the left half for the
    # elephant on the right (-333 canvas units), and Next is (160, -190) into it.
    click(page, 451, 531)
    check("Next on the win dialog by pointer: level 2 unlocked in the store",
          shown and before == "absent" and wait_answer(page, "pref 2", "int 1", 5),
          f"dialog shown {shown}, before the press: {before}")
    # Next reloads the scene on level 2 behind an interstitial, which keeps touches from the
    # game: close it so the touch checks below see the game.
    if wait_until(lambda: "showing=interstitial" in driver(page, "ads state"), 5):
        driver(page, "ads skip")
    # Level 2 comes from its own file in the package, built into its slot as it is shown.
    check("level 2 built from its own file",
          wait_answer(page, "active /Levels/Level02/Question/Text", "true", 5) and
          driver(page, "active /Levels/Level03/Question/Text") != "true")

    # The two-finger rule: a touch query holds for one finger, not for two at once.
    page.touch("touchStart", [(0, (300, 300))])
    time.sleep(0.2)
    one = driver(page, "call Utility.isTouched")
    page.touch("touchStart", [(0, (300, 300)), (1, (900, 300))])
    time.sleep(0.2)
    two = driver(page, "call Utility.isTouched")
    page.touch("touchEnd", [])
    check("two-finger rule: one finger touches, two do not", (one, two) == ("true", "false"),
          f"one finger {one}, two fingers {two}")

    check("screenshot into the camera roll",
          driver(page, 'screenshot "/device/DCIM/web-test.png"') == "ok" and
          page.evaluate("Module.FS.analyzePath('/device/DCIM/web-test.png').exists"))
    time.sleep(0.3)  # the picture reaches IndexedDB at the end of the task that wrote it

    # A returned write survives closing the tab right after it.
    driver(page, "set-pref int web-close-test 7")
    page.close()
    page, again = open_game(browser, url)
    print(f"figure: second visit {again:.2f} s from navigation to the first frame", flush=True)
    check("a write right before closing the tab is kept",
          driver(page, "pref web-close-test") == "int 7")
    check("progress kept across reopening: consent and coins",
          driver(page, "pref coins") == "int 15" and driver(page, "pref Accepted") == "int 1")
    time.sleep(1.0)  # IndexedDB loads before the game starts; the picture was saved 250 ms after
    check("the camera roll picture is kept",
          page.evaluate("Module.FS.analyzePath('/device/DCIM/web-test.png').exists"))
    check("the reopened game reaches the menu", wait_scene(page, "01 Meniu", 20))
    driver(page, "tap-object /Play")
    # The buttons set their locks in their first frame's start, which may come after the
    # driver already reports the new scene: wait for that frame rather than racing it.
    def read_locks():
        return [driver(page, f"active /Canvas/Levels/{n}/Lock") for n in (2, 3)]
    locks = None
    if wait_scene(page, "Selection"):
        wait_until(lambda: read_locks()[0] == "false", 5)
        locks = read_locks()
    check("level 2 still unlocked on the map after reopening (level 3 still locked)",
          locks == ["false", "true"],
          f"locks of 2, 3: {locks}, stored key 2: {driver(page, 'pref 2')}")

    # Offline after one whole visit: the service worker serves every file, the
    # levels' packs (fetched after the start) included.
    page.wait_for("navigator.serviceWorker.ready.then(r => !!r.active)", 20)
    whole = wait_until(lambda: page.evaluate("prLevels.complete()"), 90)
    page.send("Network.enable")
    page.send("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                   "downloadThroughput": -1,
                                                   "uploadThroughput": -1})
    page.evaluate("window.prOldPage = true")
    page.navigate(url)
    page.wait_for("window.prOldPage === undefined && window.prFirstFrame !== undefined", 30)
    check("the game starts with no network", driver(page, "pref coins") == "int 15")
    # This page loaded with no network: level 2's pack can only come from the worker's cache.
    at_menu = wait_scene(page, "01 Meniu", 20)
    if at_menu:
        driver(page, "tap-object /Play")
    opened = at_menu and wait_scene(page, "Selection") and wait_until(
        lambda: driver(page, "click /Canvas/Levels/2") and wait_scene(page, "gameplay", 3), 20)
    check("after one whole visit a level plays with no network",
          whole and opened and wait_answer(page, "active /Levels/Level02/Question/Text", "true", 10),
          f"all packs cached {whole}, level opened {opened}")
    page.send("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                   "downloadThroughput": -1,
                                                   "uploadThroughput": -1})

    # Steady frame time at 1280x720: the page's own work per frame over 3 s of play.
    page.evaluate("Module.ccall('pr_frame_ms', 'number', [], [])")
    time.sleep(3)
    ms = page.evaluate("Module.ccall('pr_frame_ms', 'number', [], [])")
    print(f"figure: {ms:.2f} ms of page time per frame at {W}x{H}", flush=True)
    page.close()


def main(site):
    os.environ["PR_WEB_SITE"] = site  # for the checks that serve a copy of their own
    server, url = serve.start_in_thread(bind_in_range(lambda port: serve.make_server(site, port)))
    browser = cdp.Browser()
    started = time.monotonic()
    try:
        groups = {"play": lambda: play(browser, url),
                  "input": lambda: checks_input.run(browser, url),
                  "levels": lambda: checks_levels.run(browser, url),
                  "storage": lambda: checks_storage.run(browser, url),
                  "durable": lambda: checks_durable.run(browser, url),
                  "session": lambda: checks_session.run(browser, url),
                  "update": lambda: checks_update.run(browser, url),
                  "fetch": lambda: checks_fetch.run(browser, url),
                  "transcripts": lambda: checks_transcripts.run(browser, url),
                  "gate": lambda: checks_gate.run(browser, url)}
        chosen = os.environ.get("PR_WEB_CHECKS", "").split() or list(groups)
        for name in chosen:
            groups[name]()
    finally:
        browser.close()
        server.shutdown()
    print(f"figure: the browser checks took {time.monotonic() - started:.0f} s", flush=True)
    if failures:
        print(f"web: {len(failures)} check(s) failed", flush=True)
        return 1
    print("web: all checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

"""One tab plays at a time, the game's end, and the sound of a hidden page.

Two tabs of one browser: the second shows the "open in another tab" screen
and loads nothing; its Play here button takes the game over with the latest
saved state, and the first tab never writes again. Leave, Yes on the menu
shows the end page, saves and stops the sound; Play again starts anew. A
hidden page, or one held upright, is silent and sounds again when shown."""
import time

import cdp
from checks_input import AUDIO_PROBE
from webcheck import W, H, check, driver, frames, open_game, to_menu, wait_scene, wait_until

ELSEWHERE_WORDS = "Pocket Riddles is open in another tab"


def shown(page, screen):
    """The words of a full-page screen when it is shown, else ''."""
    return page.evaluate(f"(function () {{ var s = document.getElementById({screen!r});"
                         " return s && !s.hidden && s.offsetWidth > 0 ? s.innerText : ''; })()")


def press(page, button):
    """A click at the middle of a page button, as a player's."""
    x, y = page.evaluate(f"(function () {{ var r = document.getElementById({button!r})"
                         ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    page.mouse("mouseMoved", x, y)
    page.mouse("mousePressed", x, y)
    page.mouse("mouseReleased", x, y)


def two_tabs(url):
    browser = cdp.Browser()
    try:
        a, _ = open_game(browser, url)
        to_menu(a)
        driver(a, "set-pref int coins 15")  # level 1 won
        driver(a, "set-pref int 2 1")
        b = browser.new_page(W, H)
        b.navigate(url)
        waited = wait_until(lambda: ELSEWHERE_WORDS in shown(b, "elsewhere"), 10)
        if not check("a second tab shows the 'open in another tab' screen and starts no game",
              waited and not b.evaluate("!!window.prReady") and
              b.evaluate("!!document.querySelector('#elsewhere svg')"),
              f"screen: {shown(b, 'elsewhere')!r}"):
            return
        driver(a, "set-pref int coins 30")  # the first tab wins level 2, opens 3
        driver(a, "set-pref int 3 1")
        press(b, "play-here")
        took = wait_until(lambda: b.evaluate("!!window.prReady") and
                          driver(b, "pref coins") != "", 15)
        check("Play here: the second tab takes over with the latest saved state",
              took and driver(b, "pref coins") == "int 30" and driver(b, "pref 3") == "int 1",
              f"coins {driver(b, 'pref coins')}, level 3 {driver(b, 'pref 3')}")
        check("the first tab then shows the same screen and its sound is stopped",
              ELSEWHERE_WORDS in shown(a, "elsewhere") and
              a.evaluate("!Module.SDL2 || !Module.SDL2.audioContext ||"
                         " Module.SDL2.audioContext.state !== 'running'"),
              f"screen: {shown(a, 'elsewhere')!r}")
        driver(b, "set-pref int coins 45")  # the second tab replays level 1
        driver(a, "set-pref int coins 15")  # the first tab's stale state, never saved
        time.sleep(0.3)
        a.close()
        b.close()
        c, _ = open_game(browser, url)
        check("after both tabs: the second tab's coins and level 3 open are kept",
              driver(c, "pref coins") == "int 45" and driver(c, "pref 3") == "int 1",
              f"coins {driver(c, 'pref coins')}, level 3 {driver(c, 'pref 3')}")
        c.close()
    finally:
        browser.close()


# A tab the browser froze in the background: it hears nothing of other tabs.
DEAF = """Object.defineProperty(BroadcastChannel.prototype, 'onmessage',
                             {configurable: true, set: function () {}, get: () => null});"""


def frozen_tab(url):
    """The playing tab cannot answer (frozen in the background): Play here
    takes the game after a few seconds all the same, and the old tab, once
    it runs again, writes nothing."""
    browser = cdp.Browser()
    try:
        a, _ = open_game(browser, url, before_page=DEAF)
        to_menu(a)
        driver(a, "set-pref int coins 15")
        b = browser.new_page(W, H)
        b.navigate(url)
        if not check("a tab that cannot answer: the second tab offers Play here",
                     wait_until(lambda: ELSEWHERE_WORDS in shown(b, "elsewhere"), 10)):
            return
        press(b, "play-here")
        took = wait_until(lambda: b.evaluate("!!window.prReady") and
                          driver(b, "pref coins") != "", 15)
        stopped = wait_until(lambda: ELSEWHERE_WORDS in shown(a, "elsewhere"), 5)
        driver(b, "set-pref int coins 30")
        driver(a, "set-pref int coins 99")  # the old tab, never saved
        time.sleep(0.3)
        a.close()
        b.close()
        c, _ = open_game(browser, url)
        check("a tab that cannot answer: the game is taken from it, and it writes nothing after",
              took and stopped and driver(c, "pref coins") == "int 30",
              f"taken {took}, old tab stopped {stopped}, coins {driver(c, 'pref coins')}")
        c.close()
    finally:
        browser.close()


LOUD_BLOCKS = "window.prAudioLoud"


def loud_while(page, seconds):
    before = page.evaluate(LOUD_BLOCKS)
    time.sleep(seconds)
    return page.evaluate(LOUD_BLOCKS) - before


def music_heard(page):
    """The menu's music heard, after a first touch (the browser's sound needs one)."""
    page.touch("touchStart", [(0, (640, 24))])  # top middle: no button there
    frames(page)
    page.touch("touchEnd", [])
    return (driver(page, "get /Music AudioSource.isPlaying") == "true" and
            wait_until(lambda: loud_while(page, 0.3) > 3, 5))


def leave_game(url):
    """Menu, back gesture, Leave, Yes: the end page, everything saved, no sound;
    Play again starts the game anew."""
    browser = cdp.Browser()
    try:
        page, _ = open_game(browser, url, before_page=AUDIO_PROBE)
        to_menu(page)
        heard = music_heard(page)
        frames(page, 3)
        driver(page, "set-pref int left 1")
        page.evaluate("history.back()")
        asked = wait_until(lambda: driver(page, "active /Canvas/RateUs") == "true", 5)
        driver(page, "click /Canvas/RateUs/Panel/Leave")
        quit_dialog = wait_until(lambda: driver(page, "active /Canvas/Quit") == "true", 5)
        frames(page, 3)
        driver(page, 'tap-object "/Canvas/Quit/Yes Press"')
        ended = wait_until(lambda: "Thanks for playing!" in shown(page, "ended"), 5)
        if not check("Leave, Yes: the end page 'Thanks for playing!' with Play again",
              heard and asked and quit_dialog and ended and
              page.evaluate("!!document.querySelector('#ended svg') &&"
                            " !!document.getElementById('play-again')"),
              f"music heard {heard}, dialog {asked}/{quit_dialog}, page {shown(page, 'ended')!r}"):
            return
        time.sleep(0.2)
        check("Leave, Yes: every sound stops", loud_while(page, 0.6) == 0 and
              page.evaluate("Module.SDL2.audioContext.state") != "running",
              page.evaluate("Module.SDL2.audioContext.state"))
        page.evaluate("window.prOldPage = true")
        press(page, "play-again")
        again = wait_until(lambda: page.evaluate("window.prOldPage === undefined &&"
                                                 " window.prFirstFrame !== undefined"), 15)
        check("Play again starts the game anew with what was saved",
              again and wait_scene(page, "01 Meniu", 20) and driver(page, "pref left") == "int 1",
              f"scene {driver(page, 'scene')}, left {driver(page, 'pref left')}")
        page.close()
    finally:
        browser.close()


# The page as the browser reports a background tab: hidden, then shown again.
VISIBILITY = """(function (hidden) {
  Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
  Object.defineProperty(document, 'visibilityState', {configurable: true,
                        get: () => hidden ? 'hidden' : 'visible'});
  document.dispatchEvent(new Event('visibilitychange'));
})(%s)"""


def hidden_sound(url):
    browser = cdp.Browser()
    try:
        page, _ = open_game(browser, url, before_page=AUDIO_PROBE)
        to_menu(page)
        heard = music_heard(page)
        page.evaluate(VISIBILITY % "true")
        time.sleep(0.2)  # blocks already on their way
        quiet = loud_while(page, 1.0)
        check("a hidden page plays no sound", heard and quiet == 0,
              f"music heard before {heard}, loud blocks while hidden {quiet}")
        page.evaluate(VISIBILITY % "false")
        check("shown again, the sound resumes", wait_until(lambda: loud_while(page, 0.3) > 3, 5))
        for w, h in ((390, 844), (W, H)):
            page.send("Emulation.setDeviceMetricsOverride",
                      {"width": w, "height": h, "deviceScaleFactor": 1, "mobile": h > w})
            time.sleep(0.2)
            if h > w:
                quiet = loud_while(page, 0.6)
                check("held upright (the turn picture shown), no sound", quiet == 0,
                      f"loud blocks {quiet}")
            else:
                check("turned back, the sound resumes",
                      wait_until(lambda: loud_while(page, 0.3) > 3, 5))
        page.close()
    finally:
        browser.close()


def run(browser, url):
    two_tabs(url)
    frozen_tab(url)
    leave_game(url)
    hidden_sound(url)

"""The player's input around the game: Escape and the browser's back gesture
as the back key, the canvas keeping the game's shape through rotation and
resizing with the pointer still landing where the picture is, and the sound
starting at the first touch."""
import time

import cdp
from webcheck import W, H, check, driver, frames, open_game, screenshot, to_menu, wait_answer, \
    wait_scene, wait_until

ESCAPE = {"key": "Escape", "code": "Escape", "windowsVirtualKeyCode": 27}


def press_escape(page):
    page.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", **ESCAPE})
    page.send("Input.dispatchKeyEvent", {"type": "keyUp", **ESCAPE})


def back_key(browser, url):
    """On the level map the back key leads to the menu; on the menu it opens
    the menu's leave dialog (the rate-us one first)."""
    page, _ = open_game(browser, url)
    try:
        if not check("back key: the menu", to_menu(page)):
            return
        for name, press in (("Escape", press_escape),
                            ("the browser's back gesture", lambda p: p.evaluate("history.back()"))):
            driver(page, "tap-object /Play")
            # The map has run its first frame when level 1's lock is off (it is free).
            on_map = wait_scene(page, "Selection") and wait_answer(
                page, "active /Canvas/Levels/1/Lock", "false", 5)
            press(page)
            check(f"{name} on the level map goes back to the menu",
                  on_map and wait_scene(page, "01 Meniu", 5), f"scene {driver(page, 'scene')}")
        frames(page, 3)  # the menu's first frames have run
        page.evaluate("history.back()")
        check("the back gesture on the menu opens its leave dialog, the page stays",
              wait_until(lambda: driver(page, "active /Canvas/RateUs") == "true", 5) and
              page.evaluate("location.pathname") == "/" and driver(page, "scene") == "01 Meniu")
    finally:
        page.close()


def picture_box(page):
    """The box of the game's picture on the page: (left, top, right, bottom)
    where the middle column and row stop being the letterbox's black."""
    w, h, bpp, rows = screenshot(page)
    lit = lambda px: sum(px) > 30  # noqa: E731
    ys = [y for y in range(h) if lit(rows[y][(w // 2) * bpp:(w // 2) * bpp + 3])]
    xs = [x for x in range(w) if lit(rows[h // 2][x * bpp:x * bpp + 3])]
    return (xs[0], ys[0], xs[-1] + 1, ys[-1] + 1) if xs and ys else None


# The turn picture: shown, moving (its animations run) and without words.
TURN_PICTURE = """(function () {
  var turn = document.getElementById('turn');
  if (!turn) return [false, 0, ''];
  return [turn.offsetWidth > 0 && getComputedStyle(turn).display !== 'none',
          turn.getAnimations({subtree: true}).length, turn.innerText.trim()];
})()"""


def rotation(browser, url):
    """Held upright, the page shows the moving turn picture over the game;
    a wider window and back: the menu keeps its 16:9 shape in the middle of
    the page, and a tap at the Play button's place on the page (by touch, as
    on a phone) still opens the level map."""
    page, _ = open_game(browser, url)
    try:
        if not check("rotation: the menu", to_menu(page)):
            return
        play = (640 / W, 418 / H)  # the Play button's centre, as a share of the picture
        for w, h, mobile in ((390, 844, True), (844, 390, True), (1000, 700, False), (W, H, False)):
            page.send("Emulation.setDeviceMetricsOverride",
                      {"width": w, "height": h, "deviceScaleFactor": 1, "mobile": mobile})
            ok = wait_until(lambda: page.evaluate("[canvas.width, canvas.height]") == [w, h], 5)
            frames(page)  # drawn at the new size
            turn = page.evaluate(TURN_PICTURE)
            if h > w:
                check(f"{w}x{h} (upright): a moving turn picture without words instead of the game",
                      turn[0] and turn[1] > 0 and turn[2] == "", f"{turn}")
                continue
            box = picture_box(page)
            shape = box and (box[2] - box[0]) / (box[3] - box[1])
            check(f"{w}x{h}: the game's picture keeps 16:9, centred on the page, no turn picture",
                  ok and box and abs(shape - 16 / 9) < 0.02 and not turn[0] and
                  abs(box[0] + box[2] - w) <= 2 and abs(box[1] + box[3] - h) <= 2,
                  f"canvas fits: {ok}, picture {box}, turn picture {turn}")
            if not box:
                continue
            x = box[0] + play[0] * (box[2] - box[0])
            y = box[1] + play[1] * (box[3] - box[1])
            page.touch("touchStart", [(0, (x, y))])
            frames(page)  # down in one frame, up in a later one
            page.touch("touchEnd", [])
            check(f"{w}x{h}: a tap on Play's place on the page opens the level map",
                  wait_scene(page, "Selection", 5), f"tap at ({x:.0f}, {y:.0f})")
            press_escape(page)
            wait_scene(page, "01 Meniu", 5)
            frames(page, 3)
        manifest = page.evaluate("fetch('manifest.webmanifest').then(r => r.json())")
        check("the installed app asks for landscape", manifest.get("orientation") == "landscape",
              f"{manifest.get('orientation')}")
    finally:
        page.close()


# Counts the blocks the page's audio output computes, and the ones that are
# not silent: the script processor SDL plays through runs only while the
# audio context runs.
AUDIO_PROBE = r"""
window.prAudioBlocks = 0; window.prAudioLoud = 0;
(function () {
  var make = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function () {
    var node = make.apply(this, arguments), handler = null;
    Object.defineProperty(node, 'onaudioprocess', {
      get: function () { return handler; },
      set: function (h) {
        handler = h;
        EventTarget.prototype.addEventListener.call(node, 'audioprocess', h);
        node.addEventListener('audioprocess', function (e) {  // after SDL filled the block
          var d = e.outputBuffer.getChannelData(0), peak = 0;
          for (var i = 0; i < d.length; ++i) peak = Math.max(peak, Math.abs(d[i]));
          window.prAudioBlocks++;
          if (peak > 0.01) window.prAudioLoud++;
        });
      }
    });
    return node;
  };
})();
"""
AUDIO_STATE = "[Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'," \
              " prAudioBlocks, prAudioLoud]"


def first_touch_sound(url):
    """The browser's real policy (sound only after a gesture): the menu's music
    starts before any touch and waits; a tap (a touch, whose start is not a
    gesture but its end is) starts the audio and the music is heard."""
    browser = cdp.Browser(extra_args=["--autoplay-policy=document-user-activation-required"])
    try:
        page, _ = open_game(browser, url, before_page=AUDIO_PROBE)
        # Consent through the driver: no gesture reaches the page.
        menu = to_menu(page)
        playing = menu and wait_until(lambda: driver(page, "get /Music AudioSource.isPlaying") ==
                                      "true", 5)
        time.sleep(0.5)  # half a second of music that nobody may hear yet
        before = page.evaluate(AUDIO_STATE)
        # No audio context before a gesture (page.js opens the sound device at the
        # first one), or one the browser keeps suspended: nothing computed either way.
        check("before the first touch the audio waits, the music is started",
              playing and before[0] in ("none", "suspended") and before[1] == 0, f"{before}")
        page.touch("touchStart", [(0, (640, 24))])  # top middle: no button there
        frames(page)
        page.touch("touchEnd", [])
        started = wait_until(lambda: page.evaluate(AUDIO_STATE)[2] > 10, 5)
        check("after the first touch the audio runs and the music is heard", started,
              f"{page.evaluate(AUDIO_STATE)}")
    finally:
        browser.close()


def run(browser, url):
    back_key(browser, url)
    rotation(browser, url)
    first_touch_sound(url)

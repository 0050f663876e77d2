"""What every browser check shares: reporting, the game page's calls (driver
lines, waits for state), synthetic pointer input, screenshots decoded to
pixels, and loopback ports for the servers the checks start."""
import base64
import json
import os
import struct
import time
import zlib

W, H = 1280, 720
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (f"  ({detail})" if detail else ""), flush=True)
    if not ok:
        failures.append(what)
    return ok


def bind_in_range(make_server):
    """make_server(port) on the first loopback port of PR_WEB_TEST_PORTS
    ("FIRST-LAST", the range this machine gives the checks) that is free, or
    on one the system picks when it is unset. Other programs' connections may
    hold ports of the range for a while, so each is tried in turn."""
    span = os.environ.get("PR_WEB_TEST_PORTS", "")
    if not span:
        return make_server(0)
    first, last = (int(p) for p in span.split("-"))
    for port in range(first, last + 1):
        try:
            return make_server(port)
        except OSError:
            continue
    raise RuntimeError(f"no free port in {span}")


def png_pixels(data):
    """(width, height, bytes per pixel, rows) of an 8-bit non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks = 8, []
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.append((kind, data[pos + 8:pos + 8 + n]))
        pos += 12 + n
    w, h, depth, ctype = struct.unpack(">IIBB", dict(chunks)[b"IHDR"][:10])
    bpp = {2: 3, 6: 4}[ctype]
    raw = zlib.decompress(b"".join(c for k, c in chunks if k == b"IDAT"))
    rows, prev, stride = [], bytearray(w * bpp), w * bpp
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def screenshot(page):
    return png_pixels(base64.b64decode(page.send("Page.captureScreenshot", {"format": "png"})["data"]))


def colour_at(page, points):
    w, h, bpp, rows = screenshot(page)
    return [tuple(rows[y][x * bpp:x * bpp + 3]) for x, y in points]


def near(c, want, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


def click(page, x, y):
    page.mouse("mouseMoved", x, y)
    page.mouse("mousePressed", x, y)
    time.sleep(0.08)
    page.mouse("mouseReleased", x, y)
    time.sleep(0.15)


def frames(page, n=2):
    """Returns once the page has shown n more animation frames (the game steps once in each)."""
    page.evaluate("new Promise(done => { var left = %d; (function next() {"
                  " requestAnimationFrame(() => --left > 0 ? next() : done()); })(); })" % n)


def driver(page, line):
    return page.evaluate("prDriver(%s)" % json.dumps(line))


def wait_until(ready, timeout=15):
    """True as soon as ready() is; asks at least once, however short the time."""
    deadline = time.monotonic() + timeout
    while not ready():
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.1)
    return True


def wait_answer(page, line, want, timeout=15):
    return wait_until(lambda: driver(page, line) == want, timeout)


def wait_scene(page, name, timeout=15):
    return wait_answer(page, "scene", name, timeout)


def open_game(browser, url, width=W, height=H, before_page=None):
    """A new tab on the game; (page, seconds from navigation to its first frame).
    `before_page`: a script run in the page before any of its own."""
    page = browser.new_page(width, height)
    if before_page:
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": before_page})
    t0 = time.monotonic()
    page.navigate(url)
    page.wait_for("window.prFirstFrame !== undefined", 30)
    return page, time.monotonic() - t0


def to_menu(page):
    """From a fresh start to the menu: consent accepted through the driver."""
    if not wait_scene(page, "Consent") and driver(page, "scene") != "01 Meniu":
        return False
    if driver(page, "scene") == "Consent":
        driver(page, "click /Canvas/Consent/Panel/Agree")
        driver(page, "click /Canvas/Consent/Panel/Accept")
    return wait_scene(page, "01 Meniu", 20)


def open_level_one(page):
    """From a fresh start to level 1 through the menu and the map."""
    if not to_menu(page):
        return False
    driver(page, "tap-object /Play")
    if not wait_scene(page, "Selection"):
        return False
    # The map's buttons take clicks once its first frames have run: click until the level opens.
    return wait_until(lambda: driver(page, "click /Canvas/Levels/1") and
                      wait_scene(page, "gameplay", 3), 20)

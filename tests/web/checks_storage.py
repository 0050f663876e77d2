"""Browser storage when it refuses a write, and the camera roll's download.

IndexedDB (the whole device folder) is given a tiny quota through DevTools,
so the browser really refuses the save; localStorage (the preference store's
synchronous mirror) has no such switch, so its setItem is made to throw the
browser's QuotaExceededError by a script the test adds to the page. Each
runs in a browser of its own: a fresh profile, no stored state of other
checks."""
import os
import shutil
import tempfile
import time

import cdp
from webcheck import W, H, check, driver, open_game, png_pixels, to_menu, wait_scene, wait_until

IDB_FAILED = "storage: cannot save the device folder to IndexedDB (QuotaExceededError)"
IDB_SAVED = "storage: the device folder is saved to IndexedDB again"
MIRROR_FAILED = "storage: cannot keep the preference store in browser storage (QuotaExceededError)"


# The paths IndexedDB holds for the device folder, read from the database itself.
IDB_PATHS = """new Promise(done => {
  var open = indexedDB.open('/device');
  open.onsuccess = () => {
    var keys = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => { open.result.close(); done(keys.result); };
  };
})"""


PERSISTENCE_ANSWER = "storage: the browser "  # at the first start, whatever the answer


NOTICE_WORDS = "Progress can't be saved on this device right now"
NOTICE = "(function (n) { return !n || n.hidden ? '' : n.innerText; })(document.getElementById('notice'))"


def storage_lines(page, seen):
    """The storage log lines the page wrote since the last call, but the
    first start's answer to the request for persistent storage."""
    seen.extend(line for line in page.console()
                if line.startswith("storage: ") and not line.startswith(PERSISTENCE_ANSWER))
    return seen


def exists(page, path):
    return page.evaluate(f"Module.FS.analyzePath({path!r}).exists")


def indexeddb_full(url):
    browser = cdp.Browser()
    try:
        page = browser.new_page(W, H)
        # Set while the tab is on the origin and before the game opens its storage: in
        # this Chromium a quota set from a blank tab, or over storage already in use,
        # did not hold.
        page.navigate(url + "manifest.webmanifest")
        page.wait_for("document.readyState === 'complete'")
        origin = url.rstrip("/")
        page.send("Storage.overrideQuotaForOrigin", {"origin": origin, "quotaSize": 150_000})
        page.navigate(url)
        page.wait_for("window.prFirstFrame !== undefined", 30)
        lines = []
        to_menu(page)
        page.evaluate("Module.FS.writeFile('/device/kept.bin', new Uint8Array(2000).fill(7))")
        driver(page, "set-pref int kept 1")
        saved = wait_until(lambda: "/device/kept.bin" in page.evaluate(IDB_PATHS), 5)
        check("IndexedDB: small files fit the quota",
              saved and storage_lines(page, lines) == [], f"{lines}")

        # A camera-roll picture does not fit: one line, however many changes follow.
        shot = driver(page, 'screenshot "/device/DCIM/big.png"')
        for n in (2, 3, 4):
            driver(page, f"set-pref int kept {n}")
            time.sleep(0.4)
        refused = [line for line in storage_lines(page, lines) if line.startswith(IDB_FAILED)]
        check("IndexedDB full: one log line for the refused saves", shot == "ok" and
              len(refused) == 1 and len(lines) == 1, f"{lines}")
        notice = page.evaluate(NOTICE)
        page.evaluate("(function (b) { if (b) b.click(); })(document.querySelector('#notice .close'))")
        driver(page, "set-pref int kept 4")
        time.sleep(0.3)
        check("IndexedDB full: a notice on the screen in a parent's words, once",
              NOTICE_WORDS in notice and page.evaluate(NOTICE) == "", f"{notice!r}")
        driver(page, "tap-object /Play")
        check("IndexedDB full: the game goes on", wait_scene(page, "Selection"))
        stored = page.evaluate(IDB_PATHS)
        check("IndexedDB full: what was stored before is kept, the picture that did not fit "
              "is not", "/device/kept.bin" in stored and "/device/prefs.db" in stored and
              "/device/DCIM/big.png" not in stored, f"{stored}")

        # Room again: the next change saves everything, and says so.
        page.send("Storage.overrideQuotaForOrigin", {"origin": origin})
        driver(page, "set-pref int kept 5")
        saved = wait_until(lambda: any(line == IDB_SAVED for line in storage_lines(page, lines)), 3)
        page.close()
        page, _ = open_game(browser, url)
        check("IndexedDB with room again: the next change saves what was refused",
              saved and driver(page, "pref kept") == "int 5" and
              exists(page, "/device/kept.bin") and exists(page, "/device/DCIM/big.png"),
              f"{lines}")
    finally:
        browser.close()


# localStorage.setItem throws as a full origin's does while prStorageFull is set.
MIRROR_FULL = r"""
(function () {
  var setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function () {
    if (window.prStorageFull)
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return setItem.apply(this, arguments);
  };
})();
"""


def mirror_full(url):
    browser = cdp.Browser()
    try:
        page, _ = open_game(browser, url, before_page=MIRROR_FULL)
        lines = []
        to_menu(page)
        driver(page, "set-pref int level 1")
        time.sleep(0.3)  # in IndexedDB too
        page.evaluate("window.prStorageFull = true")
        driver(page, "set-pref int level 2")
        driver(page, "set-pref int level 3")
        refused = [line for line in storage_lines(page, lines) if line.startswith(MIRROR_FAILED)]
        check("localStorage full: one log line, the value kept in memory, the notice shown",
              len(refused) == 1 and len(lines) == 1 and driver(page, "pref level") == "int 3" and
              NOTICE_WORDS in page.evaluate(NOTICE), f"{lines}")
        driver(page, "tap-object /Play")
        check("localStorage full: the game goes on", wait_scene(page, "Selection"))
        time.sleep(0.3)  # in IndexedDB, saved at the end of the task that wrote it
        page.close()
        page, _ = open_game(browser, url, before_page=MIRROR_FULL)
        # The mirror still holds level 1: IndexedDB's later copy must win over it.
        check("localStorage full: the last state IndexedDB kept is read back, not the older "
              "mirror", driver(page, "pref level") == "int 3", driver(page, "pref level"))
        # Full again for one write, then room: the next write is mirrored at once and
        # survives closing the tab right after it.
        page.evaluate("window.prStorageFull = true")
        driver(page, "set-pref int level 6")
        page.evaluate("window.prStorageFull = false")
        driver(page, "set-pref int level 7")
        again = any("kept in browser storage again" in line for line in storage_lines(page, lines))
        page.close()
        page, _ = open_game(browser, url, before_page=MIRROR_FULL)
        check("localStorage with room again: the next write is kept, even closing at once",
              again and driver(page, "pref level") == "int 7", f"{lines}")
        page.close()
    finally:
        browser.close()


# Puts ENTRY (a JavaScript expression) into IndexedDB's device folder under PATH.
PUT_ENTRY = """new Promise(done => {
  var open = indexedDB.open('/device');
  open.onsuccess = () => {
    var tx = open.result.transaction(['FILE_DATA'], 'readwrite');
    tx.objectStore('FILE_DATA').put(%s, %r);
    tx.oncomplete = () => { open.result.close(); done(true); };
  };
})"""
# The size of what IndexedDB holds for the store now (-1: no contents).
STORED_SIZE = """new Promise(done => {
  var open = indexedDB.open('/device');
  open.onsuccess = () => {
    var get = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/device/prefs.db');
    get.onsuccess = () => { open.result.close();
                            done(get.result && get.result.contents ? get.result.contents.length : -1); };
  };
})"""
GARBAGE_MIRROR = ("localStorage.setItem('pr-device-prefs', JSON.stringify({time: Date.now() + 1e7,"
                  " files: {'/device/prefs.db': btoa('not a store, just garbage bytes '.repeat(40))}}))")
DAMAGE = (
    ("an IndexedDB entry for the store without its contents",
     PUT_ENTRY % ("{timestamp: new Date(Date.now() + 1e7), mode: 33206}", "/device/prefs.db"),
     "the preference store in IndexedDB is damaged"),
    ("a localStorage copy of garbage bytes with a newer time", GARBAGE_MIRROR,
     "the preference store in localStorage is damaged"),
)


def damaged_copy(url, what, damage, said):
    """One copy of the store damaged while the game is closed: the good copy
    is read, the bad one is kept aside with one line, and the next start
    still has the good state (nothing good was written over)."""
    browser = cdp.Browser()
    try:
        page, _ = open_game(browser, url)
        to_menu(page)
        driver(page, "set-pref int kept 42")
        time.sleep(0.3)  # in both copies
        page.close()
        page = browser.new_page(W, H)  # the site without the game
        page.navigate(url + "manifest.webmanifest")
        page.wait_for("document.readyState === 'complete'")
        page.evaluate(damage)
        page.close()
        page, _ = open_game(browser, url)
        lines = storage_lines(page, [])
        aside = page.evaluate("Module.FS.readdir('/device').filter(n => "
                              "/^prefs[.]db[.]corrupt-[0-9TZ]+$/.test(n))")
        check(f"{what}: the good copy is read, the bad one kept aside, one log line",
              driver(page, "pref kept") == "int 42" and len(aside) == 1 and
              len(lines) == 1 and lines[0].startswith("storage: " + said), f"{lines} {aside}")
        time.sleep(0.3)
        stored = page.evaluate(STORED_SIZE)
        page.close()
        page, _ = open_game(browser, url)
        check(f"{what}: the next start still has the good state",
              stored > 0 and driver(page, "pref kept") == "int 42",
              f"stored store {stored} bytes, kept {driver(page, 'pref kept')}")
        page.close()
    finally:
        browser.close()


def download(browser, url):
    """The camera roll's PNG download: the file lands in the download folder,
    a PNG of the game's screen size, the same bytes as in the camera roll."""
    folder = tempfile.mkdtemp(prefix="pr-web-download-")
    try:
        browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
        page, _ = open_game(browser, url)
        shot = driver(page, 'screenshot "/device/DCIM/to-download.png"')
        size = page.evaluate("Module.FS.stat('/device/DCIM/to-download.png').size")
        page.evaluate("prDownload('/device/DCIM/to-download.png')")
        target = os.path.join(folder, "to-download.png")
        landed = wait_until(lambda: os.path.exists(target) and os.path.getsize(target) == size, 10)
        info = "not downloaded"
        if landed:
            with open(target, "rb") as f:
                data = f.read()
            try:
                w, h, _, _ = png_pixels(data)
                info = f"{w}x{h}, {len(data)} bytes"
            except (ValueError, KeyError) as e:
                info = f"not a PNG: {e}"
        check("camera roll picture downloaded as a PNG of the game's screen",
              shot == "ok" and landed and info.startswith(f"{W}x{H},"), info)
        page.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run(browser, url):
    for what, damage, said in DAMAGE:
        damaged_copy(url, what, damage, said)
    indexeddb_full(url)
    mirror_full(url)
    download(browser, url)

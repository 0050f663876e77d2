"""A new build reaches the player at the next start, never mixed with the
running one: the site is served from a copy, a first visit installs the
worker, then the copy becomes a new build (a new cache name, marked page
files). Each start asks for a new worker. The next start runs one build whole:
the old one while the new one installs and waits, or the new one when it was
ready before the game's files loaded (the browser also looks for a new
worker as it opens the page). The start after runs the new build whole."""
import os
import re
import shutil
import tempfile

import cdp
import serve
from webcheck import bind_in_range, check, open_game, wait_until

MARK = "window.prBuild = 'new';\n"
# Counts the page's requests for a new worker.
COUNT_UPDATES = """
window.prUpdatesAsked = 0;
(function () {
  var update = ServiceWorkerRegistration.prototype.update;
  ServiceWorkerRegistration.prototype.update = function () {
    window.prUpdatesAsked++;
    return update.apply(this, arguments);
  };
})();
"""
WAITING = "navigator.serviceWorker.getRegistration().then(r => !!(r && r.waiting))"
# Which build the site's page files come from for this page, as it would load them now.
FILES_BUILD = """Promise.all(['page.js', 'session.js'].map(f => fetch(f).then(r => r.text())))
  .then(texts => texts.map(t => t.includes("prBuild = 'new'") ? 'new' : 'old'))"""


def make_new_build(site):
    with open(os.path.join(site, "sw.js")) as f:
        sw = f.read()
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(re.sub(r"pocket-riddles-(\w+)", r"pocket-riddles-\1-next", sw, count=1))
    for name in ("page.js", "session.js"):
        with open(os.path.join(site, name), "a") as f:
            f.write(MARK)


def run(browser, url):
    del browser, url  # a site copy of its own, on its own server
    site = tempfile.mkdtemp(prefix="pr-web-update-")
    served = None
    browser = None
    try:
        shutil.copytree(os.environ["PR_WEB_SITE"], site, dirs_exist_ok=True)
        served, url = serve.start_in_thread(bind_in_range(lambda port: serve.make_server(site, port)))
        browser = cdp.Browser()
        page, _ = open_game(browser, url, before_page=COUNT_UPDATES)
        installed = page.wait_for("navigator.serviceWorker.controller !== null", 20)
        make_new_build(site)

        page.evaluate("window.prOldPage = true")
        page.navigate(url)
        page.wait_for("window.prOldPage === undefined && window.prFirstFrame !== undefined", 30)
        asked = page.evaluate("window.prUpdatesAsked")
        running = page.evaluate("window.prBuild || 'old'")
        ready = wait_until(lambda: running == "new" or page.evaluate(WAITING), 20)
        check("a start asks for a new worker, which installs", installed and asked >= 1 and ready,
              f"updates asked {asked}, running build {running}, new one installed {ready}")
        files = page.evaluate(FILES_BUILD)
        check("the running page gets only its own build's files",
              files == [running, running], f"running {running}, files {files}")

        page.evaluate("window.prOldPage = true")
        page.navigate(url)
        switched = wait_until(lambda: page.evaluate(
            "window.prOldPage === undefined && window.prBuild === 'new' &&"
            " window.prFirstFrame !== undefined"), 30)
        files = page.evaluate(FILES_BUILD) if switched else None
        caches = page.evaluate("caches.keys()")
        check("the next start runs the new build, whole, and the old cache is gone",
              switched and files == ["new", "new"] and len(caches) == 1 and
              caches[0].endswith("-next"), f"switched {switched}, files {files}, caches {caches}")
        page.close()
    finally:
        if browser:
            browser.close()
        if served:
            served.shutdown()
        shutil.rmtree(site, ignore_errors=True)

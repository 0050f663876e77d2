"""The download limits on real http through the browser's fetch: the game is
started on settings whose promotion address is a small loopback server of
this check (another origin, so it allows the page by CORS) that sends a
body over the limit (with and without a declared length), redirects without
end, or answers after the time-out. Each is refused with its log line
(docs/net_and_images.md, docs/web.md) and the game goes on to the menu."""
import base64
import http.server
import json
import threading
import time

import cdp
from webcheck import check, driver, open_game, to_menu, wait_scene, wait_until, bind_in_range

LIMIT = 16 << 20      # DownloadLimits::max_body
TIMEOUT_MS = 5000     # --download-timeout: short, so the check does not wait out the default 30 s
CHUNK = b"x" * 65536


class Peer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    hits = {}

    def log_message(self, *_):
        pass

    def start(self, status, headers):
        self.send_response(status)
        self.send_header("Access-Control-Allow-Origin", "*")
        for k, v in headers.items():
            self.send_header(k, v)
        self.end_headers()

    def body(self, total):
        try:
            for _ in range(total // len(CHUNK)):
                self.wfile.write(CHUNK)
        except OSError:
            pass  # the page gave up, as it should

    def do_GET(self):
        name = self.path.split("/")[1]
        Peer.hits[name] = Peer.hits.get(name, 0) + 1
        if name == "big-declared":
            self.start(200, {"Content-Length": str(LIMIT + len(CHUNK))})
            self.body(LIMIT + len(CHUNK))
        elif name == "big-streamed":  # no length: the body ends when the connection does
            self.close_connection = True
            self.start(200, {"Connection": "close"})
            self.body(LIMIT + 4 * len(CHUNK))
        elif name == "loop":
            n = int(self.path.split("/")[2])
            if n < 100:  # bounded; the browser stops long before
                self.start(302, {"Location": f"/loop/{n + 1}", "Content-Length": "0"})
        elif name == "slow":
            time.sleep(TIMEOUT_MS / 1000 + 3)
            self.start(200, {"Content-Length": "2"})
            try:
                self.wfile.write(b"{}")
            except OSError:
                pass


def boot_on(peer_url):
    """A page script giving the game settings whose promotion address is peer_url."""
    settings = json.dumps({"GetSplashLink.mainPlistUrl": peer_url}).encode()
    boot = {"arguments": ["--settings", "/test/deployment.json",
                          "--download-timeout", str(TIMEOUT_MS)],
            "files": {"/test/deployment.json": base64.b64encode(settings).decode()}}
    return f"window.prBoot = {json.dumps(boot)};"


def refused_line(page, line, timeout):
    """Waits for the log line: (True when it came, once; the download lines seen)."""
    seen = []

    def found():
        seen.extend(entry for entry in page.console() if entry.startswith("download "))
        return line in seen

    return wait_until(found, timeout) and seen.count(line) == 1, seen


def run(browser, url):
    server = bind_in_range(lambda port: http.server.ThreadingHTTPServer(("127.0.0.1", port), Peer))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    peer = f"http://127.0.0.1:{server.server_address[1]}"
    slow_browser = None
    try:
        # The slow one first, in a browser of its own: its time-out runs while the
        # others are checked, and its tab stays in front (a tab behind others is
        # hidden, and the browser may hold back its frames, which deliver the result).
        slow_browser = cdp.Browser()
        slow, _ = open_game(slow_browser, url, before_page=boot_on(peer + "/slow"))
        slow_menu = to_menu(slow)
        started = time.monotonic()
        cases = [("body over the limit, length declared", "/big-declared",
                  f"body larger than the limit of {LIMIT} bytes"),
                 ("body over the limit, no length", "/big-streamed",
                  f"body larger than the limit of {LIMIT} bytes"),
                 ("redirects without end", "/loop/0",
                  "transfer failed (network error, cross-origin refusal or too many redirects)")]
        for what, path, error in cases:
            page, _ = open_game(browser, url, before_page=boot_on(peer + path))
            menu = to_menu(page)
            refused, seen = refused_line(page, f"download {peer}{path}: {error}", 15)
            driver(page, "tap-object /Play")
            check(f"fetch, {what}: refused with its log line, the game goes on",
                  menu and refused and wait_scene(page, "Selection"), f"menu {menu}, {seen}")
            page.close()
        check("fetch: the browser stopped following the redirects",
              0 < Peer.hits.get("loop", 0) <= 21, f"{Peer.hits.get('loop')} requests")
        left = max(TIMEOUT_MS / 1000 + 5 - (time.monotonic() - started), 5)
        refused, seen = refused_line(slow, f"download {peer}/slow: timed out after {TIMEOUT_MS} ms",
                                     left)
        driver(slow, "tap-object /Play")
        check("fetch, server slower than the time-out: refused with its log line, the game "
              "goes on", slow_menu and refused and wait_scene(slow, "Selection"),
              f"menu {slow_menu}, {seen}")
    finally:
        if slow_browser:
            slow_browser.close()
        server.shutdown()


"""A small client of Chromium's DevTools protocol over --remote-debugging-pipe
(file descriptors 3 and 4, NUL-terminated JSON messages): no network port and
no packages beyond Debian's chromium and Python."""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time


class Browser:
    """`profile`: a profile folder to open (kept at close: the caller made it);
    without one a fresh folder is made and removed at close. The browser runs
    in a process group of its own, so kill() ends all of it at once."""

    def __init__(self, chromium="chromium", extra_args=(), profile=None):
        self._own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="pr-web-chromium-")
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, *extra_args]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        args.append("about:blank")

        def child_fds():
            # Copies first: a pipe end that already is fd 3 or 4 would stay
            # close-on-exec through dup2 onto itself.
            r, w = os.dup(to_child_r), os.dup(from_child_w)
            os.dup2(r, 3)
            os.dup2(w, 4)

        self.proc = subprocess.Popen(args, preexec_fn=child_fds, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, close_fds=False,
                                     start_new_session=True)
        os.close(to_child_r)
        os.close(from_child_w)
        self._buf = b""
        self._next_id = 0
        self.events = []

    def close(self):
        if self.proc.poll() is None:
            try:
                self.send("Browser.close")
            except Exception:
                pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.kill()
        self._forget()

    def kill(self):
        """SIGKILL to the browser's whole process group, as a crash or a
        power button would end it: nothing of it runs another instruction."""
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()

    def _forget(self):
        for fd in (self._to_child, self._from_child):
            try:
                os.close(fd)
            except OSError:
                pass
        if self._own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self):
        while b"\0" not in self._buf:
            chunk = os.read(self._from_child, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed the DevTools pipe")
            self._buf += chunk
        msg, self._buf = self._buf.split(b"\0", 1)
        return json.loads(msg)

    def send(self, method, params=None, session=None):
        self._next_id += 1
        msg = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._to_child, json.dumps(msg).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def new_page(self, width, height):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        page.send("Runtime.enable")
        page.send("Page.enable")
        return page


class Page:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def evaluate(self, expression):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": True})
        if "exceptionDetails" in r:
            raise RuntimeError(f"page: {expression}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def wait_for(self, expression, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise TimeoutError(f"page: {expression} still false after {timeout} s")

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})

    def mouse(self, kind, x, y):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                               "buttons": 1 if kind != "mouseReleased" else 0,
                                               "clickCount": 1})

    def touch(self, kind, points):
        self.send("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]})

    def console(self):
        """Console lines the page wrote since the last call."""
        self.evaluate("0")  # a round trip: what the page wrote before it has arrived
        lines, keep = [], []
        for e in self.browser.events:
            if e.get("method") == "Runtime.consoleAPICalled" and e.get("sessionId") == self.session:
                lines.append(" ".join(str(a.get("value", "")) for a in e["params"]["args"]))
            else:
                keep.append(e)
        self.browser.events = keep
        return lines

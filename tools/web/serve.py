"""Serves the built web folder on 127.0.0.1 with the content types the page
needs (application/wasm lets the browser compile while downloading) and gzip
when the browser accepts it, as a production server would. Used by serve.sh
and by the browser tests (serve_in_thread)."""
import argparse
import functools
import gzip
import http.server
import os
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".pack": "application/octet-stream",
         ".webmanifest": "application/manifest+json", ".json": "application/json",
         ".html": "text/html; charset=utf-8", ".png": "image/png"}
COMPRESSIBLE = {".wasm", ".js", ".data", ".pack", ".html", ".json", ".webmanifest"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    _gz_cache = {}
    _gz_lock = threading.Lock()

    def log_message(self, fmt, *args):  # one quiet line per request is noise in test logs
        if self.server.verbose:
            super().log_message(fmt, *args)

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")  # the service worker decides what is cached
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        ext = os.path.splitext(path)[1]
        if (ext in COMPRESSIBLE and os.path.isfile(path)
                and "gzip" in self.headers.get("Accept-Encoding", "")):
            body = self._gzipped(path)
            self.send_response(200)
            self.send_header("Content-Type", self.extensions_map.get(ext, "application/octet-stream"))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            return _Bytes(body)
        return super().send_head()

    def _gzipped(self, path):
        key = (path, os.path.getmtime(path))
        with self._gz_lock:
            if key not in self._gz_cache:
                with open(path, "rb") as f:
                    self._gz_cache[key] = gzip.compress(f.read(), compresslevel=6)
            return self._gz_cache[key]


class _Bytes:
    def __init__(self, data):
        self.data = data

    def read(self, *_):
        d, self.data = self.data, b""
        return d

    def close(self):
        pass


def make_server(folder, port, verbose=False):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), functools.partial(Handler, directory=folder))
    server.verbose = verbose
    return server


def serve_in_thread(folder, port=0):
    return start_in_thread(make_server(folder, port))


def start_in_thread(server):
    """Serves on a daemon thread; (server, its address)."""
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--port", type=int, default=8080)
    a = ap.parse_args()
    srv = make_server(a.folder, a.port, verbose=True)
    print(f"Pocket Riddles in the browser: http://127.0.0.1:{srv.server_address[1]}/", flush=True)
    srv.serve_forever()

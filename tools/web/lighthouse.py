"""Measures the served browser build with Lighthouse (npm's `lighthouse`, mobile defaults:
simulated throttling of a mid-range phone on a slow 4G network, headless Chromium) and checks
its scores against the floors the page keeps: performance >= 90 (its figures printed:
largest contentful paint, total blocking time, speed index), accessibility >= 95, best
practices 100, SEO >= 90. Prints the figures; below a floor, also each audit that failed.
A performance score below its floor is measured twice more and the median of the three
judged: the simulation scales the main thread's observed time, so one run at a busy moment
of a shared machine scores lower than the page is.

    python3 tools/web/lighthouse.py SITE_DIR [--performance N] [--json FILE]

Lighthouse is installed into tools/web/node_modules from tools/web/package.json on first
use (npm, from the npm registry).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import serve  # noqa: E402

HERE = Path(__file__).resolve().parent
# Performance: 97 to 99 measured on the shared build machine (docs/web.md); lower on a
# busy machine, by its total blocking time. Below 90 the page blocks its main thread
# longer at the start, or paints its loading screen later, than it does today.
FLOORS = {"performance": 90, "accessibility": 95, "best-practices": 100, "seo": 90}
RETRIES = 2  # more runs when performance is below its floor; the median is judged
# The performance figures printed: (audit, name, divisor to the unit, unit).
FIGURES = [("first-contentful-paint", "first contentful paint", 1000, "s"),
           ("largest-contentful-paint", "largest contentful paint", 1000, "s"),
           ("total-blocking-time", "total blocking time", 1, "ms"),
           ("speed-index", "speed index", 1000, "s"),
           ("mainthread-work-breakdown", "main-thread work", 1000, "s"),
           ("bootup-time", "script execution", 1000, "s")]


def lighthouse_bin():
    exe = HERE / "node_modules" / ".bin" / "lighthouse"
    if not exe.exists():
        npm = shutil.which("npm")
        if not npm:
            raise SystemExit("lighthouse: npm is not installed")
        subprocess.run([npm, "install", "--no-audit", "--no-fund", "--silent", "--prefix", str(HERE)],
                       check=True, stdout=subprocess.DEVNULL)
    return exe


def run(site, out_json):
    chrome = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not chrome:
        raise SystemExit("lighthouse: chromium not found (set CHROMIUM)")
    flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-quic"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start as root otherwise
    server, url = serve.serve_in_thread(site)
    try:
        with tempfile.TemporaryDirectory(prefix="pr-lighthouse-") as profile:
            env = dict(os.environ, CHROME_PATH=chrome, TMPDIR=profile)
            subprocess.run([str(lighthouse_bin()), url, "--quiet", "--output=json",
                            f"--output-path={out_json}",
                            "--only-categories=performance,accessibility,best-practices,seo",
                            f"--chrome-flags={' '.join(flags)}", "--max-wait-for-load=60000"],
                           check=True, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    finally:
        server.shutdown()
    with open(out_json) as f:
        return json.load(f)


def figures(report):
    """The performance audits' measured values as 'name value unit', or why one is missing."""
    out = []
    for audit_id, name, divisor, unit in FIGURES:
        audit = report["audits"].get(audit_id, {})
        value = audit.get("numericValue")
        if value is None:
            out.append(f"{name} not measured ({audit.get('errorMessage', 'no value')})")
        else:
            out.append(f"{name} {value / divisor:.{1 if unit == 's' else 0}f} {unit}")
    return out


def scores_of(report):
    return {k: round(100 * (c["score"] or 0)) for k, c in report["categories"].items()}


def faults(report):
    """Every weighed audit of a category that did not pass, as 'category: audit title'."""
    out = []
    for cat_id, cat in report["categories"].items():
        for ref in cat["auditRefs"]:
            audit = report["audits"][ref["id"]]
            if ref.get("weight", 0) > 0 and audit.get("score") is not None and audit["score"] < 1:
                out.append(f"{cat_id}: {audit['title']}")
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("--performance", type=int, default=FLOORS["performance"],
                    help="floor for the performance score")
    ap.add_argument("--json", help="keep the whole report here")
    a = ap.parse_args()
    floors = dict(FLOORS, performance=a.performance)
    reports = []
    with tempfile.TemporaryDirectory() as tmp:
        while True:
            try:
                report = run(a.site, a.json or os.path.join(tmp, "report.json"))
            except subprocess.CalledProcessError as e:
                print("lighthouse: the run failed:\n" + (e.stderr or b"").decode()[-2000:], file=sys.stderr)
                return 1
            reports.append(report)
            scores = scores_of(report)
            print("lighthouse (mobile): " + ", ".join(f"{k} {v}" for k, v in scores.items()))
            print("lighthouse (mobile): " + ", ".join(figures(report)))
            passed = scores.get("performance", 0) >= floors["performance"]
            if (passed and len(reports) == 1) or len(reports) > RETRIES:
                break
    if len(reports) > 1:
        # The run of the median performance score stands for all of them.
        reports.sort(key=lambda r: scores_of(r).get("performance", 0))
        report = reports[len(reports) // 2]
        scores = scores_of(report)
        print(f"lighthouse (mobile): median of {len(reports)} runs: performance "
              f"{scores.get('performance', 0)}")
    low = [f"{k} {scores.get(k, 0)} < {v}" for k, v in floors.items() if scores.get(k, 0) < v]
    if low:
        print("lighthouse: below the floor: " + "; ".join(low), file=sys.stderr)
        for line in faults(report):
            print("  " + line, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

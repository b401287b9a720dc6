#!/usr/bin/python3
"""How long the page's prover takes to prove a made level, on an emulated phone.

Plays build-web/site/ (or --site) in Debian's headless Chromium as a 390 x 844
CSS px portrait phone at device pixel ratio 3 with touch, waits for the title,
and has the page's prover (a Web Worker running the prover program) prove each
--levels file's text as a made level, --runs times at each CPU slowdown:
the time from the start to the result, the verdict, score and runs tried.

DevTools slows only a page's own thread (its Emulation.setCPUThrottlingRate
answers "Operation is only supported for pages, not workers" for a worker), so
a slowdown here is made by the operating system instead: the browser's
renderer processes, which run the page and its worker, are stopped for all
but 1/RATE of every 20 ms (SIGSTOP and SIGCONT), as DevTools does to a page's
thread. The GPU process and the browser process run on, as they do under
DevTools' slowdown.

    bench/web_proof.py [--site DIR] [--levels assets/levels/level40.json,...]
                       [--rates 1,4] [--runs 1] [--json FILE]

The level files are level files of the repository (any level file is a made
level to the prover); level 40's has ten pieces. Prints one Markdown table.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import sys
import threading
import time
import urllib.request

import websocket  # Debian's python3-websocket

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser_test import phone_visit  # noqa: E402
from web_pacing import CALL  # noqa: E402

PERIOD = 0.020  # seconds of one stop-and-go cycle


def renderer_pids(page):
    """The browser's renderer processes (from its own DevTools endpoint)."""
    version = json.load(urllib.request.urlopen(f"http://127.0.0.1:{page.port}/json/version"))
    ws = websocket.create_connection(version["webSocketDebuggerUrl"], timeout=30, suppress_origin=True)
    try:
        ws.send(json.dumps({"id": 1, "method": "SystemInfo.getProcessInfo"}))
        while True:
            m = json.loads(ws.recv())
            if m.get("id") == 1:
                return [p["id"] for p in m["result"]["processInfo"] if p["type"] == "renderer"]
    finally:
        ws.close()


class Slowdown:
    """Runs `pids` for 1/rate of every PERIOD while it lives (rate 1: untouched)."""

    def __init__(self, pids, rate):
        self.pids, self.rate, self.done = pids, rate, threading.Event()
        self.thread = threading.Thread(target=self._cycle, daemon=True)

    def _signal(self, sig):
        for pid in self.pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass

    def _cycle(self):
        on = PERIOD / self.rate
        while not self.done.is_set():
            self._signal(signal.SIGCONT)
            time.sleep(on)
            if self.done.is_set():
                break
            self._signal(signal.SIGSTOP)
            time.sleep(PERIOD - on)
        self._signal(signal.SIGCONT)

    def __enter__(self):
        if self.rate > 1:
            self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        if self.rate > 1:
            self.thread.join()
        self._signal(signal.SIGCONT)


def prove(page, text, timeout):
    """Seconds from the start of a proof to its result, the result, and the
    runs it told of last."""
    start, tried = time.time(), 0
    page.eval(f"perchCall('perch_web_prove', {json.dumps(text)})")
    while time.time() - start < timeout:
        result = json.loads(page.eval("perchCall('perch_web_proof')"))
        if "verdict" in result:
            return time.time() - start, result, tried
        tried = result.get("tried", tried)
        page.pump(0.1)
    raise RuntimeError(f"no proof in {timeout} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--levels", default="assets/levels/level40.json")
    parser.add_argument("--rates", default="1,4")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=900)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    if not os.path.exists(os.path.join(site, "index.html")):
        print(f"web proof: no {site}/index.html (run scripts/web)")
        return 1
    results = []
    print("| level file | pieces | CPU slowdown | proof (s) | verdict | score | runs tried |")
    print("| --- | --- | --- | --- | --- | --- | --- |", flush=True)
    for name in args.levels.split(","):
        with open(os.path.join(ROOT, name), encoding="utf-8") as f:
            text = f.read()
        pieces = len(json.loads(text)["pieces"])
        for rate in [float(r) for r in args.rates.split(",")]:
            times = []
            for _ in range(args.runs):
                with phone_visit(args.chromium, site) as (page, server, origin):
                    page.open(f"{origin}/index.html")
                    page.first_frame(180)
                    page.wait_for("the title", lambda: page.node("main_Play.png"), 120)
                    page.eval(CALL)
                    page.pump(1.0)
                    with Slowdown(renderer_pids(page), rate):
                        seconds, result, tried = prove(page, text, args.timeout)
                    times.append(seconds)
            r = {"level": name, "pieces": pieces, "rate": rate, "seconds": statistics.median(times),
                 "all_seconds": times, "verdict": result["verdict"], "score": result["score"],
                 "why": result["why"], "tried": tried}
            results.append(r)
            print(f"| {name} | {pieces} | {rate:g}x | {r['seconds']:.1f}"
                  f"{' (' + ', '.join(f'{t:.1f}' for t in times) + ')' if len(times) > 1 else ''} "
                  f"| {result['why']} | {result['score']} | {tried} (told last) |", flush=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())

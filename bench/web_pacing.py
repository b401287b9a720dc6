#!/usr/bin/python3
"""Frame pacing of the browser build on an emulated phone, at CPU slowdowns.

Plays build-web/site/ (or --site) in Debian's headless Chromium as a 390 x 844 CSS
px portrait phone at device pixel ratio 3 with touch (--device WxH@RATIO for
another screen; `desktop` for 1280x720@1 without touch), and for each case and
each CPU slowdown (DevTools Emulation.setCPUThrottlingRate) measures, over
--seconds of running game:
  - the interval between animation frames (requestAnimationFrame timestamps):
    median and 99th percentile, in ms;
  - how busy the page's main thread is: the growth of Performance.getMetrics'
    TaskDuration over the wall time that passed (100% = never idle);
  - the game's own frames drawn per second, and the main thread's time for
    each of them (busy time over frames drawn).
The cases: the title; the title while the page's prover (its Web Worker)
proves level 40's file, ten pieces, as a made level, one proof after another
for the whole measurement ("title-proving"); levels 10 and 30 untouched ("idle", from 1.5 s after
the level's start) and replaying their recorded scripts
(?level=N&replay=levels/scripts/levelN.txt, measured from the level's start,
after its loading view and fade, while the taps bring the pile down); level
1's first 4 s from the first frame ("level1-start": the short loading view
and the fade into the level) and level 1 from 5 s to 11 s after the first
frame, while its first cloud crosses the picture's left edge ("level1-cloud").

    bench/web_pacing.py [--site DIR] [--rates 1,4,6] [--seconds 6] [--cases ...]
                        [--device phone|phone@RATIO|desktop|WxH@RATIO] [--json FILE] [--ceiling]

--ceiling first measures a bare page with a WebGL canvas of the same size,
only cleared ("webgl-clear") or covered by one textured quad ("webgl-quad")
each frame: what the browser's GPU itself allows, whatever the game does.

Prints one Markdown table. The slowdown stands for a slower phone's CPU; the
WebGL drawing itself runs in Chromium's GPU process (here SwiftShader, on the
CPU), which the slowdown does not touch, nor a Web Worker: DevTools slows a
page's own thread only ("Operation is only supported for pages, not
workers"), so the prover's worker runs at full speed, on a core of its own,
as on a phone (bench/web_proof.py times a proof at a slowdown).
"""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser_test import Page, serve  # noqa: E402

CASES = {
    "title": "",
    "title-proving": "",
    "level10": "?level=10",
    "level10-replay": "?level=10&replay=levels/scripts/level10.txt",
    "level30": "?level=30",
    "level30-replay": "?level=30&replay=levels/scripts/level30.txt",
    "level1-start": "?level=1",
    "level1-cloud": "?level=1",
}
# Seconds before and during the measurement where a case has its own
# (else 1.5 s after an idle screen's fade-in, none for a replay, and --seconds).
TIMING = {"level1-start": (0.0, 4.0), "level1-cloud": (5.0, 6.0)}
# The level file a case proves while it is measured (the repository's path).
PROVING = {"title-proving": "assets/levels/level40.json"}
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# The page's exports called as they are, their strings on the heap
# (Module.ccall gives a promise in this build).
CALL = """window.perchCall = (name, ...texts) => {
    const at = texts.map((t) => { const n = Module.lengthBytesUTF8(t) + 1, p = Module._malloc(n);
                                  Module.stringToUTF8(t, p, n); return p; });
    const r = Module['_' + name](...at);
    at.forEach((p) => Module._free(p));
    return r ? Module.UTF8ToString(r) : null; }; 1"""
DEFAULT_CASES = ["title", "title-proving", "level10", "level10-replay", "level30", "level30-replay"]

# Every animation frame's timestamp once the game has drawn its first frame.
RECORDER = """(() => {
    window.perchPacing = [];
    const tick = (t) => {
        if (window.Module && Module.perchFirstFrame) perchPacing.push(t);
        requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
})();"""

# What the browser's GPU manages on its own at the same screen size: a bare
# page whose canvas covers the window at its pixel size, cleared and then
# covered once by a textured quad (?quad=1) each animation frame. Here
# Chromium's GPU is SwiftShader, on the same CPU cores as everything else.
CEILING = """<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html, body { margin: 0; height: 100%; overflow: hidden } canvas { position: fixed }</style>
<canvas id="canvas"></canvas><script>
const c = document.getElementById('canvas'), ratio = devicePixelRatio;
c.style.width = innerWidth + 'px'; c.style.height = innerHeight + 'px';
c.width = Math.round(innerWidth * ratio); c.height = Math.round(innerHeight * ratio);
const gl = c.getContext('webgl2', {alpha: false, antialias: false, depth: false});
const quad = new URLSearchParams(location.search).has('quad');
const shader = (kind, text) => { const s = gl.createShader(kind); gl.shaderSource(s, text);
  gl.compileShader(s); return s; };
const p = gl.createProgram();
gl.attachShader(p, shader(gl.VERTEX_SHADER, 'attribute vec2 a; varying vec2 t; ' +
  'void main() { t = a * 0.5 + 0.5; gl_Position = vec4(a, 0.0, 1.0); }'));
gl.attachShader(p, shader(gl.FRAGMENT_SHADER, 'precision mediump float; uniform sampler2D s; ' +
  'varying vec2 t; void main() { gl_FragColor = texture2D(s, t); }'));
gl.bindAttribLocation(p, 0, 'a'); gl.linkProgram(p); gl.useProgram(p);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1]), gl.STATIC_DRAW);
gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
const texels = new Uint8Array(768 * 1024 * 4).map((_, i) => i * 7);
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 768, 1024, 0, gl.RGBA, gl.UNSIGNED_BYTE, texels);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
window.Module = {perchFrames: 0};
const frame = () => { gl.clear(gl.COLOR_BUFFER_BIT); if (quad) gl.drawArrays(gl.TRIANGLES, 0, 6);
  Module.perchFrames++; Module.perchFirstFrame = Module.perchFirstFrame || performance.now();
  requestAnimationFrame(frame); };
requestAnimationFrame(frame);
</script>"""
CEILING_CASES = {"webgl-clear": "ceiling.html", "webgl-quad": "ceiling.html?quad=1"}

DEVICES = {"phone": (390, 844, 3.0, True), "desktop": (1280, 720, 1.0, False)}


def device(name):
    """phone, desktop, phone@RATIO (the phone at another pixel ratio) or WxH@RATIO."""
    size, _, ratio = name.partition("@")
    if size in DEVICES:
        w, h, r, mobile = DEVICES[size]
        return w, h, float(ratio) if ratio else r, mobile
    w, h = (int(v) for v in size.split("x"))
    return w, h, float(ratio or 1), False


def metrics(page):
    got = {m["name"]: m["value"] for m in page.send("Performance.getMetrics")["metrics"]}
    return got["TaskDuration"], got["Timestamp"]


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


# A level opened from a link waits for its art in the loading view, then
# fades in for a second; it starts (and a replay's taps with it) at the end
# of that fade.
ART_CAME = "the levels' art has come"
FADE = 1.0


def pump_proving(page, seconds, level_text):
    """Takes in events for `seconds` while the page's prover proves `level_text`,
    starting it again whenever a proof ends; the proofs ended meanwhile."""
    ended, end = 0, time.time() + seconds
    while time.time() < end:
        if "verdict" in json.loads(page.eval("perchCall('perch_web_proof')")):
            ended += 1
            page.eval(f"perchCall('perch_web_prove', {json.dumps(level_text)})")
        page.pump(min(0.25, max(0.0, end - time.time())))
    return ended


def measure(page, url, rate, seconds, warmup, level, proving=None):
    page.send("Emulation.setCPUThrottlingRate", rate=rate)
    page.console.clear()
    page.open(url)
    page.wait_for("the first frame", lambda: page.eval("!!(window.Module && Module.perchFirstFrame)"),
                  180)
    if level:
        page.wait_for("the level's art", lambda: ART_CAME in page.console, 180)
        warmup += FADE
    page.pump(warmup)
    if proving:
        page.eval(CALL)
        page.eval(f"perchCall('perch_web_prove', {json.dumps(proving)})")
        page.pump(0.5)  # the worker's start: its program and files
    busy0, wall0 = metrics(page)
    i0, frames0 = page.eval("[perchPacing.length, Module.perchFrames]")
    proofs = None
    if proving:
        proofs = pump_proving(page, seconds, proving)
        page.eval("perchCall('perch_web_prove_stop')")
    else:
        page.pump(seconds)
    busy1, wall1 = metrics(page)
    times, frames1 = page.eval("[perchPacing, Module.perchFrames]")
    page.send("Emulation.setCPUThrottlingRate", rate=1)
    gaps = [b - a for a, b in zip(times[i0:], times[i0 + 1:])]
    if not gaps:
        raise RuntimeError(f"{url}: no animation frame in {seconds} s")
    return {
        "median_ms": statistics.median(gaps),
        "p99_ms": percentile(gaps, 0.99),
        "busy": (busy1 - busy0) / max(1e-9, wall1 - wall0),
        "game_fps": (frames1 - frames0) / max(1e-9, wall1 - wall0),
        # the main thread's time for each frame the game drew
        "main_ms_per_frame": (busy1 - busy0) * 1000 / max(1, frames1 - frames0),
        "proofs_ended": proofs,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--site", default=os.path.join(here, "..", "build-web", "site"))
    parser.add_argument("--rates", default="1,4,6")
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--cases", default=",".join(DEFAULT_CASES), help=", ".join(CASES))
    parser.add_argument("--device", default="phone")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--json", help="also write the figures here")
    parser.add_argument("--ceiling", action="store_true",
                        help="first measure a bare WebGL page of the same size (the GPU's own limit)")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    if not os.path.exists(os.path.join(site, "index.html")):
        print(f"web pacing: no {site}/index.html (run scripts/web)")
        return 1
    width, height, ratio, mobile = device(args.device)
    rates = [float(r) for r in args.rates.split(",")]
    cases = args.cases.split(",")

    if args.ceiling:
        bare = tempfile.mkdtemp(prefix="perch-ceiling-")
        with open(os.path.join(bare, "ceiling.html"), "w") as f:
            f.write(CEILING)
        ceiling = serve(bare)
        cases = list(CEILING_CASES) + cases
    server = serve(site)
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    urls = {name: base + query for name, query in CASES.items()}
    if args.ceiling:
        urls.update({name: f"http://127.0.0.1:{ceiling.server_address[1]}/{page}"
                     for name, page in CEILING_CASES.items()})
    profile = tempfile.mkdtemp(prefix="perch-pacing-")
    page = Page(args.chromium, profile, window=f"{width},{height}")
    results = []
    try:
        page.send("Performance.enable", timeDomain="timeTicks")
        page.send("Page.addScriptToEvaluateOnNewDocument", source=RECORDER)
        page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=mobile)
        if mobile:
            page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        print(f"{site} as {width}x{height} CSS px at ratio {ratio:g}"
              f"{' (touch)' if mobile else ''}, {args.seconds:g} s a case\n", flush=True)
        print("| case | CPU slowdown | frame interval median (ms) | 99th percentile (ms) "
              "| main thread busy | game frames/s | main thread ms a frame |")
        print("| --- | --- | --- | --- | --- | --- | --- |", flush=True)
        for case in cases:
            # A replay is measured from the level's start, while its taps
            # bring the pile down; an idle screen once it has settled; the
            # cases with timings of their own from the first frame.
            warmup, seconds = TIMING.get(case, (0.0 if "replay" in case else 1.5, args.seconds))
            from_start = case.startswith("level") and case not in TIMING
            for rate in rates:
                proving = None
                if case in PROVING:
                    with open(os.path.join(ROOT, PROVING[case]), encoding="utf-8") as f:
                        proving = f.read()
                r = measure(page, urls[case], rate, seconds, warmup, from_start, proving)
                r.update(case=case, rate=rate)
                results.append(r)
                print(f"| {case} | {rate:g}x | {r['median_ms']:.1f} | {r['p99_ms']:.1f} "
                      f"| {r['busy'] * 100:.0f}% | {r['game_fps']:.0f} | {r['main_ms_per_frame']:.1f} |"
                      + (f" ({r['proofs_ended']} proofs ended meanwhile)" if proving else ""),
                      flush=True)
    finally:
        page.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
        if args.ceiling:
            ceiling.shutdown()
            shutil.rmtree(bare, ignore_errors=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())

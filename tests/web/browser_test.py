#!/usr/bin/python3
"""Plays the browser build (build-web/site/) in Debian's headless Chromium.

A static server on 127.0.0.1 serves the folder as README's server
configuration does (compressed copies, cache lifetimes); the DevTools
protocol drives the page. Checks, in one fresh browser profile:
  - the title screen draws (the canvas shows a picture; the scene has the
    play button);
  - a lost focus is the background: no frames and the music paused, both
    back with the focus;
  - sound waits for the first touch, which starts the music;
  - a click on the play button reaches the level select;
  - ?level=1&replay=levels/scripts/level1.txt writes "won ..." to the console;
  - a win of level 1 by hand is still there after a page reload;
  - finger taps work, and the level select shows the stars of the saved win;
  - a corrupt save is kept aside and the last good copy used;
  - a second tab takes the game over while the first is open, and the first
    says so, readably (contrast, its button off the picture's middle), and
    takes it back with its button; a frozen tab loses it too.
Then as a 390 x 844 phone (device pixel ratio 3, touch):
  - the canvas has a pixel for each device pixel, the picture reaches the
    screen's top and bottom, the 2x pictures come after the title (none come
    in the 768 x 1024 window at ratio 1 before, nor does its service worker
    keep them; the phone's keeps them), and touches outside the
    picture do nothing; turned on its side, the margins go on with the sky;
    paused, a change of density draws the picture again at once;
and, each in a fresh profile:
  - at most 1.3 MB over the wire before the title; a whole session (title, a
    tap, level select, a finger dragged over level 1, level 1 won) with no
    console warning or error and no failed request, and the game's own lines
    (level numbers, "wood", touch moves) as console.debug; no installability
    errors; each file fetched once;
  - a replay of level 5 leaves the saved progress without a score for it;
  - at 4x CPU slowdown, the page's prover (a Web Worker) proves a small
    made level and its script wins in the page with the same score; a stop
    ends a proof;
  - with the server stopped and the HTTP cache off, a second visit shows the title;
  - the site's storage cleared under a level: the win's save makes it anew;
  - without Web Locks: three visits each win level 1 with a better score,
    and each is in IndexedDB; the first one's panel waits for its commit;
    a second tab takes the game over, sets a broken IndexedDB entry aside
    and its save lands;
  - a write over the quota during a win: the line over the game, the panel
    all the same, and a later save lands and clears the line;
  - the title's picture within 1.5 s on a slow 4G line (150 ms, 1.6 Mbit/s),
    the title within 5 s; no task over 200 ms before the title at 4x CPU
    slowdown;
  - a second build on the server is installed during a visit and played on
    the next, with no visit mixing the two;
  - the title's, the levels' and the music's packages blocked: the page says
    so, and its retry (a button, or the browser back online) works;
  - the first finger tap on ten fresh pages makes the audio context once the
    page counts as used, with no warning;
  - the first picture at full speed and with the CPU slowed 4 and 6 times
    is printed;
  - every level's recorded script (levels/scripts/levelN.txt), replayed in
    the page as a phone, ends as the script expects, and as the desktop's
    replay of it (--perch, build/perch) ends, every body in the same state
    to the bit: the two state lines (--state-hash, ?state-hash) are equal.

    tests/web/browser_test.py [--site build-web/site] [--shots DIR] [--perch build/perch]
    tests/web/browser_test.py --replays 1-50    # only the recorded scripts, page against desktop
    tests/web/browser_test.py --proofs          # only the page's proofs

--shots DIR keeps screenshots of the title, the level select and the won
level, of the phone's title, and of the phone's select, won level and
offline visit. Prints the page's download size and its time to the first frame.
Exit status 0 when every check passed.
"""
import argparse
import base64
import contextlib
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket  # Debian's python3-websocket



# The files a browser must ask about again on every visit (they name the
# others, or are named by the browser itself); every other file of the site is
# named after its content and may be kept for good.
CHECKED = ("index.html", "sw.js", "manifest.webmanifest", "")


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the site folder (server.site, which a test may change) as README's
    server configuration does: a file's .br or .gz copy to a browser that takes
    it, with cache lifetimes. Every answer is noted in server.answers as (path,
    status, bytes)."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json"}

    def __init__(self, request, client_address, server):
        super().__init__(request, client_address, server, directory=server.site)

    def send_head(self):
        path = self.translate_path(self.path)
        accepted = [c.split(";")[0].strip() for c in self.headers.get("Accept-Encoding", "").split(",")]
        for ext, coding in ((".br", "br"), (".gz", "gzip")):
            if coding in accepted and os.path.isfile(path + ext) and os.path.isfile(path):
                modified = self.date_time_string(int(os.path.getmtime(path)))
                if self.headers.get("If-Modified-Since") == modified:
                    self.send_response(304)
                    self.end_headers()
                    return None
                f = open(path + ext, "rb")
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", coding)
                self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
                self.send_header("Last-Modified", modified)
                self.end_headers()
                return f
        return super().send_head()

    def end_headers(self):
        name = self.path.split("?")[0].rsplit("/", 1)[-1]
        self.send_header("Cache-Control", "no-cache" if name in CHECKED
                         else "public, max-age=31536000, immutable")
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def log_request(self, code="-", size="-"):
        self.server.answers.append((self.path.split("?")[0], int(code) if str(code).isdigit() else 0))

    def log_message(self, *args):
        pass


def serve(site):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SiteHandler)
    server.site = site
    server.answers = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Page:
    """One Chromium tab over the DevTools protocol."""

    def __init__(self, chromium, profile, window="768,1024"):
        self.proc = subprocess.Popen(
            [chromium, "--headless=new", *(["--no-sandbox"] if os.geteuid() == 0 else []),
             # WebGL drawn on the CPU (SwiftShader): there is no GPU here
             "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
             "--no-first-run", "--no-default-browser-check", "--mute-audio",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             # as on a phone: no sound before the first touch
             "--autoplay-policy=document-user-activation-required",
             "--remote-debugging-port=0", f"--user-data-dir={profile}",
             f"--window-size={window}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("chromium did not start")
            time.sleep(0.1)
        self.port = int(open(port_file).read().split()[0])
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
        self._connect(next(t["webSocketDebuggerUrl"] for t in targets if t["type"] == "page"))

    def _connect(self, url):
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.url = url
        self.next_id = 0
        self.console = []
        self.levels = []     # (console call, text) of every console line, never cleared
        self.warnings = []   # console warnings and errors, the browser's own included
        self.requests = {}   # request id -> [url, status, bytes on the wire, finished at]
        self.navigated = None  # when the last page's own request went out (the network clock)
        self.send("Runtime.enable")
        self.send("Page.enable")
        self.send("Log.enable")

    def new_tab(self):
        """Another tab of the same browser (and profile)."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/json/new?about:blank",
                                         method="PUT")
        target = json.load(urllib.request.urlopen(request))
        tab = Page.__new__(Page)
        tab.proc, tab.port = None, self.port
        tab._connect(target["webSocketDebuggerUrl"])
        return tab

    def close(self):
        try:
            self.ws.close()
        finally:
            if self.proc:
                self.proc.terminate()
                try:
                    self.proc.wait(10)
                except subprocess.TimeoutExpired:
                    self.proc.kill()

    def _event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            args = params["args"]
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in args)
            self.console.append(text)
            self.levels.append((params.get("type"), text))
            if params.get("type") in ("warning", "error", "assert"):
                self.warnings.append(f"console.{params['type']}: {text}")
        elif method == "Log.entryAdded":
            entry = params["entry"]
            if entry.get("level") in ("warning", "error"):
                self.warnings.append(f"browser {entry['level']}: {entry.get('text', '')} {entry.get('url', '')}")
        elif method == "Network.requestWillBeSent":
            if params.get("type") == "Document":
                self.navigated = params["timestamp"]
        elif method == "Network.responseReceived":
            r = self.requests.setdefault(params["requestId"], [params["response"]["url"], 0, 0, 0])
            r[1] = params["response"]["status"]
        elif method == "Network.loadingFinished":
            r = self.requests.setdefault(params["requestId"], ["", 0, 0, 0])
            r[2] = params.get("encodedDataLength", 0)
            r[3] = params["timestamp"]
        elif message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text", "")
            frames = details.get("stackTrace", {}).get("callFrames", [])
            where = " < ".join(f["functionName"] for f in frames[:8])
            self.console.append(f"exception: {text[:300]} at {where}")

    def send(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == my_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self._event(message)

    def eval(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression[:60]}...: {result['exceptionDetails']}")
        return result["result"].get("value")

    def pump(self, seconds):
        """Takes in events (console lines) for `seconds`."""
        end = time.time() + seconds
        while time.time() < end:
            self.ws.settimeout(max(0.01, end - time.time()))
            try:
                self._event(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                pass
        self.ws.settimeout(60)

    def wait_for(self, what, check, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            value = check()
            if value:
                return value
            self.pump(0.2)
        raise AssertionError(f"timed out waiting for {what}")

    def open(self, url):
        self.send("Page.navigate", url=url)

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      buttons=1 if kind == "mousePressed" else 0, clickCount=1)

    def phone(self):
        """A 390 x 844 portrait phone at device pixel ratio 3, with touch."""
        self.send("Emulation.setDeviceMetricsOverride", width=390, height=844,
                  deviceScaleFactor=3, mobile=True)
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def wire_bytes(self, before_ms=None):
        """Bytes on the wire, of the requests that had finished `before_ms`
        after the navigation when given (the page's clock starts with it)."""
        def counts(r):
            return before_ms is None or (self.navigated is not None
                                         and r[3] <= self.navigated + before_ms / 1000)
        return sum(r[2] for r in self.requests.values() if counts(r))

    # ---- the game --------------------------------------------------------------------

    def first_frame(self, timeout=60):
        """Waits for the game's first picture; its time after the navigation, in ms."""
        return self.wait_for("the first frame", lambda: self.eval(
            "window.Module && Module.perchFirstFrame"), timeout)

    def win_level_1(self, tap, shots=None, before_taps=None, above=0, from_select=False):
        """From the title (or the level select): play, level 1 and its three pieces
        tapped away; the stored progress once its best score is over `above`."""
        if not from_select:
            play = self.wait_for("the title", lambda: self.node("main_Play.png"), 30)
            tap(play["x"], play["y"])
        one = self.wait_for("the level select", lambda: not self.node("main_Play.png")
                            and self.node("num1.png"), 15)
        self.pump(1.2)
        if shots:
            shots("phone-select.png")
        one = self.node("num1.png")
        tap(one["x"], one["y"])
        self.wait_for("level 1", lambda: self.node("refresh_btn.png"), 30)
        self.pump(1.2)  # the fade
        if before_taps:
            before_taps()
        # The three pieces from the top down (scene points): a win whatever
        # the time between the taps (the recorded script's taps must come a
        # frame apart).
        for x, y in ((380, 446), (380, 346), (380, 281)):
            tap(x, y)
            self.pump(0.3)
        self.wait_for("the win of level 1", lambda: (self.stored() or {}).get("prt_1", 0) > above, 30)
        self.pump(3.5)
        if shots:
            shots("phone-won.png")
        return self.stored()


    def scene(self):
        """The running scene's nodes (--dump-scene's format), or None before the game runs."""
        return self.eval("""(() => {
            if (!window.Module || !Module.calledRun || !Module.perchFirstFrame) return null;
            if (!Module._perch_web_dump_scene()) return null;
            return JSON.parse(Module.FS.readFile('/tmp/scene.json', {encoding: 'utf8'})).nodes;
        })()""")

    def _client_point(self, x, y):
        """The page point of scene point (x, y) (y up) in the picture on the canvas."""
        left, top, w, h, cw, ch, p = self.eval("""(() => { const c = document.getElementById('canvas');
            const r = c.getBoundingClientRect();
            return [r.left, r.top, r.width, r.height, c.width, c.height, Module.perchPicture]; })()""")
        px = p["x"] + x / p["designWidth"] * p["width"]
        py = p["y"] + (1 - y / p["designHeight"]) * p["height"]
        return left + px * w / cw, top + py * h / ch

    def click_scene_point(self, x, y):
        self.click(*self._client_point(x, y))

    def tap_scene_point(self, x, y):
        """A finger tap (touch emulation must be on)."""
        px, py = self._client_point(x, y)
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": px, "y": py}])
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def node(self, image):
        return next((n for n in self.scene() or [] if n.get("image") == image), None)

    def screen_pixels(self, script):
        """Runs `script` (a function body given `d`, RGBA bytes of the screenshot
        at full device resolution, and its `w` and `h`) in the page."""
        data = self.send("Page.captureScreenshot", format="png")["data"]
        return self.eval(f"""(async () => {{
            const blob = await (await fetch('data:image/png;base64,{data}')).blob();
            const image = await createImageBitmap(blob);
            const w = image.width, h = image.height, c = new OffscreenCanvas(w, h);
            const g = c.getContext('2d');
            g.drawImage(image, 0, 0);
            const d = g.getImageData(0, 0, w, h).data;
            {script}
        }})()""")

    def canvas_colours(self):
        """How many distinct colours a coarse sample of the canvas has (as shown)."""
        return self.screen_pixels("""const r = document.getElementById('canvas').getBoundingClientRect();
            const s = w / window.innerWidth, seen = new Set();
            for (let y = Math.floor(r.top * s); y < Math.min(h, r.bottom * s); y += 7)
              for (let x = Math.floor(r.left * s); x < Math.min(w, r.right * s); x += 13) {
                const i = (y * w + x) * 4;
                seen.add(d[i] << 16 | d[i+1] << 8 | d[i+2]);
              }
            return seen.size;""")

    def black_share(self, top, bottom):
        """The share of (near) black pixels in rows top..bottom (fractions of the screen)."""
        return self.screen_pixels(f"""let black = 0, all = 0;
            for (let y = Math.floor({top} * h); y < Math.min(h, Math.ceil({bottom} * h)); ++y)
              for (let x = 0; x < w; x += 3) {{
                const i = (y * w + x) * 4;
                all++;
                if (d[i] < 24 && d[i+1] < 24 && d[i+2] < 24) black++;
              }}
            return black / Math.max(1, all);""")

    def picture_client_rect(self):
        """The picture's place in CSS pixels: left, top, width, height."""
        return self.eval("""(() => { const c = document.getElementById('canvas'), p = Module.perchPicture;
            const r = c.getBoundingClientRect(), sx = r.width / c.width, sy = r.height / c.height;
            return [r.left + p.x * sx, r.top + p.y * sy, p.width * sx, p.height * sy]; })()""")

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.send("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def stored(self):
        """The progress in the page's own files (what the game wrote)."""
        return self.eval("""(() => { try {
            return JSON.parse(Module.FS.readFile('/persist/progress.json', {encoding: 'utf8'}));
          } catch (e) { return null; } })()""")

    def idb(self, script):
        """Runs `script` (a function body given `store`, the page's IndexedDB
        file store, read-write) and resolves with what it resolves."""
        return self.eval(f"""new Promise(resolve => {{
            const req = indexedDB.open('/persist');
            req.onerror = () => resolve(null);
            req.onsuccess = () => {{
              const db = req.result;
              if (!db.objectStoreNames.contains('FILE_DATA')) {{ db.close(); resolve(null); return; }}
              const store = db.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA');
              const done = v => {{ db.close(); resolve(v); }};
              {script}
            }};
          }})""")

    def idb_progress(self, name="progress.json"):
        """The progress as the browser's storage holds it (not the page's copy)."""
        return self.idb(f"""const get = store.get('/persist/{name}');
            get.onerror = () => done(null);
            get.onsuccess = () => {{
              const e = get.result;
              try {{ done(JSON.parse(new TextDecoder().decode(e.contents))); }} catch (err) {{ done(null); }}
            }};""")

    def idb_names(self):
        return self.idb("""const all = store.getAllKeys();
            all.onerror = () => done(null);
            all.onsuccess = () => done(all.result.map(k => String(k).replace('/persist/', '')));""")

    def save_notice(self):
        """The page's line over the game while saving fails, or None."""
        return self.eval("""(() => { const n = document.getElementById('perch-save-failed');
            return n && n.style.display !== 'none' ? n.textContent.replace('\\n', ': ') : null; })()""")

    def panel_shown(self):
        panel = self.node("panel.png")
        return bool(panel) and panel["x"] < 768


def rgba(css):
    """A computed CSS colour, 'rgb(r, g, b)' or 'rgba(r, g, b, a)', as (r, g, b, a)."""
    v = [float(x) for x in re.findall(r"[\d.]+", css)]
    return (*v[:3], v[3] if len(v) > 3 else 1.0)


def contrast(fg, bg):
    """The WCAG contrast ratio of two computed CSS colours."""
    def luminance(c):
        lin = [x / 255 / 12.92 if x / 255 <= 0.03928 else ((x / 255 + 0.055) / 1.055) ** 2.4
               for x in rgba(c)[:3]]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    a, b = sorted((luminance(fg), luminance(bg)), reverse=True)
    return (a + 0.05) / (b + 0.05)


SLOW_4G = dict(offline=False, latency=150, downloadThroughput=1.6e6 / 8,
               uploadThroughput=750e3 / 8)


def first_picture(chromium, site, cpu=1, slow=False):
    """A first visit on a phone in a fresh profile: (ms to the first picture, bytes on the wire then)."""
    with phone_visit(chromium, site) as (page, server, origin):
        if slow:
            page.send("Network.emulateNetworkConditions", **SLOW_4G)
        if cpu > 1:
            page.send("Emulation.setCPUThrottlingRate", rate=cpu)
        page.open(f"{origin}/index.html")
        ms = page.first_frame(120)
        return ms, page.wire_bytes(ms)


@contextlib.contextmanager
def fresh_visit(chromium, site):
    """A served copy of the site and a tab of a browser with a profile of its
    own: (the tab, the site's origin); all of it gone afterwards. The tab's
    `server` is its server (a test may change its site or read its answers)."""
    server = serve(site)
    profile = tempfile.mkdtemp(prefix="perch-chromium-")
    page = Page(chromium, profile)
    page.server = server
    try:
        yield page, f"http://127.0.0.1:{server.server_address[1]}"
    finally:
        page.close()
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)


@contextlib.contextmanager
def phone_visit(chromium, site):
    """A fresh visit as a phone, its network watched: (the tab, its server, the origin)."""
    with fresh_visit(chromium, site) as (page, origin):
        page.phone()
        page.send("Network.enable")
        yield page, page.server, origin


def card(page):
    """What the page's card says now, and its button ('' when it has none), or None."""
    # (a page still loading has no loader yet: no card either)
    return page.eval("""(() => { const l = document.getElementById('loader');
        if (!l || !l.classList.contains('shown')) return null;
        return [document.getElementById('status').textContent,
                l.classList.contains('stopped') ? document.getElementById('go').textContent : '']; })()""")


def start_up(chromium, site, check):
    """The poster within 1.5 s on slow 4G; no task over 200 ms from the first
    byte to the title at 4x CPU slowdown."""
    with phone_visit(chromium, site) as (page, server, origin):
        page.send("Network.emulateNetworkConditions", **SLOW_4G)
        page.open(origin + "/index.html")
        page.first_frame(60)
        poster = page.eval("""new Promise(done => new PerformanceObserver(list => {
            const e = list.getEntries()[0];
            done([e.startTime, e.element ? e.element.id || e.element.tagName : e.url]);
        }).observe({type: 'largest-contentful-paint', buffered: true}))""")
        check("the title's picture within 1.5 s on a slow 4G line",
              poster[0] <= 1500, f"{poster[1]} painted at {poster[0]:.0f} ms")
    # A busy machine only lengthens the tasks: the least busy of three visits counts.
    visits = []
    for _ in range(3):
        with phone_visit(chromium, site) as (page, server, origin):
            page.send("Page.addScriptToEvaluateOnNewDocument", source="""window.perchTasks = [];
                new PerformanceObserver(list => list.getEntries().forEach(e =>
                    perchTasks.push([Math.round(e.startTime), Math.round(e.duration)])))
                  .observe({type: 'longtask', buffered: true});""")
            page.send("Emulation.setCPUThrottlingRate", rate=4)
            page.open(origin + "/index.html")
            first = page.first_frame(60)
            page.pump(0.5)
            tasks = [t for t in page.eval("perchTasks") if t[0] <= first]
            visits.append((max((t[1] for t in tasks), default=0), tasks, first))
        if visits[-1][0] <= 200:
            break
    longest, tasks, first = min(visits)
    check("no task over 200 ms from the first byte to the title at 4x CPU slowdown",
          longest <= 200, f"tasks over 50 ms (start, ms): {tasks}; the title at {first:.0f} ms"
          + (f" (the least busy of {len(visits)} visits)" if len(visits) > 1 else ""))


# Notes whether the page counted as used (a user activation) when each
# audio context was made: made before, a browser refuses it and may warn.
AUDIO_WATCH = """window.perchContexts = [];
    for (const name of ['AudioContext', 'webkitAudioContext']) {
        const Made = window[name];
        if (!Made) continue;
        window[name] = function (...args) {
            perchContexts.push(navigator.userActivation ? navigator.userActivation.isActive : null);
            return new Made(...args);
        };
    }"""


def fresh_taps(chromium, site, check, pages=10):
    """A first finger tap on a fresh page starts the sound with no warning:
    the audio context is made once the page counts as used."""
    warned, silent, early = [], 0, 0
    for _ in range(pages):
        with phone_visit(chromium, site) as (page, server, origin):
            page.send("Page.addScriptToEvaluateOnNewDocument", source=AUDIO_WATCH)
            page.open(origin + "/index.html")
            page.first_frame(60)
            page.wait_for("the title", lambda: page.node("main_Play.png"), 30)
            page.tap_scene_point(384, 980)  # the sky above the title's words
            page.wait_for("the sound", lambda: page.eval("Module.perchSound().state") != "none", 10)
            page.pump(0.5)
            warned += page.warnings
            silent += page.eval("Module.perchSound().state") != "running"
            early += page.eval("perchContexts").count(False)
    check(f"a first finger tap on {pages} fresh pages: sound, and no console warning",
          not warned and not silent and not early,
          "; ".join(warned[:3]) or f"{silent} pages without sound, {early} made their audio "
          "context before the page was used")


def package_failures(chromium, site, check):
    """A package that cannot be fetched says so and offers a retry that works."""
    def said(page, what):
        return page.wait_for(f"the card about {what}", lambda: (card(page) or [""])[0]
                             if "could not be fetched" in (card(page) or [""])[0] else None, 40)

    # The title's own files: the poster stays, the card's button starts the game.
    with phone_visit(chromium, site) as (page, server, origin):
        page.send("Network.setBlockedURLs", urls=["*/core-*.data"])
        page.open(origin + "/index.html")
        text = said(page, "the title's files")
        button = card(page)[1]
        page.send("Network.setBlockedURLs", urls=[])
        page.eval("document.getElementById('go').click()")
        title = page.wait_for("the title after the retry", lambda: page.node("main_Play.png"), 30)
        check("the title's files blocked: the page says so, and its button starts the game",
              bool(title) and button == "Try again", f"'{text}' [{button}]")

    # The levels' files: the loading view says so; back online, the level plays.
    with phone_visit(chromium, site) as (page, server, origin):
        page.send("Network.setBlockedURLs", urls=["*/levels-*.data"])
        page.open(origin + "/index.html?level=1")
        text = said(page, "the levels' files")
        page.send("Network.setBlockedURLs", urls=[])
        page.send("Network.emulateNetworkConditions", offline=True, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)
        page.send("Network.emulateNetworkConditions", offline=False, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)
        level = page.wait_for("level 1", lambda: page.node("refresh_btn.png"), 30)
        check("the levels' files blocked: the loading view says so; back online, the level plays",
              bool(level) and card(page) is None, f"'{text}'")

    # The music: the game goes on; the card's button brings the music.
    with phone_visit(chromium, site) as (page, server, origin):
        page.send("Network.setBlockedURLs", urls=["*/music-*.data"])
        page.open(origin + "/index.html")
        page.wait_for("the title", lambda: page.node("main_Play.png"), 60)
        page.tap_scene_point(384, 980)
        text = said(page, "the music")
        page.send("Network.setBlockedURLs", urls=[])
        page.eval("document.getElementById('go').click()")
        music = page.wait_for("the music after the retry", lambda: page.eval("Module.perchSound().music"), 30)
        check("the music blocked: the page says so, and its button brings the music",
              music and card(page) is None, f"'{text}'")


def second_build(site, folder):
    """A copy of the site as the next build: another script (so another
    index.html, sw.js and version), every other file the same."""
    shutil.copytree(site, folder)
    with open(os.path.join(folder, "sw.js"), encoding="utf-8") as f:
        sw = f.read()
    listed = json.loads(re.search(r"const FILES = (\[.*?\]);", sw, re.S).group(1))
    old_js = next(n for n, *_ in listed if n.endswith(".js"))
    with open(os.path.join(folder, old_js), "rb") as f:
        js = f.read() + b"\n// the next build\n"
    new_js = f"index-{hashlib.sha256(js).hexdigest()[:12]}.js"
    with open(os.path.join(folder, new_js), "wb") as f:
        f.write(js)
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        html = f.read().replace(old_js, new_js)
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(html)
    for name in (old_js, old_js + ".br", old_js + ".gz", "index.html.br", "index.html.gz",
                 "sw.js.br", "sw.js.gz"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    files = []
    for name, _, *later in listed:
        name = new_js if name == old_js else name
        with open(os.path.join(folder, name), "rb") as f:
            files.append([name, hashlib.sha256(f.read()).hexdigest()] + later)
    version = hashlib.sha256(json.dumps(files).encode()).hexdigest()[:16]
    sw = re.sub(r"const FILES = \[.*?\];", lambda m: f"const FILES = {json.dumps(files)};", sw, flags=re.S)
    sw = re.sub(r"const VERSION = .*?;", lambda m: f"const VERSION = {json.dumps(version)};", sw)
    with open(os.path.join(folder, "sw.js"), "w", encoding="utf-8") as f:
        f.write(sw)
    return old_js, new_js


def two_builds(chromium, site, check):
    """A new build on the server is installed during a visit and played on
    the next one; no visit mixes the files of two builds."""
    folder = tempfile.mkdtemp(prefix="perch-builds-")
    try:
        first_js, next_js = second_build(site, os.path.join(folder, "next"))
        with phone_visit(chromium, site) as (page, server, origin):
            def visit():
                page.open(origin + "/index.html")
                page.first_frame(60)
                page.wait_for("the title", lambda: page.node("main_Play.png"), 30)
                return page.eval("""[...document.scripts].map(s => s.src.split('/').pop())
                                    .filter(n => n.startsWith('index-'))""")
            def installed():
                return page.wait_for("the build kept", lambda: page.eval("""(async () => {
                    const reg = await navigator.serviceWorker.getRegistration();
                    return !!(reg && reg.active && reg.active.state === 'activated'); })()"""), 60)
            played = [visit()]
            installed()
            server.site = os.path.join(folder, "next")
            played.append(visit())
            update = page.wait_for("the next build installed", lambda: page.eval(
                "Module.perchUpdate === 'installed' && Module.perchUpdate"), 60)
            mixed = page.eval(f"""performance.getEntriesByType('resource').map(e => e.name)
                                  .filter(n => n.includes({json.dumps(next_js)}))""")
            played.append(visit())
            check("a new build is installed during a visit and played on the next",
                  played == [[first_js], [first_js], [next_js]] and update and not mixed,
                  f"scripts of the three visits: {played}; update {update}; next build's files "
                  f"in the second visit: {mixed}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def storage_lost(chromium, site, check):
    """The site's storage cleared under a level: the win's save makes it anew,
    with all the progress the game holds."""
    with fresh_visit(chromium, site) as (page, origin):
        page.phone()
        page.open(origin + "/index.html")
        page.wait_for("the game", lambda: page.scene())
        page.eval("""new Promise(done => {
            Module.FS.writeFile('/persist/progress.json', JSON.stringify({isRunMoreThanOnce: true,
                CURRENT: 8, DEFAULT: 8, prt_7: 60}));
            Module.FS.syncfs(false, done); })""")
        page.open(origin + "/index.html")
        page.wait_for("the game", lambda: page.scene())
        clear = lambda: page.send("Storage.clearDataForOrigin", origin=origin, storageTypes="indexeddb")
        page.win_level_1(page.tap_scene_point, before_taps=clear)
        page.console.clear()
        page.open(origin + "/index.html")
        page.wait_for("the game", lambda: page.scene())
        stored = page.stored() or {}
        check("storage cleared under a level: the win's save makes it anew, nothing else lost",
              stored.get("prt_1", 0) >= 20 and stored.get("prt_7") == 60
              and stored.get("CURRENT") == 8 and "CURRENT_LEVEL===8" in page.console,
              f"prt_1={stored.get('prt_1')} prt_7={stored.get('prt_7')} CURRENT={stored.get('CURRENT')}")


NO_LOCKS = "Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined, configurable: true});"


def without_locks(page):
    """Every page this tab opens from now on has no navigator.locks (plain
    http from another host than localhost, or an old browser)."""
    page.send("Page.addScriptToEvaluateOnNewDocument", source=NO_LOCKS)


def visits_without_locks(chromium, site, check, shots_dir):
    """Three visits without Web Locks, each winning level 1 with a better
    score: each win is in the browser's storage. The first one's panel waits
    until its copy has been committed. Then a second tab takes the game over
    without locks, finds a broken entry in the storage, sets it aside, and
    its save lands."""
    with fresh_visit(chromium, site) as (page, origin):
        without_locks(page)
        scores, stored = [], []
        # Slower first: each visit's score beats the one before.
        for visit, wait in ((1, 9), (2, 4.5), (3, 0)):
            page.open(origin + "/index.html")
            page.wait_for("the game", lambda: page.scene())
            locks = page.eval("!!navigator.locks")
            if visit == 1:
                # The copy to IndexedDB answers 1.5 s late: the panel must wait for it.
                page.eval("""(() => { const syncfs = Module.FS.syncfs;
                    window.perchCopies = [];
                    Module.FS.syncfs = function(populate, done) {
                      const copy = {asked: performance.now()};
                      window.perchCopies.push(copy);
                      syncfs.call(this, populate, err => setTimeout(() => {
                        copy.committed = performance.now(); done(err); }, 1500));
                    }; })()""")
                play = page.wait_for("the title", lambda: page.node("main_Play.png"), 30)
                page.click_scene_point(play["x"], play["y"])
                page.wait_for("the level select", lambda: not page.node("main_Play.png")
                              and page.node("num1.png"), 15)
                page.pump(1.2)
                one = page.node("num1.png")
                page.click_scene_point(one["x"], one["y"])
                page.wait_for("level 1", lambda: page.node("refresh_btn.png"), 30)
                page.pump(1.2 + wait)
                for x, y in ((380, 446), (380, 346), (380, 281)):
                    page.click_scene_point(x, y)
                    page.pump(0.3)
                page.wait_for("the win's save", lambda: page.eval("window.perchCopies.length > 0"), 30)
                early = []
                while not page.eval("window.perchCopies.every(c => c.committed)"):
                    early.append(page.panel_shown())
                    page.pump(0.1)
                page.wait_for("the panel", page.panel_shown, 5)
                check("the win's panel comes only after its save is committed to IndexedDB",
                      bool(early) and not any(early),
                      f"looked {len(early)} times while the copy was on its way: shown {sum(early)} times")
                page.pump(1)
                won = page.stored() or {}
            else:
                won = page.win_level_1(page.click_scene_point, before_taps=lambda: page.pump(wait),
                                       above=scores[-1])
            scores.append(won.get("prt_1", 0))
            stored.append((page.idb_progress() or {}).get("prt_1"))
            if shots_dir and visit == 3:
                page.screenshot(os.path.join(shots_dir, "no-locks-visit3.png"))
            check(f"without Web Locks, visit {visit}'s win is in the browser's storage",
                  not locks and stored[-1] == scores[-1] and (visit == 1 or scores[-1] > scores[-2]),
                  f"navigator.locks {'there' if locks else 'removed'}; won {scores[-1]}, stored {stored[-1]}")

        # A broken entry: its timestamp is no Date (the game's own copy of
        # the file's bytes is fine). The next page to read the storage sets it
        # aside, restores the last good copy, and saves it back.
        good = page.idb_progress()
        page.idb("""const get = store.get('/persist/progress.json');
            get.onsuccess = () => { const e = get.result; e.timestamp = 12345;
              store.put(e, '/persist/progress.json').onsuccess = () => done(true); };""")
        tab = page.new_tab()
        try:
            without_locks(tab)
            tab.open(origin + "/index.html")
            tab.wait_for("the game in the second tab", lambda: tab.scene(), 30)
            said = page.wait_for("the first tab to say so", lambda: page.eval(
                "document.getElementById('loader').classList.contains('stopped') && "
                "document.getElementById('status').textContent"), 10)
            tab.pump(1.5)
            names = tab.idb_names() or []
            again = tab.idb_progress() or {}
            check("without Web Locks, a second tab takes the game over and its save lands",
                  "another tab" in said and again.get("prt_1") == good.get("prt_1")
                  and again.get("CURRENT") == 2,
                  f"the first tab says '{said}'; stored after the second tab's start: "
                  f"prt_1={again.get('prt_1')} CURRENT={again.get('CURRENT')}")
            check("a broken IndexedDB entry is set aside and saving goes on",
                  "progress.json.corrupt-1" in names and "CURRENT_LEVEL===2" in tab.console,
                  f"entries {sorted(names)}; the game started at level 2: {'CURRENT_LEVEL===2' in tab.console}")
        finally:
            tab.close()


# The next write to IndexedDB ends as a write over the quota does: its
# transaction aborts with a QuotaExceededError.
QUOTA = """(() => { const put = IDBObjectStore.prototype.put;
    window.perchQuota = true;
    IDBObjectStore.prototype.put = function(...args) {
      const req = put.apply(this, args);
      if (window.perchQuota) {
        const t = this.transaction;
        Object.defineProperty(t, 'error', {value: new DOMException('The quota has been exceeded.', 'QuotaExceededError')});
        t.abort();
      }
      return req;
    }; })()"""


def storage_full(chromium, site, check, shots_dir):
    """A write over the browser's quota during a win: the line says so over
    the game, the panel still comes, and a later save lands and clears it."""
    with fresh_visit(chromium, site) as (page, origin):
        page.phone()
        page.open(origin + "/index.html")
        page.wait_for("the game", lambda: page.scene())
        def full():
            page.eval(QUOTA)
            page.pump(9)  # a slow win: the next one beats it
        first = page.win_level_1(page.tap_scene_point, before_taps=full)
        line = page.wait_for("the line", page.save_notice, 10)
        if shots_dir:
            page.screenshot(os.path.join(shots_dir, "phone-storage-full.png"))
        panel = page.panel_shown()
        kept = (page.idb_progress() or {}).get("prt_1")
        check("a write over the quota shows the line, and the win's panel still comes",
              line.startswith("Progress could not be saved") and "the browser's storage is full" in line
              and panel and not kept,
              f"'{line}'; panel shown {panel}; the storage holds prt_1={kept} after a win of {first.get('prt_1')}")
        # Room again: the next win's save lands, with all of it.
        page.eval("window.perchQuota = false")
        levels = page.node("level.png")
        page.tap_scene_point(levels["x"], levels["y"])
        second = page.win_level_1(page.tap_scene_point, above=first.get("prt_1", 0), from_select=True)
        page.wait_for("the line to go", lambda: not page.save_notice(), 10)
        stored = page.idb_progress() or {}
        check("a later save lands and the line goes",
              stored.get("prt_1") == second.get("prt_1") and stored.get("CURRENT") == 2,
              f"stored prt_1={stored.get('prt_1')} CURRENT={stored.get('CURRENT')} after a win of {second.get('prt_1')}")


def phone_checks(chromium, site, check, shots_dir):
    """The page as a phone app: light first visit, a clean console, installable,
    replays that leave progress alone, storage lost under the game, offline."""
    server = serve(site)
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    base = origin + "/index.html"
    profile = tempfile.mkdtemp(prefix="perch-chromium-")
    page = Page(chromium, profile)

    def shot(name):
        if shots_dir:
            page.screenshot(os.path.join(shots_dir, name))

    try:
        page.phone()
        page.send("Network.enable")
        page.open(base)
        ms = page.first_frame(60)
        wire = page.wire_bytes(ms)
        files = ", ".join(f"{os.path.basename(r[0].split('?')[0]) or '/'} {r[2]}"
                          for r in page.requests.values() if r[3] <= page.navigated + ms / 1000)
        check("a first visit brings at most 1.3 MB over the wire before the title",
              wire <= 1.3e6, f"{wire} bytes: {files}")

        # A whole session (title, a tap, level select, a finger dragged over
        # level 1's sky, level 1 won) keeps the console free of warnings and
        # errors, and no request fails.
        def drag():
            x, y = page._client_point(650, 600)
            page.touch("touchStart", x, y)
            for k in range(1, 4):
                page.touch("touchMove", x, y + 10 * k)
            page.touch("touchEnd", x, y)
        stored = page.win_level_1(page.tap_scene_point, shot, drag)
        failed = [f"{r[1]} {r[0]}" for r in page.requests.values() if r[1] >= 400]
        check("a whole session on the phone: no console warning or error, no failed request",
              not page.warnings and not failed and stored.get("prt_1", 0) >= 20,
              "; ".join(page.warnings[:4] + failed[:4]) or f"level 1 won with {stored.get('prt_1')}")
        # The game's own commentary is console.debug, hidden unless the
        # console shows "Verbose": the level numbers, the breaks, the star
        # total, the touch moves, the advertising stand-in.
        design = re.compile(r"^(CURRENT_LEVEL===\d+|DEFAULT_LEVEL===\d+|wood|ice|done|total==\d+ star"
                            r"|-?\d+\.\d{6} -?\d+\.\d{6}|\[ads\] .*|\[main\] .*)$")
        lines = [(kind, text) for kind, text in page.levels if design.match(text)]
        kinds = {text: kind for kind, text in lines}
        seen = all(any(re.match(p, t) for t in kinds) for p in (r"CURRENT_LEVEL===", r"wood$", r"done$",
                                                               r"total==", r"-?\d+\.\d{6} ", r"\[ads\]"))
        check("the game's own lines go to the console as console.debug",
              seen and all(kind == "debug" for kind, _ in lines),
              f"{len(lines)} lines, at {sorted(set(k for k, _ in lines))}; "
              + ", ".join(sorted(kinds)[:8]))

        errors = page.send("Page.getInstallabilityErrors")["installabilityErrors"]
        check("the page can be installed as an app", not errors,
              "; ".join(e.get("errorId", "") for e in errors))

        # A replay never changes the player's progress, not even of a locked level.
        page.console.clear()
        page.open(base + "?level=5&replay=levels/scripts/level5.txt")
        line = page.wait_for("the outcome of level 5", lambda: next(
            (l for l in page.console if re.match(r"^(won|lost|left)\b", l)), None), 90)
        page.open(base)
        page.wait_for("the game", lambda: page.scene())
        stored = page.stored() or {}
        check("a replay of level 5 leaves the saved progress alone",
              line.startswith("won ") and not stored.get("prt_5") and stored.get("prt_1", 0) >= 20,
              f"{line}; then prt_5={stored.get('prt_5')} prt_1={stored.get('prt_1')}")

        # With the server gone and no HTTP cache, a second visit starts from
        # what the service worker keeps.
        kept = page.wait_for("the service worker's copy", lambda: page.eval("""(async () => {
            const reg = await navigator.serviceWorker.getRegistration();
            if (!reg || !reg.active) return 0;
            let n = 0;
            for (const key of await caches.keys())
                if (key.startsWith('perch-')) n += (await (await caches.open(key)).keys()).length;
            return n; })()"""), 60)
        # Each file came from the server once in all of that (the service
        # worker keeps what the browser has fetched already).
        counts = {}
        for path, status in server.answers:
            if status == 200:
                counts[path] = counts.get(path, 0) + 1
        twice = {p: n for p, n in counts.items() if n > 1}
        check("each file is fetched once in a first session", not twice and len(counts) >= 10,
              f"more than once: {twice}" if twice else f"{len(counts)} files, once each")
        server.shutdown()
        server.server_close()
        page.send("Network.setCacheDisabled", cacheDisabled=True)
        page.open(base)
        try:
            page.first_frame(30)
            title = page.wait_for("the title", lambda: page.node("main_Play.png"), 15)
        except AssertionError:
            title = None
        shot("phone-offline.png")
        check("with the server stopped, a second visit shows the title", bool(title),
              f"{kept} files kept by the service worker")
    finally:
        page.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


MADE_LEVEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "made_level.json")


def proofs(chromium, site, check):
    """A made level (the desktop's proof test's) proven by the page's prover in
    its Web Worker, on a phone at 4x CPU slowdown (of the page's thread: DevTools
    cannot slow a worker); its script wins in the page with the score the
    prover gave, as on the desktop; a stop ends a proof."""
    with open(MADE_LEVEL, encoding="utf-8") as f:
        level = f.read()
    with phone_visit(chromium, site) as (page, server, origin):
        page.send("Emulation.setCPUThrottlingRate", rate=4)
        page.open(f"{origin}/index.html")
        page.first_frame(120)
        page.wait_for("the title", lambda: page.node("main_Play.png"), 60)

        # (Module.ccall gives a promise in this build: the exports are called
        # as they are, their strings on the heap.)
        page.eval("""window.perchCall = (name, ...texts) => {
            const at = texts.map((t) => { const n = Module.lengthBytesUTF8(t) + 1, p = Module._malloc(n);
                                          Module.stringToUTF8(t, p, n); return p; });
            const r = Module['_' + name](...at);
            at.forEach((p) => Module._free(p));
            return r ? Module.UTF8ToString(r) : null; }; 1""")
        page.warnings.clear()

        def proof():
            return json.loads(page.eval("perchCall('perch_web_proof')"))
        start = time.time()
        page.eval(f"perchCall('perch_web_prove', {json.dumps(level)})")
        seen = []
        def done():
            p = proof()
            seen.append(p.get("tried", 0))
            return p if "verdict" in p else None
        result = page.wait_for("the proof", done, 300)
        took = time.time() - start
        line = page.eval(f"perchCall('perch_web_replay_proof', {json.dumps(level)}, "
                         f"{json.dumps(result.get('script', ''))})")
        check("the page's prover proves a small made level, and its script wins in the page",
              result["verdict"] == 0 and line == f"won score={result['score']} stars={result['stars']}"
              and max(seen) > 0,
              f"{result['why']} in {took:.1f} s (DevTools slows the page, not its worker), "
              f"{max(seen)} tries told; the replay: {line}")
        # The page's world was not the prover's: the title still runs.
        check("the title runs on beside the proof", bool(page.node("main_Play.png")))

        page.eval(f"perchCall('perch_web_prove', {json.dumps(level)})")
        page.eval("perchCall('perch_web_prove_stop')")
        stopped = page.wait_for("the stopped proof", lambda: (lambda p: p if "verdict" in p else None)(proof()), 30)
        check("a stop ends the page's proof", stopped["verdict"] == 3, stopped["why"])
        failed = [f"{r[1]} {r[0]}" for r in page.requests.values() if r[1] >= 400]
        check("proofs in the page: no console warning or error, no failed request",
              not page.warnings and not failed, "; ".join(page.warnings[:4] + failed[:4]))


ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUTCOME = re.compile(r"^(won|lost|left|unfinished)\b")
STATE = re.compile(r"^state hash=[0-9a-f]{16} bodies=\d+$")


def recorded_scripts(first=1, last=None):
    """Every level's recorded script, levels/scripts/levelN.txt, the levels as
    the level list (assets/levels/index.json) gives them (those of levels
    first..last when given): (N, the path under the tree and the site, the
    outcome its "# expect:" line names). A level without its script stays in
    the list, and fails as one that replays to nothing."""
    sys.path.insert(0, os.path.join(ROOT, "tools", "assetgen"))
    from perchgen import levels as level_files
    scripts = []
    for n in level_files.numbers():
        if n < first or (last is not None and n > last):
            continue
        path = f"levels/scripts/level{n}.txt"
        try:
            with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                expect = re.search(r"# expect: (.*)", f.read())
        except FileNotFoundError:
            expect = None
        scripts.append((n, path, expect.group(1).strip() if expect else f"(no {path} with an # expect: line)"))
    return scripts


def desktop_replay(perch, n, script):
    """A script replayed by the desktop build, headless: (outcome line, state line)."""
    run = subprocess.run([perch, "--headless", "--level", str(n), "--replay", os.path.join(ROOT, script),
                          "--state-hash"], capture_output=True, text=True, timeout=600,
                         env={**os.environ, "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"})
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != 2:
        return f"(exit status {run.returncode}: {(run.stderr or run.stdout).strip()[:200]})", ""
    return lines[0], lines[1]


def replays(chromium, site, perch, check, scripts, jobs):
    """Every script of `scripts` replayed in the page, as a phone (each page a
    fresh visit, `jobs` at once), and by the desktop build: the page ends as
    the script expects, and the desktop ends the same way with every body in
    the same state, to the bit (the state lines, --state-hash, are equal)."""
    def in_page(script):
        n, path, _ = script
        with phone_visit(chromium, site) as (page, server, origin):
            page.open(f"{origin}/index.html?level={n}&replay={path}&state-hash")
            # the state line comes right after the outcome line
            try:
                page.wait_for(f"level {n}'s outcome", lambda: any(STATE.match(l) for l in page.console), 300)
            except AssertionError:
                pass
            return (next((l for l in page.console if OUTCOME.match(l)), "(no outcome line)"),
                    next((l for l in page.console if STATE.match(l)), "(no state line)"))

    if not scripts or not os.access(perch, os.X_OK):
        check("recorded scripts and a desktop build to compare the page with", False,
              f"{len(scripts)} scripts, {perch} {'is there' if os.access(perch, os.X_OK) else 'is missing'}")
        return
    from concurrent.futures import ThreadPoolExecutor
    started = time.time()
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        desktop = pool.map(lambda s: desktop_replay(perch, s[0], s[1]), scripts)
        page = pool.map(in_page, scripts)
        page, desktop = list(page), list(desktop)
    took = time.time() - started
    wrong = []
    for (n, _, expect), (page_end, page_state), (desk_end, desk_state) in zip(scripts, page, desktop):
        mine = []
        if page_end != expect:
            mine.append(f"level {n}: the page ends '{page_end}' where the script expects '{expect}'")
        if desk_end != page_end:
            mine.append(f"level {n}: the page ends '{page_end}', the desktop '{desk_end}'")
        if desk_state != page_state:
            mine.append(f"level {n}: the page's '{page_state}', the desktop's '{desk_state}'")
        print("\n".join(f"  {line}" for line in mine) if mine else
              f"  level {n}: {page_end}, {page_state} in the page and on the desktop")
        wrong += mine
    check(f"the recorded scripts of {len(scripts)} levels end alike in the page and on the desktop, "
          "every body in the same state", not wrong,
          f"{len(wrong)} difference{'' if len(wrong) == 1 else 's'}" if wrong else
          f"levels {scripts[0][0]}-{scripts[-1][0]}, {took:.0f} s with {jobs} pages at once")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--site", default=os.path.join(here, "..", "..", "build-web", "site"))
    parser.add_argument("--shots", help="folder for the screenshots")
    parser.add_argument("--replays", metavar="A-B",
                        help="only play these levels' recorded scripts, in the page and on the "
                             "desktop, and compare their outcomes and states")
    parser.add_argument("--perch", default=os.path.join(ROOT, "build", "perch"),
                        help="the desktop build the page's replays are compared with, and which "
                             "plays the level the editor flow shares")
    # The replays run in real time (the page steps by its animation frames),
    # so several at once: six take about 2 minutes for the fifty on two cores.
    parser.add_argument("--jobs", type=int, default=6, help="pages replaying at once")
    parser.add_argument("--proofs", action="store_true", help="only prove a made level in the page")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    if not os.path.exists(os.path.join(site, "index.html")):
        print(f"browser test: no {site}/index.html (run scripts/web)")
        return 1
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    results = []

    def check(name, ok, detail=""):
        results.append(ok)
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}", flush=True)

    if args.proofs:
        proofs(args.chromium, site, check)
        return 0 if all(results) else 1
    if args.replays:
        first, _, last = args.replays.partition("-")
        replays(args.chromium, site, args.perch, check, recorded_scripts(int(first), int(last or first)),
                args.jobs)
        return 0 if all(results) else 1

    server = serve(site)
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    profile = tempfile.mkdtemp(prefix="perch-chromium-")
    page = Page(args.chromium, profile)

    def shot(name):
        if args.shots:
            page.screenshot(os.path.join(args.shots, name))

    try:
        # The title screen draws.
        start = time.time()
        page.open(base)
        page.wait_for("the first frame", lambda: page.eval("window.Module && Module.perchFirstFrame"), 60)
        first_frame_ms = page.eval("Module.perchFirstFrame")
        loaded = time.time() - start
        page.wait_for("the title scene", lambda: page.node("main_Play.png"))
        page.pump(1.5)  # the fade-in and the tableau settle
        colours = page.canvas_colours()
        check("the title screen draws", colours > 20, f"{colours} colours on the canvas")
        shot("title.png")
        # A design unit on one device pixel (768 x 1024 at ratio 1): the 1x
        # pictures are enough, and the page fetches no others.
        sharper = page.eval("[PerchPacks.scale, Object.keys(PerchPacks.loads).join(' ')]")
        check("a window showing a design unit on one pixel fetches no 2x pictures",
              sharper[0] == 1 and "2x" not in sharper[1], f"scale {sharper[0]}, fetched: {sharper[1]}")

        # A lost focus is the background.
        page.eval("window.dispatchEvent(new Event('blur'))")
        page.pump(0.3)
        frames = page.eval("Module.perchFrames")
        page.pump(0.7)
        still = page.eval("Module.perchFrames") - frames
        paused = page.eval("Module.perchSound().paused")
        page.eval("window.dispatchEvent(new Event('focus'))")
        page.pump(0.7)
        back = page.eval("Module.perchFrames") - frames - still
        check("a lost focus stops the frames and pauses the music",
              still == 0 and paused and back > 5 and not page.eval("Module.perchSound().paused"),
              f"{still} frames in the background, {back} after; music paused {paused}")

        sound_before = page.eval("Module.perchSound()")

        # A click on play reaches the level select.
        play = page.node("main_Play.png")  # x, y: its centre in scene points
        page.click_scene_point(play["x"], play["y"])
        # the music's file comes with the first touch
        try:
            page.wait_for("the music", lambda: page.eval("Module.perchSound().music"), 15)
        except AssertionError:
            pass
        sound_after = page.eval("Module.perchSound()")
        check("sound starts with the first touch",
              sound_before["state"] in ("none", "suspended") and not sound_before["music"]
              and sound_after["state"] == "running" and sound_after["music"],
              f"{sound_before} before, {sound_after} after")
        try:
            page.wait_for("the level select", lambda: page.node("num1.png")
                          and not page.node("main_Play.png"), 15)
            page.pump(1.2)
            check("a click on play reaches the level select", True)
        except AssertionError as e:
            check("a click on play reaches the level select", False, str(e))
        shot("select.png")

        # A replayed level reports its outcome on the console.
        page.console.clear()
        page.open(base + "?level=1&replay=levels/scripts/level1.txt")
        line = page.wait_for("the outcome line", lambda: next(
            (l for l in page.console if re.match(r"^(won|lost|left)\b", l)), None), 90)
        check("the replayed level 1 reports won", line.startswith("won "), line)
        page.pump(3.5)  # the result panel and its stars
        shot("won.png")

        # A win played by hand is saved, and survives a reload.
        page.open(base)
        won = page.win_level_1(page.click_scene_point)
        page.open(base)
        page.wait_for("the game after the reload", lambda: page.scene())
        stored = page.stored() or {}
        check("the best score survives a reload",
              stored.get("prt_1", 0) >= 20 and stored.get("prt_1") == won.get("prt_1")
              and stored.get("CURRENT", 0) >= 2,
              f"prt_1={stored.get('prt_1')} CURRENT={stored.get('CURRENT')} after a win of {won.get('prt_1')}")
        # The level select shows the stars of that score; a finger tap on
        # its home button leads back to the title.
        page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        play = page.node("main_Play.png")
        page.tap_scene_point(play["x"], play["y"])
        try:
            page.wait_for("the level select", lambda: page.node("num1.png")
                          and not page.node("main_Play.png"), 15)
            page.pump(1.2)
            shot("select-after-win.png")
            stars = sorted(n["image"] for n in page.scene()
                           if n["image"] in ("1_star.png", "2_star.png", "3_star.png"))
            home = page.node("homebtn.png")  # x, y: its centre in scene points
            page.tap_scene_point(home["x"], home["y"])
            page.wait_for("the title", lambda: page.node("main_Play.png"), 15)
            score = stored.get("prt_1", 0)
            want = "3_star.png" if score >= 80 else "2_star.png" if score >= 50 else "1_star.png"
            check("finger taps work and the level select shows the saved stars",
                  stars == [want], f"filled stars: {stars} for a score of {score}")
        except AssertionError as e:
            check("finger taps work and the level select shows the saved stars", False, str(e))
        page.send("Emulation.setTouchEmulationEnabled", enabled=False)

        # A corrupt save is kept aside and the last good copy used, this start and the next.
        page.eval("""new Promise(done => {
            Module.FS.writeFile('/persist/progress.json', '{"CURRENT": 2, "prt_');
            Module.FS.syncfs(false, done); })""")
        restored = []
        for _ in range(2):
            page.console.clear()
            page.open(base)
            page.wait_for("the game after the reload", lambda: page.scene())
            restored.append("CURRENT_LEVEL===2" in page.console)
        files = page.eval("Module.FS.readdir('/persist')")
        check("a corrupt save is kept aside and the last good copy used",
              all(restored) and "progress.json.corrupt-1" in files,
              f"progress restored at both starts: {restored}; files {sorted(files)}")

        # A second tab takes the game over while the first is still open, with
        # the progress the first one saved; the first then says where the
        # game went, and its button takes it back.
        tab = page.new_tab()
        try:
            opened = time.time()
            tab.open(base)
            tab.first_frame(10)
            took = time.time() - opened
            tab.wait_for("the title in the second tab", lambda: tab.node("main_Play.png"), 10)
            had = "CURRENT_LEVEL===2" in tab.console
            said = page.wait_for("the first tab to say so", lambda: page.eval(
                "document.getElementById('loader').classList.contains('stopped') && "
                "document.getElementById('status').textContent"), 10)
            button = page.eval("document.getElementById('go').textContent")
            check("a second tab takes the game over and the first says where it went",
                  took <= 10 and had and "another tab" in said and button == "Play here",
                  f"shown after {took:.1f} s, its progress read: {had}; the first says '{said}' [{button}]")
            # ... readably: on a solid card, its button off the picture's middle.
            looks = page.eval("""(() => { const css = s => getComputedStyle(document.querySelector(s));
                const r = document.getElementById('go').getBoundingClientRect();
                return [css('#status').color, css('#loader').backgroundColor, css('#go').color,
                        css('#go').backgroundColor, r.top, r.bottom]; })()""")
            left, top, width, height = page.picture_client_rect()
            text, back = contrast(looks[0], looks[1]), contrast(looks[2], looks[3])
            middle = (top + height / 3, top + height * 2 / 3)
            clear = looks[5] <= middle[0] or looks[4] >= middle[1]
            check("the other tab's message: contrast at least 4.5:1, its button clear of the middle",
                  min(text, back) >= 4.5 and rgba(looks[1])[3] == 1 and clear,
                  f"text {text:.1f}:1, button {back:.1f}:1 on {looks[1]}; button at "
                  f"{looks[4]:.0f}-{looks[5]:.0f} px, the picture's middle third {middle[0]:.0f}-{middle[1]:.0f}")
            page.console.clear()
            page.eval("document.getElementById('go').click()")
            back = tab.wait_for("the second tab to give the game back", lambda: tab.eval(
                "document.getElementById('loader').classList.contains('stopped')"), 10)
            # (the reload comes after the click: wait for the new page's game)
            has = page.wait_for("the game in the first tab again",
                                lambda: "CURRENT_LEVEL===2" in page.console, 15)
            page.first_frame(15)
            check("'Play here' takes the game back", back and has)

            # A frozen tab gives no answer: the newer one takes the game by
            # force, and the frozen one, thawed, knows it has lost it.
            page.send("Page.setWebLifecycleState", state="frozen")
            opened = time.time()
            tab.open(base)
            tab.first_frame(15)
            took = time.time() - opened
            page.send("Page.setWebLifecycleState", state="active")
            said = page.wait_for("the thawed tab to say so", lambda: page.eval(
                "document.getElementById('loader').classList.contains('stopped') && "
                "document.getElementById('status').textContent"), 10)
            check("a frozen tab loses the game to a newer one within seconds",
                  took <= 10 and "another tab" in said, f"taken after {took:.1f} s; it says '{said}'")
        finally:
            tab.close()

        # The service worker keeps the build without the 2x pictures, which
        # this 1x window never asked for.
        kept_names = page.wait_for("the service worker's copy", lambda: page.eval("""(async () => {
            const reg = await navigator.serviceWorker.getRegistration();
            if (!reg || !reg.active) return null;
            const names = [];
            for (const key of await caches.keys())
                if (key.startsWith('perch-'))
                    for (const r of await (await caches.open(key)).keys()) names.push(new URL(r.url).pathname);
            return names.length ? names : null; })()"""), 60)
        check("a 1x window's service worker keeps no 2x pictures",
              any(".data" in n for n in kept_names) and not any("2x-" in n for n in kept_names),
              " ".join(os.path.basename(n) for n in kept_names))

        # On a phone: the canvas has the screen's own pixels, the picture fills
        # the screen edge to edge, and touches outside the picture do nothing.
        page.send("Emulation.setDeviceMetricsOverride", width=390, height=844,
                  deviceScaleFactor=3, mobile=True)
        page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        try:
            # Only this tab may run the game.
            for t in json.load(urllib.request.urlopen(f"http://127.0.0.1:{page.port}/json/list")):
                if t["type"] == "page" and t["webSocketDebuggerUrl"] != page.url:
                    urllib.request.urlopen(f"http://127.0.0.1:{page.port}/json/close/{t['id']}")
            page.open(base)
            page.wait_for("the title on the phone", lambda: page.node("main_Play.png"), 60)
            page.pump(1.5)
            density = page.eval("""(() => { const c = document.getElementById('canvas');
                const r = c.getBoundingClientRect(), ratio = window.devicePixelRatio;
                return Math.min(c.width / (r.width * ratio), c.height / (r.height * ratio)); })()""")
            canvas = page.eval("""(() => { const c = document.getElementById('canvas');
                return c.width + 'x' + c.height; })()""")
            check("the phone's canvas has a pixel for each device pixel", density >= 0.9,
                  f"{density:.3f} canvas pixels per device pixel ({canvas})")
            top, bottom = page.black_share(0, 0.05), page.black_share(0.95, 1)
            check("the picture reaches the phone's top and bottom edges",
                  top < 0.01 and bottom < 0.01,
                  f"black: {top:.1%} of the top 5%, {bottom:.1%} of the bottom 5%")
            # 1.52 device pixels per design unit: the 2x pictures come after the title.
            got = page.wait_for("the 2x pictures", lambda: page.eval(
                "PerchPacks.ready.core2x && PerchPacks.ready.levels2x"), 60)
            check("the phone fetches the 2x pictures after the title and the levels",
                  got and page.eval("PerchPacks.scale") == 2,
                  f"core2x and levels2x in, scale {page.eval('PerchPacks.scale')}")
            kept2x = page.wait_for("the 2x pictures kept for offline visits", lambda: page.eval("""(async () => {
                const names = [];
                for (const key of await caches.keys())
                    if (key.startsWith('perch-'))
                        for (const r of await (await caches.open(key)).keys()) names.push(r.url);
                const both = names.filter((n) => /\/(core|levels)2x-[0-9a-f]+\.data$/.test(n));
                return both.length == 2 ? both : null; })()"""), 60)
            check("the phone's service worker keeps the 2x pictures it fetched",
                  bool(kept2x), " ".join(os.path.basename(n) for n in kept2x or []))
            shot("phone-title.png")
            # A tap just below the sound button, in the margin, and a touch
            # that begins in the margin and ends on the play button.
            left, ptop, width, height = page.picture_client_rect()
            sound = page.node("main_sound.png")
            play = page.node("main_Play.png")
            sx = left + sound["x"] / 768 * width
            below = ptop + height + (844 - ptop - height) / 2
            page.touch("touchStart", sx, below)
            page.touch("touchEnd", sx, below)
            px, py = page._client_point(play["x"], play["y"])
            page.touch("touchStart", px, below)
            page.touch("touchMove", px, (py + below) / 2)
            page.touch("touchMove", px, py)
            page.touch("touchEnd", px, py)
            page.pump(1.0)
            untouched = page.node("main_sound.png") is not None and page.node("main_Play.png")
            # Inside, the same finger reaches the button it is on.
            page.tap_scene_point(sound["x"], sound["y"])
            page.pump(0.5)
            toggled = page.node("main_mute.png") is not None
            page.tap_scene_point(sound["x"], sound["y"])
            page.pump(0.3)
            check("a touch outside the picture does nothing, one inside works",
                  bool(untouched) and toggled,
                  f"after the touches outside: title {'unchanged' if untouched else 'changed'};"
                  f" a tap on the sound button {'toggles' if toggled else 'does not toggle'} it")
            # The phone turned on its side: the margins at the picture's sides
            # go on with its sky (no black, no smear of what lies at its edge).
            page.send("Emulation.setDeviceMetricsOverride", width=844, height=390,
                      deviceScaleFactor=3, mobile=True)
            page.pump(1.5)
            left, ptop, width, height = page.picture_client_rect()
            near, far, inside = page.screen_pixels(f"""const s = w / window.innerWidth;
                const at = (x, y) => {{ const i = (Math.round(y * s) * w + Math.round(x * s)) * 4;
                                        return [d[i], d[i + 1], d[i + 2]]; }};
                const y = {ptop} + {height} * 0.08;
                return [at({left} - 3, y), at(4, y), at({left} + 3, y)];""")
            step = max(abs(a - b) for a, b in zip(near, inside))
            check("a landscape phone's margins continue the sky beside the picture",
                  step <= 24 and far[2] > far[0] + 60,
                  f"beside the picture {near}, inside {inside}, at the screen's edge {far}")

            # Paused (the focus elsewhere), the phone's density changes: the
            # canvas gets its new size and the paused picture at once.
            page.eval("window.dispatchEvent(new Event('blur'))")
            page.pump(0.3)
            page.send("Emulation.setDeviceMetricsOverride", width=390, height=844,
                      deviceScaleFactor=3, mobile=True)
            page.pump(0.5)
            page.send("Emulation.setDeviceMetricsOverride", width=390, height=844,
                      deviceScaleFactor=2, mobile=True)
            # (DevTools' override fires neither a resize nor the page's media
            # query: the page's refit is called as that query would call it)
            page.eval("Module.perchFit()")
            page.pump(0.5)
            size = page.eval("(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()")
            colours = page.canvas_colours()
            page.eval("window.dispatchEvent(new Event('focus'))")
            check("a density change while paused draws the picture again at once",
                  size == [780, 1688] and colours > 20, f"canvas {size[0]}x{size[1]}, {colours} colours on it")
        finally:
            page.send("Emulation.setTouchEmulationEnabled", enabled=False)
            page.send("Emulation.clearDeviceMetricsOverride")

        errors = [l for l in page.console if l.startswith("exception") or "Aborted" in l]
        check("no script errors", not errors, "; ".join(errors[:3]))

        # the files of the build, as its service worker lists them
        with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
            listed = json.loads(re.search(r"const FILES = (\[.*?\]);", f.read(), re.S).group(1))
        sizes = {name: os.path.getsize(os.path.join(site, name)) for name, *_ in listed}
        print(f"download: {sum(sizes.values())} bytes ("
              + ", ".join(f"{f} {s}" for f, s in sizes.items()) + ")")
        print(f"first frame: {first_frame_ms:.0f} ms after navigation "
              f"(page opened and drawn in {loaded:.1f} s here)")
    except Exception:
        print("console of the page, last lines:\n  " + "\n  ".join(page.console[-20:]))
        raise
    finally:
        page.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    phone_checks(args.chromium, site, check, args.shots)
    proofs(args.chromium, site, check)
    storage_lost(args.chromium, site, check)
    visits_without_locks(args.chromium, site, check, args.shots)
    storage_full(args.chromium, site, check, args.shots)
    start_up(args.chromium, site, check)
    two_builds(args.chromium, site, check)
    package_failures(args.chromium, site, check)
    fresh_taps(args.chromium, site, check)
    # A level made by touch in the editor, tried, proven, shared as a link,
    # won from the link in a fresh profile and from a file on the desktop.
    import editor_flow
    editor_shots = os.path.join(args.shots, "editor") if args.shots else tempfile.mkdtemp(prefix="perch-editor-")
    try:
        editor_flow.run(args.chromium, site, check, editor_shots, args.perch)
    finally:
        if not args.shots:
            shutil.rmtree(editor_shots, ignore_errors=True)
    slow_ms, slow_bytes = first_picture(args.chromium, site, slow=True)
    check("the title within 5 s on a slow 4G line", slow_ms <= 5000,
          f"{slow_ms / 1000:.1f} s, {slow_bytes} bytes")
    for cpu in (1, 4, 6):
        ms, wire = first_picture(args.chromium, site, cpu=cpu)
        print(f"first picture on the phone, CPU slowed {cpu}x: {ms:.0f} ms ({wire} bytes on the wire)")
    print(f"first picture on the phone, slow 4G: {slow_ms:.0f} ms ({slow_bytes} bytes on the wire)")
    replays(args.chromium, site, args.perch, check, recorded_scripts(), args.jobs)

    passed = sum(results)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())

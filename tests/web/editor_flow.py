#!/usr/bin/python3
"""A level made, tried, proven and shared in the page as a phone makes it,
then played from its link in a fresh profile and on the desktop from a file.

In headless Chromium as a 390 x 844 phone (device pixel ratio 3, touch), by
touch events alone: the level select's "Make", ten pieces dragged out of the
palette (resized and fixed from the menu a long press opens, one turned by a
second finger) and the chick dragged onto the pile; "Try it" plays it and its
levels button comes back to the editor as it was; "Prove it" runs the page's
prover (a Web Worker) to a proof; "Share" puts the link in the address bar.
A fresh profile opens the link and wins the level by watching its proof.
Then the same level and proof, written from the link as NAME.perch.json,
is won by its proof headless on the desktop (`perch --level-file FILE
--watch`).

    tests/web/editor_flow.py [--site build-web/site] [--shots DIR] [--perch build/perch]

Screenshots of each step go to --shots DIR. Exit status 0 when every step
passed.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import Page, serve  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# The editor's layout in design units (scenes/editor/editor_layer.cpp) and
# its palette's kinds in order (assets/editor/palette.json).
PALETTE_Y, PALETTE_X0, PALETTE_DX = 968, 42, 76
TOOLS_Y = 878
STEPS_Y, STEP_X = 52, {"levels": 96, "try": 288, "prove": 480, "share": 672}
PALETTE = json.load(open(os.path.join(ROOT, "assets", "editor", "palette.json")))["pieces"]
KINDS = list(dict.fromkeys(p["kind"] for p in PALETTE))
PIECE_IMAGES = {p["image"] for p in PALETTE}
# A piece comes out of the palette 60 design units below the finger.
BELOW = 60

# The pile: (kind, where its finger lets it go, then the tools of its menu).
# Each lands on the ground or on what is under it (the editor's snap): two
# big crates and a small triangle, a long plank over them, an ice block, a
# plank, two small crates and a plank for the chick; a small fixed stone
# crate aside, turned by a second finger.
PILE = [
    ("triangle", (384, 222 + 55 + BELOW), ["ed_smaller.png"]),
    ("crate", (264, 222 + 45 + BELOW), ["ed_bigger.png"]),
    ("crate", (504, 222 + 45 + BELOW), ["ed_bigger.png"]),
    ("plank", (384, 342 + 8 + BELOW), ["ed_bigger.png"]),
    ("ice", (384, 360 + 45 + BELOW), []),
    ("plank", (384, 450 + 8 + BELOW), []),
    ("crate", (330, 466 + 45 + BELOW), ["ed_smaller.png"]),
    ("crate", (438, 466 + 45 + BELOW), ["ed_smaller.png"]),
    ("plank", (384, 526 + 8 + BELOW), []),
    ("crate", (80, 222 + 45 + BELOW), ["ed_smaller.png", "ed_fixed.png"]),
]


class Editor:
    """The page's editor driven by a finger, in design units."""

    def __init__(self, page):
        self.page = page

    def scale(self):
        bg = next(n for n in self.page.scene() if n.get("image") in ("bg.png", "bg1.png", "bg2.png", "bg3.png", "bg4.png"))
        return bg["scale_x"], bg["scale_y"]

    def client(self, x, y):
        sx, sy = self.scale()
        return self.page._client_point(x * sx, y * sy)

    def touch(self, kind, points):
        self.page.send("Input.dispatchTouchEvent", type=kind,
                       touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in points])

    def drag(self, frm, to, steps=6, finger=1):
        (fx, fy), (tx, ty) = self.client(*frm), self.client(*to)
        self.touch("touchStart", [(finger, (fx, fy))])
        self.page.pump(0.05)
        for k in range(1, steps + 1):
            self.touch("touchMove", [(finger, (fx + (tx - fx) * k / steps, fy + (ty - fy) * k / steps))])
            self.page.pump(0.03)
        self.touch("touchEnd", [])
        self.page.pump(0.1)

    def tap(self, x, y):
        cx, cy = self.client(x, y)
        self.touch("touchStart", [(1, (cx, cy))])
        self.page.pump(0.05)
        self.touch("touchEnd", [])
        self.page.pump(0.15)

    def long_press(self, x, y):
        cx, cy = self.client(x, y)
        self.touch("touchStart", [(1, (cx, cy))])
        self.page.pump(0.9)
        self.touch("touchEnd", [])
        self.page.pump(0.15)

    def twist(self, centre, radius, degrees):
        """One finger holds the piece at `centre`, a second swings round it."""
        import math
        c = self.client(*centre)
        r = radius * (self.client(1, 0)[0] - self.client(0, 0)[0])
        self.touch("touchStart", [(1, c)])
        self.page.pump(0.05)
        steps = 6
        second = lambda a: (c[0] + r * math.cos(a), c[1] - r * math.sin(a))  # noqa: E731
        self.touch("touchStart", [(1, c), (2, second(0))])
        self.page.pump(0.05)
        for k in range(1, steps + 1):
            self.touch("touchMove", [(1, c), (2, second(math.radians(degrees) * k / steps))])
            self.page.pump(0.03)
        self.touch("touchEnd", [(1, c)])
        self.page.pump(0.05)
        self.touch("touchEnd", [])
        self.page.pump(0.1)

    def menu_tool(self, image):
        """Where a tool of the open piece menu is (design units): the one of
        its image off the tool row."""
        sx, sy = self.scale()
        for n in self.page.scene():
            if n.get("image") == image and abs(n["y"] / sy - TOOLS_Y) > 5 and n.get("visible", True):
                return n["x"] / sx, n["y"] / sy
        return None

    def pieces(self):
        """The level's pieces as drawn: (image, x, y) in design units."""
        sx, sy = self.scale()
        return [(n["image"], round(n["x"] / sx, 1), round(n["y"] / sy, 1)) for n in self.page.scene()
                if n.get("image") in PIECE_IMAGES and n["depth"] == 3]


def link_file(link, path):
    """The shared file of a link: what the desktop's Share writes."""
    fragment = link.split("#", 1)[1]
    assert fragment.startswith("play=")
    packed = base64.urlsafe_b64decode(fragment[5:] + "=" * (-len(fragment[5:]) % 4))
    doc = json.loads(zlib.decompress(packed))
    with open(path, "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")
    return doc


def make_try_prove_share(page, origin, check, shot, prove_seconds):
    """The level made by touch in the editor, tried, proven and shared: its
    link (or None) and the pictures of its pieces."""
    ed = Editor(page)
    pieces = []

    link = None
    try:
        # The title, the level select, its "Make".
        page.open(origin + "/index.html")
        page.first_frame(60)
        play = page.wait_for("the title", lambda: page.node("main_Play.png"), 30)
        page.pump(1.0)
        page.tap_scene_point(play["x"], play["y"])
        make = page.wait_for("the level select", lambda: page.node("makebtn.png"), 30)
        page.pump(1.2)
        shot(page, "1-level-select.png")
        page.tap_scene_point(make["x"], make["y"])
        page.wait_for("the editor", lambda: page.node("ed_try.png"), 60)
        page.pump(1.2)
        shot(page, "2-editor.png")

        # Ten pieces by touch, each out of the palette, sized and fixed by the
        # menu of a long press where it lands.
        for kind, finger, tools in PILE:
            k = KINDS.index(kind)
            before = len(ed.pieces())
            ed.drag((PALETTE_X0 + PALETTE_DX * k, PALETTE_Y), finger)
            placed = ed.pieces()
            if len(placed) != before + 1:
                check(f"a {kind} dragged out of the palette", False, f"{len(placed)} pieces")
                break
            at = (placed[-1][1], placed[-1][2])
            for tool in tools:
                ed.long_press(*at)
                where = ed.menu_tool(tool)
                if not where:
                    check(f"a long press on the {kind} opens its tools", False)
                    break
                ed.tap(*where)
                at = (ed.pieces()[-1][1], ed.pieces()[-1][2])
        shot(page, "3-pieces.png")
        stone = ed.pieces()[-1]
        ed.twist((stone[1], stone[2]), 70, 30)
        turned = next((n for n in page.scene() if n.get("image") == stone[0]), {})
        check("a second finger turns the fixed crate", abs(turned.get("rotation", 0) + 30) < 3,
              f"rotation {turned.get('rotation')}")
        # the chick onto the top plank: its toes at 542
        chick = page.node("nrml_chick.png")
        sx, sy = ed.scale()
        cx, cy = chick["x"] / sx, chick["y"] / sy
        ed.drag((cx, cy + 20), (384, 542 + 22 + 20))
        chick = page.node("nrml_chick.png")
        pieces = ed.pieces()
        check("ten pieces and the chick, placed by touch alone", len(pieces) == 10 and abs(chick["y"] / sy - 564) < 1,
              f"{len(pieces)} pieces: {pieces}; chick at {chick['x'] / sx:.1f}, {chick['y'] / sy:.1f}")
        shot(page, "4-level-made.png")

        # Try it, and back.
        ed.tap(STEP_X["try"], STEPS_Y)
        levels = page.wait_for("the try", lambda: page.node("lvlscreen_btn.png"), 30)
        page.pump(2.5)
        shot(page, "5-try-it.png")
        tried = [n["image"] for n in page.scene() if n.get("image") in PIECE_IMAGES]
        check("Try it plays the level as made", sorted(tried) == sorted(p[0] for p in pieces), str(tried))
        page.tap_scene_point(levels["x"], levels["y"])
        page.wait_for("the editor again", lambda: page.node("ed_try.png"), 30)
        page.pump(1.2)
        check("its levels button comes back to the editor as it was", ed.pieces() == pieces, str(ed.pieces()))
        shot(page, "6-back-in-the-editor.png")

        # Prove it: the page's prover, in a Web Worker.
        start = time.time()
        ed.tap(STEP_X["prove"], STEPS_Y)
        page.pump(0.5)
        shot(page, "7-proving.png")
        verdicts = ("proof_proven.png", "proof_stands_not.png", "proof_no_win.png", "proof_stopped.png", "proof_bad.png")
        verdict = page.wait_for("the proof", lambda: next((v for v in verdicts if page.node(v)), None),
                                prove_seconds)
        seconds = time.time() - start
        page.pump(0.3)
        shot(page, "8-proven.png")
        check("Prove it proves the level in the page", verdict == "proof_proven.png",
              f"{verdict} after {seconds:.1f} s")

        # Share it: the link in the address bar.
        ed.tap(STEP_X["share"], STEPS_Y)
        link = page.wait_for("the link", lambda: page.eval("Module.perchLink || null"), 10)
        page.pump(0.3)
        shot(page, "9-shared.png")
        check("Share puts the level's link in the address bar",
              "#play=" in link and page.eval("location.hash").startswith("#play="),
              f"{len(link)} characters")
    finally:
        page.close()
    return link, sorted(p[0] for p in pieces)


def play_the_link(other, origin, link, images, check, shot):
    """A fresh profile opens the link and wins by watching the proof."""
    try:
        path = link.split("//", 1)[1].split("/", 1)[1]
        other.open(f"{origin}/{path}")
        other.first_frame(60)
        watch = other.wait_for("the shared level", lambda: other.node("watch_btn.png"), 60)
        other.pump(2.0)
        shot(other, "10-link-opened.png")
        made = sorted(n["image"] for n in other.scene() if n.get("image") in PIECE_IMAGES)
        check("the link opens the level in a fresh profile", made == images, str(made))
        other.tap_scene_point(watch["x"], watch["y"])
        other.wait_for("the proof's win", lambda: (other.node("lo_text.png") or {}).get("x", 9999) < 768, 90)
        other.pump(2.5)
        shot(other, "11-link-won-by-its-proof.png")
        check("its proof wins it", True)
    finally:
        other.close()


def on_the_desktop(link, check, shots, perch):
    """The same level and proof as a file, won by its proof headless."""
    file = os.path.join(shots, "made-in-the-page.perch.json")
    link_file(link, file)
    run = subprocess.run([perch, "--headless", "--level-file", file, "--watch", "--frames", "4000",
                          "--screenshot", os.path.join(shots, "12-desktop-won.png")],
                         capture_output=True, text=True, timeout=300)
    check("the desktop wins the same level by its proof: perch --level-file FILE --watch",
          run.returncode == 0 and run.stdout.startswith("won "), (run.stdout + run.stderr).strip())


def run(chromium, site, check, shots, perch, prove_seconds=600):
    """The whole flow, each step reported through check(name, ok, detail);
    screenshots of each step into `shots`."""
    os.makedirs(shots, exist_ok=True)
    server = serve(site)
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    profiles = []

    def browser():
        profile = tempfile.mkdtemp(prefix="perch-chromium-")
        profiles.append(profile)
        page = Page(chromium, profile)
        page.phone()
        return page

    def shot(p, name):
        p.screenshot(os.path.join(shots, name))

    try:
        link, images = make_try_prove_share(browser(), origin, check, shot, prove_seconds)
        if link:
            play_the_link(browser(), origin, link, images, check, shot)
            on_the_desktop(link, check, shots, perch)
    finally:
        server.shutdown()
        server.server_close()
        for p in profiles:
            shutil.rmtree(p, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    ap.add_argument("--shots", default=os.path.join(tempfile.gettempdir(), "perch-editor-shots"))
    ap.add_argument("--perch", default=os.path.join(ROOT, "build", "perch"))
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--prove-seconds", type=float, default=600)
    args = ap.parse_args()
    site = os.path.abspath(args.site)
    if not os.path.exists(os.path.join(site, "index.html")):
        print(f"editor flow: no {site}/index.html (run scripts/web)")
        return 1
    results = []

    def check(name, ok, detail=""):
        results.append(ok)
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}", flush=True)

    run(args.chromium, site, check, args.shots, args.perch, args.prove_seconds)
    print(f"editor flow: {sum(results)} passed, {len(results) - sum(results)} failed; shots in {args.shots}")
    return 0 if results and all(results) else 1


if __name__ == "__main__":
    sys.exit(main())

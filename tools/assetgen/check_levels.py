#!/usr/bin/python3
"""Checks the starting piles of levels 1-10 against the asset sizes.

Builds every body the way the game does (box = image size, circle r = w/2 or
w/2 - 1, polygons from the body-shape files with the loader's math), then
reports per level: pairs of bodies that overlap by more than 1 point, and for
every body how far it would drop before resting on something (a gap). The
ground body is the ground strip's box (w - 20, h) 15 points below its centre.

    check_levels.py [--assets DIR] [--level N] [--quiet]
Exit status 1 when any overlap above 1 point is found.
"""
import argparse
import json
import math
import os
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))

# (image, x, y, body) with body "box", "circle", "circle-1" or ("poly", name)
LEVELS = {
    1: {"shape": None, "chick": (380, 607), "pieces": [
        ("wood1_1.png", 380, 295, "box"), ("wood1_2.png", 380, 361, "box"),
        ("wood1_3.png", 380, 460, "box")]},
    2: {"shape": None, "chick": (377, 707), "pieces": [
        ("box2_1.png", 260, 318, "box"), ("box2_1.png", 510, 318, "box"),
        ("box2_1.png", 445, 443, "box"), ("box2_1.png", 323, 443, "box"),
        ("cube2_1.png", 385, 318, "box"), ("cube2_1.png", 380, 567, "box")]},
    3: {"shape": "scene3.json", "chick": (385, 752), "pieces": [
        ("cross3_1.png", 384, 342, ("poly", "cross3_1")), ("longbox3_1.png", 384, 456, "box"),
        ("cube3_1.png", 384, 535, "box"), ("tshape3_1.png", 384, 650, ("poly", "tshape3_1"))]},
    4: {"shape": "scene4.json", "chick": (397, 701), "pieces": [
        ("t_shape4.png", 390, 601, ("poly", "t_shape4")), ("box4.png", 388, 482, "box"),
        ("ston4.png", 323, 386, "box"), ("ston4.png", 460, 387, "box"),
        ("plus4.png", 280, 340, ("poly", "plus4")), ("plus4.png", 505, 340, ("poly", "plus4")),
        ("triangle4.png", 392, 310, ("poly", "triangle4"))]},
    5: {"shape": "scene5.json", "chick": (376, 601), "pieces": [
        ("box5.png", 350, 286, "box"), ("box5.png", 415, 286, "box"), ("box5.png", 376, 535, "box"),
        ("ston5.png", 302, 389, "box"), ("ston5.png", 460, 388, "box"),
        ("ston5.png", 331, 464, "box"), ("ston5.png", 425, 463, "box"),
        ("plus5.png", 248, 337, ("poly", "plus5")), ("plus5.png", 514, 337, ("poly", "plus5")),
        ("bomb_box5.png", 380, 356, "box")]},
    6: {"shape": None, "chick": (384, 900), "pieces": [
        ("box6.png", 379, 465, "box"), ("box6.png", 382, 620, "box"),
        ("ice_ball6.png", 455, 542, "circle"), ("ice_square6.png", 281, 349, "box"),
        ("ice_square6.png", 478, 349, "box"), ("round_ston6.png", 312, 542, "circle-1"),
        ("wood6.png", 377, 753, "box")]},
    7: {"shape": "scene7.json", "chick": (392, 760), "pieces": [
        ("triangle_ston7.png", 277, 313, ("poly", "triangle_ston7")),
        ("triangle_ston7.png", 497, 313, ("poly", "triangle_ston7")),
        ("bomb_box7.png", 386, 335, "box"), ("long_box7.png", 390, 393, "box"),
        ("long_box7.png", 392, 701, "box"), ("standing_long_box7.png", 310, 547, "box"),
        ("standing_long_box7.png", 475, 547, "box"), ("ice_cube7.png", 393, 474, "box"),
        ("ice_cube7.png", 393, 584, "box")]},
    8: {"shape": "scene8.json", "chick": (595, 604), "pieces": [
        ("swood8.png", x, y, ("poly", "swood8")) for (x, y) in
        ((269, 310), (404, 310), (539, 310), (328, 416), (465, 416), (601, 416), (434, 520), (569, 520))]},
    9: {"shape": "scene9.json", "chick": (384, 687), "pieces": [
        ("cross9.png", 332, 316, ("poly", "cross9")), ("cross9.png", 450, 313, ("poly", "cross9")),
        ("cross9.png", 394, 410, ("poly", "cross9")), ("round_ston9.png", 394, 490, "circle"),
        ("ice_square9.png", 240, 347, "box"), ("ice_square9.png", 538, 347, "box"),
        ("box9.png", 238, 496, "box"), ("box9.png", 536, 496, "box"),
        ("ice_triangle9.png", 385, 602, ("poly", "ice_triangle9"))]},
    10: {"shape": "scene10.json", "chick": (402, 562), "pieces": [
        ("cross10.png", x, y, ("poly", "cross10")) for (x, y) in
        ((244, 298), (329, 298), (453, 298), (532, 298), (216, 356), (289, 368), (360, 354),
         (423, 378), (496, 370), (602, 408), (521, 429), (407, 510), (317, 426), (379, 452),
         (449, 438), (567, 353))]},
}

GROUND = ("bgground.png", 384, 136)


def read_manifest(assets):
    sizes = {}
    with open(os.path.join(assets, "manifest.tsv"), encoding="utf-8") as f:
        f.readline()
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) == 5:
                sizes[cols[0]] = (int(cols[2]), int(cols[3]))
    return sizes


def load_bodies(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    return {b["name"]: b for b in doc.get("rigidBodies", [])}


def polygons_from_file(body, w, h):
    """The loader's math on a 768x1024 screen: file order reversed, both axes
    in units of the width, shifted so the anchor (centre) is the origin."""
    ox, oy = -0.5 * w, -0.5 * h
    out = []
    for poly in body["polygons"]:
        pts = [(ox + w * p["x"], oy + w * p["y"]) for p in reversed(poly)]
        out.append(pts)
    return out


def circle(r, n=48):
    return [(r * math.cos(2 * math.pi * i / n), r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def area(pts):
    return sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
               for i in range(len(pts))) / 2


def axes(pts):
    out = []
    for i in range(len(pts)):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % len(pts)]
        nx, ny = y2 - y1, x1 - x2
        ln = math.hypot(nx, ny)
        if ln > 1e-9:
            out.append((nx / ln, ny / ln))
    return out


def proj(pts, ax):
    v = [p[0] * ax[0] + p[1] * ax[1] for p in pts]
    return min(v), max(v)


def penetration(a, b):
    """> 0: overlap depth along the best axis; <= 0: separated (a lower bound of the gap)."""
    best = float("inf")
    for ax in axes(a) + axes(b):
        amin, amax = proj(a, ax)
        bmin, bmax = proj(b, ax)
        best = min(best, min(amax - bmin, bmax - amin))
    return best


def _span_at(pts, px):
    """(lowest, highest) boundary y of a convex polygon at x = px, or None."""
    ys = []
    n = len(pts)
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        if (x1 - px) * (x2 - px) > 0:
            continue
        if x1 == x2:
            ys += [y1, y2]
        else:
            t = (px - x1) / (x2 - x1)
            ys.append(y1 + t * (y2 - y1))
    return (min(ys), max(ys)) if ys else None


def drop_distance(a, b):
    """How far convex polygon a can move straight down before it touches b
    (inf when b is not below it)."""
    best = float("inf")
    for (px, py) in a:  # a's corners falling onto b's upper side
        s = _span_at(b, px)
        if s and py - s[1] >= -1.5 and py >= s[0]:
            best = min(best, max(py - s[1], 0.0))
    for (px, py) in b:  # b's corners met by a's lower side
        s = _span_at(a, px)
        if s and s[0] - py >= -1.5:
            best = min(best, max(s[0] - py, 0.0))
    return best


def build_level(n, sizes, assets):
    lv = LEVELS[n]
    bodies = {}
    if lv["shape"]:
        bodies = load_bodies(os.path.join(assets, lv["shape"]))
    chick_bodies = load_bodies(os.path.join(assets, "chickenscene.json"))
    items = []  # (label, [polygons in world coords])
    gw, gh = sizes[GROUND[0]]
    gx, gy = GROUND[1], GROUND[2] - 15
    items.append(("ground", [[(gx - (gw - 20) / 2, gy - gh / 2), (gx + (gw - 20) / 2, gy - gh / 2),
                              (gx + (gw - 20) / 2, gy + gh / 2), (gx - (gw - 20) / 2, gy + gh / 2)]]))
    cw, ch = sizes["nrml_chick.png"]
    cx, cy = lv["chick"]
    polys = polygons_from_file(chick_bodies["angry"], cw, ch)
    items.append(("chick", [[(cx + x, cy + y) for (x, y) in p] for p in polys]))
    problems = []
    for i, (img, x, y, kind) in enumerate(lv["pieces"], 1):
        w, h = sizes[img]
        if kind == "box":
            polys = [[(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]]
        elif kind == "circle":
            polys = [circle(w / 2)]
        elif kind == "circle-1":
            polys = [circle(w / 2 - 1)]
        else:
            body = bodies.get(kind[1])
            if body is None:
                problems.append(f"no body {kind[1]!r} in {lv['shape']}")
                continue
            polys = polygons_from_file(body, w, h)
            for p in polys:
                if area(p) <= 0:
                    problems.append(f"{kind[1]}: a polygon is not counter-clockwise after the loader's reversal")
        items.append((f"#{i} {img}", [[(x + px, y + py) for (px, py) in p] for p in polys]))
    return items, problems


def check(n, sizes, assets, quiet=False):
    items, problems = build_level(n, sizes, assets)
    worst = 0.0
    lines = []
    for i in range(len(items)):
        for j in range(i + 1, len(items)):
            depth = max(penetration(a, b) for a in items[i][1] for b in items[j][1])
            if depth > 1.0:
                lines.append(f"  OVERLAP {depth:5.1f}  {items[i][0]}  x  {items[j][0]}")
            worst = max(worst, depth)
    gaps = []
    for i in range(1, len(items)):
        d = min((drop_distance(a, b) for j in range(len(items)) if j != i
                 for a in items[i][1] for b in items[j][1]), default=float("inf"))
        gaps.append((items[i][0], d))
    status = "ok" if worst <= 1.0 and not problems else "FAIL"
    print(f"level {n}: {status}  (largest overlap {max(worst, 0):.1f})")
    for p in problems:
        print("  " + p)
    for line in lines:
        print(line)
    if not quiet:
        for label, d in gaps:
            tag = "gap" if d > 3 else "rests"
            print(f"  {tag:5s} {d:6.1f}  {label}")
    return status == "ok"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--assets", default=DEFAULT_ASSETS)
    ap.add_argument("--level", type=int)
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    sizes = read_manifest(args.assets)
    ok = True
    for n in ([args.level] if args.level else sorted(LEVELS)):
        ok = check(n, sizes, args.assets, args.quiet) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Checks the starting piles of the levels as the game really builds them.

For each level it runs the game headless for one frame and reads the scene
dump (`perch --headless --level N --frames 1 --dump-scene FILE`), so every
body is exactly the one the physics gets: sizes from the images, shapes from
the shape files, rotation and position offsets, static ledges, the chick's
body and the ground's box. Then it reports, per level:
  - every pair of bodies that overlap by more than 1 point (the ground and
    the chick included); any such overlap makes the exit status 1;
  - for every body that can fall, how far it drops before it rests on
    something (the gap under it), and the largest such drop of the level.
Levels without a table yet (an empty pile) are skipped.

    check_levels.py [--level N | --levels A-B] [--perch BINARY] [--assets DIR]
                    [--keep DIR] [--quiet]
--assets checks art being tried out in DIR (the game looks there first);
--keep leaves the scene dumps in DIR.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SLACK = 1.0  # overlaps up to this are contact, not a fault
CIRCLE_SIDES = 48


def default_perch():
    build = os.environ.get("PERCH_BUILD_DIR", os.path.join(ROOT, "build"))
    return os.path.join(build, "perch")


def dump_level(perch, n, out, assets):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    if assets:
        env["PERCH_ASSETS_DIR"] = os.path.abspath(assets)
    with tempfile.TemporaryDirectory() as data:
        run = subprocess.run([perch, "--headless", "--level", str(n), "--frames", "1",
                              "--data-dir", data, "--dump-scene", out],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        raise SystemExit(f"check_levels: {perch} failed on level {n}: {run.stderr.strip()}")
    with open(out, encoding="utf-8") as f:
        return json.load(f)["nodes"]


def shape_polygons(body):
    polys = []
    for s in body["shapes"]:
        if "points" in s:
            polys.append([tuple(p) for p in s["points"]])
        else:
            (cx, cy), r = s["center"], s["radius"]
            polys.append([(cx + r * math.cos(2 * math.pi * i / CIRCLE_SIDES),
                           cy + r * math.sin(2 * math.pi * i / CIRCLE_SIDES))
                          for i in range(CIRCLE_SIDES)])
    return polys


class Item:
    def __init__(self, label, node):
        self.label = label
        self.node = node
        self.dynamic = node["body"]["dynamic"]
        self.polys = shape_polygons(node["body"])


def items_of(nodes):
    """The ground, the chick and the pieces (numbered in creation order)."""
    items = []
    number = 0
    for node in nodes:
        if not node.get("body") or not node["body"]["shapes"]:
            continue
        image = node.get("image") or "?"
        if image == "bgground.png":
            label = "ground"
        elif image.endswith("_chick.png"):
            label = "chick"
        else:
            number += 1
            label = f"#{number} {image}"
        items.append(Item(label, node))
    return items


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
    """> 0: overlap depth of two convex polygons along the best axis."""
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


def check(n, nodes, quiet):
    items = items_of(nodes)
    pieces = [it for it in items if it.label.startswith("#")]
    if not pieces:
        print(f"level {n}: no table yet (empty pile), skipped")
        return True, None
    overlaps = []
    for i in range(len(items)):
        for j in range(i + 1, len(items)):
            if not items[i].dynamic and not items[j].dynamic:
                continue  # two fixed bodies never push each other
            depth = max(penetration(a, b) for a in items[i].polys for b in items[j].polys)
            if depth > SLACK:
                overlaps.append((depth, items[i].label, items[j].label))
    drops = []
    for it in items:
        if not it.dynamic:
            continue
        d = min((drop_distance(a, b) for other in items if other is not it
                 for a in it.polys for b in other.polys), default=float("inf"))
        drops.append((d, it.label))
    worst = max(drops) if drops else (0.0, "")
    ok = not overlaps
    ground = next((it for it in items if it.label == "ground"), None)
    chick = next((it for it in items if it.label == "chick"), None)
    head = f"level {n}: {'ok' if ok else 'FAIL'}"
    head += f"  largest start drop {worst[0]:.1f} ({worst[1]})"
    if ground:
        head += f"  ground top {max(y for p in ground.polys for _, y in p):.1f}"
    if chick:
        bottom = min(y for p in chick.polys for _, y in p)
        head += f"  chick body {chick.node['y'] - bottom:.1f} below its centre"
    print(head)
    for depth, a, b in sorted(overlaps, reverse=True):
        print(f"  OVERLAP {depth:5.1f}  {a}  x  {b}")
    if not quiet:
        for d, label in drops:
            tag = "falls" if math.isinf(d) else ("gap" if d > 3 else "rests")
            print(f"  {tag:5s} {d:6.1f}  {label}")
    return ok, worst


def parse_levels(args):
    if args.level:
        return [args.level]
    if args.levels:
        lo, _, hi = args.levels.partition("-")
        return list(range(int(lo), int(hi or lo) + 1))
    return list(range(1, 51))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--level", type=int)
    ap.add_argument("--levels", help="A-B")
    ap.add_argument("--perch", default=default_perch())
    ap.add_argument("--assets")
    ap.add_argument("--keep")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    if not os.access(args.perch, os.X_OK):
        raise SystemExit(f"check_levels: no game binary at {args.perch} (build it, or give --perch)")
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        out_dir = args.keep or tmp
        os.makedirs(out_dir, exist_ok=True)
        for n in parse_levels(args):
            nodes = dump_level(args.perch, n, os.path.join(out_dir, f"level{n}.json"), args.assets)
            ok = check(n, nodes, args.quiet)[0] and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()

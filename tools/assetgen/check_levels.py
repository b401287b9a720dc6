#!/usr/bin/python3
"""Checks the piles of the levels as the game really builds them.

For each level it runs the game headless, untouched, and reads two scene
dumps (`perch --headless --level N --frames F --dump-scene FILE`): frame 1,
where every body is exactly the one the physics gets at its table position
(sizes from the images, shapes from the shape files, rotation and position
offsets, static ledges, the chick's body and the ground's box), and once a second
for five seconds after it. Which pieces a tap can take comes from
`levelbot --pieces`. Per level it reports, and fails (exit status 1) beyond
each limit:

  overlap   bodies that overlap by more than 1 point at the start (the
            ground and the chick included);
  undrawn   the farthest a touchable piece's body reaches where its picture
            is not drawn: from points just inside its outline to the nearest
            opaque pixel of the picture as the sprite shows it (a tap takes
            what lies on the body's outline, so the outline must be what is
            drawn); limit 3 px;
  overshoot the largest distance a piece's body reaches outside its sprite's
            box; limit 3 points;
  apart     the largest movement of a piece or the chick, in the first 5 s,
            away from the pile's common drop (the median displacement of the
            level's dynamic pieces); limit 40 points;
  low drop  the start drop of the lowest row: the largest gap under a body
            that rests on the ground or a fixed ledge; limit 10 points;
  drop      the largest gap under any body (reported only);
  buttons   touchable pieces whose box overlaps a top button's box at the
            start (the buttons take the tap first); none allowed;
  thin      the smallest drawn thickness of any piece: its picture's opaque
            extent across its thin side, in design units (an image pixel is
            one); limit 14, the thinnest plank, so that none is a hairline on
            a phone, where a design unit is half a CSS pixel.

A level whose table leaves no pile within a limit has an entry in ALLOWED
below: the figure it reaches and why; it fails only beyond that (for thin,
only below it).

(What the recorded taps land on is counted by `levelbot --count-taps`.)

    check_levels.py [--level N | --levels A-B] [--perch BINARY] [--levelbot BINARY]
                    [--assets DIR] [--keep DIR] [--jobs J] [--verbose]
--assets checks art being tried out in DIR (the game looks there first);
--keep leaves the scene dumps in DIR.
"""
import argparse
import concurrent.futures
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

from perchgen import tables  # noqa: E402

ROOT = tables.ROOT
SLACK = 1.0  # overlaps up to this are contact, not a fault
CIRCLE_SIDES = 48
OPAQUE = 128  # alpha from which a pixel counts as part of the picture

UNDRAWN_LIMIT = 3.0  # picture pixels
OVERSHOOT_LIMIT = 3.0  # points
APART_LIMIT = 40.0  # points
LOW_DROP_LIMIT = 10.0  # points
THIN_LIMIT = 14.0  # design units (image pixels)
# Where a level's table leaves no pile that meets a limit, the figure it can
# reach, and why; the level fails only beyond that. {level: {figure: (limit, why)}}
_LOW = ('no sizes found that lower it without the lowest row running into the row on it (the '
        "table's rows are closer than the pieces' heights; fit_sizes.py)")
_PLANK = ('the plank on the lowest row is 14, the thinnest a piece may be drawn, and the rows are '
          'closer than that plank and the row under it: only a thinner plank lets that row start '
          'on the ground')
ALLOWED = {
    1: {
        "low": (13.5, _PLANK),
    },
    2: {
        "low": (14.0, _LOW),
    },
    3: {
        "low": (12.5, _PLANK),
    },
    6: {
        "low": (30.5,
            "the long crates keep their 40 (a thinner crate is a plank): the lower one is 116 above "
            "the ice blocks' centres, 127 above the ground, so the blocks start 30 above it"),
    },
    7: {
        "low": (17.5, _PLANK),
    },
    9: {
        "low": (21.5, _LOW),
    },
    10: {
        "low": (39.0, _LOW),
    },
    12: {
        "apart": (43.5,
            'the ice plate and the chick start 47 above the upper triangles (fit_sizes.py, steps '
            'of 16 to 1 pixels)'),
        "low": (45.0, _LOW),
    },
    13: {
        "low": (38.5, _LOW),
    },
    14: {
        "low": (27.5, _LOW),
    },
    16: {
        "low": (32.0, _LOW),
    },
    17: {
        "low": (45.5,
            "the crate keeps its 96 (26 at most would fit, a plank): it is 125 above the stone's "
            'centre, 123 above the ground, so the stone starts 45 above it and the column comes '
            'down together'),
    },
    18: {
        "low": (18.5,
            'the stone and crate keep their sizes: smaller ones change how far the bomb rolls the '
            'stone (Level18Bomb)'),
    },
    22: {
        "low": (22.5, _LOW),
    },
    24: {
        "low": (32.5, _LOW),
    },
    25: {
        "overshoot": (6.0,
            'one picture serves three ledges turned 0, -7 and -1 degrees: the turned body stays '
            'within 3 points only below 190 wide, and no ledge of 150 to 189 was won (72 variants'
            ' of ledge, boxes and stone searched with levelbot)'),
        "low": (33.0, _LOW),
    },
    26: {
        "low": (32.5, _LOW),
    },
    27: {
        "low": (38.0, _LOW),
    },
    28: {
        "low": (43.5, _LOW),
    },
    29: {
        "low": (40.5, _LOW),
    },
    30: {
        "apart": (42.5,
            "fit_sizes.py's best, steps of 8 to 2 pixels (a middle-row crate; the pictures it had "
            'gave 44, the chick)'),
    },
    31: {
        "low": (14.5, _PLANK),
    },
    32: {
        "low": (39.0, _LOW),
    },
    33: {
        "low": (30.0, _LOW),
    },
    34: {
        "low": (30.0, _LOW),
    },
    35: {
        "low": (32.5, _LOW),
    },
    36: {
        "low": (36.0, _LOW),
    },
    37: {
        "low": (27.0, _LOW),
    },
    39: {
        "low": (31.5, _LOW),
    },
    41: {
        "low": (15.5, _PLANK),
    },
    43: {
        "low": (36.5, _LOW),
    },
    44: {
        "low": (33.5, _LOW),
    },
    45: {
        "buttons": (1,
            'its crosses reach 13 points into the refresh button\'s box: shorter ones tip over off '
            'their posts (100 tall tried), and narrower ones tip inwards beside the stone'),
    },
    48: {
        "low": (34.5, _LOW),
    },
    49: {
        "buttons": (1,
            "the shaped block's picture must reach from the blocks under the plus (543) to the "
            'top T (718) about its centre at 670, so it reaches 797, under the refresh button'),
    },
    50: {
        "low": (16.5, _LOW),
    },
}
LATER_FRAMES = (61, 121, 181, 241, 301)  # each second of the first five
BUTTONS = ("lvlscreen_btn.png", "refresh_btn.png")


def build_dir():
    return tables.build_dir()


def run_game(perch, n, frames, out, assets):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    if assets:
        env["PERCH_ASSETS_DIR"] = os.path.abspath(assets)
    cmd = [perch, "--headless", "--level", str(n), "--frames", str(frames), "--dump-scene", out]
    with tempfile.TemporaryDirectory() as data:
        run = subprocess.run(cmd + ["--data-dir", data], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        raise SystemExit(f"check_levels: {perch} failed on level {n}: {run.stderr.strip()}")
    with open(out, encoding="utf-8") as f:
        return json.load(f)["nodes"]


def table_pieces(levelbot, levels):
    """{level: [(image, tap), ...]} in creation order."""
    try:
        return tables.pieces(levels, levelbot)
    except SystemExit as e:
        raise SystemExit(f"check_levels: {e}")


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
    def __init__(self, label, node, index=None, tap=0):
        self.label = label
        self.node = node
        self.index = index  # table row, 1-based; None for the ground and the chick
        self.tap = tap
        body = node.get("body")
        self.dynamic = bool(body and body["dynamic"])
        self.polys = shape_polygons(body) if body else []


def piece_nodes(nodes, table):
    """The dump's node of each table row: the pieces are the sprites that
    carry the table's images, in creation order."""
    found = []
    k = 0
    for node in nodes:
        if k < len(table) and node.get("image") == table[k][0]:
            found.append(node)
            k += 1
    if k != len(table):
        raise SystemExit(f"check_levels: only {k} of the {len(table)} pieces found in the dump")
    return found


def items_of(nodes, table):
    """The ground, the chick and the pieces (numbered as in the table)."""
    items = []
    for node in nodes:
        image = node.get("image") or ""
        if node.get("body") and node["body"]["shapes"]:
            if image == "bgground.png":
                items.append(Item("ground", node))
            elif image.endswith("_chick.png"):
                items.append(Item("chick", node))
    for i, (node, (image, tap)) in enumerate(zip(piece_nodes(nodes, table), table), 1):
        items.append(Item(f"#{i} {image}", node, i, tap))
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


def box_of_polys(polys):
    xs = [x for p in polys for x, _ in p]
    ys = [y for p in polys for _, y in p]
    return min(xs), min(ys), max(xs), max(ys)


def box_of_node(node):
    x, y, w, h = node["bbox"]
    return x, y, x + w, y + h


_ALPHAS = {}
_OPAQUE_BOXES = {}


def picture_alpha(image, dirs):
    """(w, h, alpha rows from the top) of the picture."""
    key = (image, tuple(dirs))
    if key not in _ALPHAS:
        import cairo  # only the picture checks read pixels
        path = next((os.path.join(d, image) for d in dirs if os.path.exists(os.path.join(d, image))), None)
        if path is None:
            raise SystemExit(f"check_levels: no picture {image}")
        s = cairo.ImageSurface.create_from_png(path)
        w, h, stride = s.get_width(), s.get_height(), s.get_stride()
        data = bytes(s.get_data())
        alpha = 3 if sys.byteorder == "little" else 0
        _ALPHAS[key] = (w, h, [data[y * stride + alpha: y * stride + 4 * w: 4] for y in range(h)])
    return _ALPHAS[key]


def opaque_box(image, dirs):
    """(w, h, left, top, right, bottom) of the picture: its image size, and
    the first and last columns and rows (counted from the top) that hold an
    opaque pixel, or None for those four when nothing is opaque."""
    key = (image, tuple(dirs))
    if key in _OPAQUE_BOXES:
        return _OPAQUE_BOXES[key]
    w, h, alphas = picture_alpha(image, dirs)
    rows, left, right = [], w, -1
    for yy, row in enumerate(alphas):
        if max(row) < OPAQUE:
            continue
        opaque = [xx for xx, a in enumerate(row) if a >= OPAQUE]
        rows.append(yy)
        left, right = min(left, opaque[0]), max(right, opaque[-1])
    box = (w, h, left, rows[0], right, rows[-1]) if rows else (w, h, None, None, None, None)
    _OPAQUE_BOXES[key] = box
    return box


def forget_picture(image):
    """Drops what was read of the picture (it is being drawn anew)."""
    for cache in (_ALPHAS, _OPAQUE_BOXES):
        for key in [k for k in cache if k[0] == image]:
            del cache[key]


UNDRAWN_SEARCH = 12  # pixels: farther than this counts as this far


def body_undrawn(item, dirs):
    """How far, in picture pixels, the piece's body reaches beyond what its
    picture draws: points 1.5 points inside each outline (its corners, and
    along its edges every 6 points), each taken into the picture as the
    sprite shows it, and the distance from each to the nearest opaque pixel."""
    node = item.node
    w, h, rows = picture_alpha(node["image"], dirs)
    th = math.radians(node.get("rotation") or 0.0)  # clockwise
    c, sn = math.cos(th), math.sin(th)
    sx, sy = node.get("scale_x") or 1.0, node.get("scale_y") or 1.0
    worst = 0.0
    for poly in item.polys:
        cx = sum(x for x, _ in poly) / len(poly)
        cy = sum(y for _, y in poly) / len(poly)
        samples = []
        for k, (ax, ay) in enumerate(poly):
            bx, by = poly[(k + 1) % len(poly)]
            steps = max(1, int(math.hypot(bx - ax, by - ay) / 6))
            samples += [(ax + (bx - ax) * i / steps, ay + (by - ay) * i / steps) for i in range(steps)]
        for px, py in samples:
            d = math.hypot(cx - px, cy - py)
            if d > 1.5:
                px, py = px + (cx - px) * 1.5 / d, py + (cy - py) * 1.5 / d
            dx, dy = px - node["x"], py - node["y"]
            lx, ly = dx * c - dy * sn, dx * sn + dy * c  # back out of the sprite's turn
            u, v = lx / sx + w / 2, h / 2 - ly / sy
            worst = max(worst, _to_opaque(rows, w, h, u, v))
    return round(worst, 1)


def _to_opaque(rows, w, h, u, v):
    iu, iv = int(math.floor(u)), int(math.floor(v))
    best = float(UNDRAWN_SEARCH)
    for yy in range(max(0, iv - UNDRAWN_SEARCH), min(h, iv + UNDRAWN_SEARCH + 1)):
        row = rows[yy]
        for xx in range(max(0, iu - UNDRAWN_SEARCH), min(w, iu + UNDRAWN_SEARCH + 1)):
            if row[xx] >= OPAQUE:
                best = min(best, math.hypot(xx + 0.5 - u, yy + 0.5 - v))
        if best == 0.0:
            break
    if best <= 0.75:
        return 0.0  # on the pixel that holds it, or its edge
    return best


def picture_thickness(image, dirs):
    """The picture's drawn thickness: its opaque extent across its thin
    side, in pixels (0 when nothing is opaque)."""
    w, h, left, top, right, bottom = opaque_box(image, dirs)
    if left is None:
        return 0
    return min(right - left + 1, bottom - top + 1)


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def limit(n, figure, default):
    return ALLOWED.get(n, {}).get(figure, (default, ""))[0]


def check(n, nodes, laters, table, dirs):
    """The level's figures and its faults."""
    items = items_of(nodes, table)
    faults = []
    res = {"level": n}
    for i in range(len(items)):
        for j in range(i + 1, len(items)):
            if not items[i].dynamic and not items[j].dynamic:
                continue  # two fixed bodies never push each other
            if not items[i].polys or not items[j].polys:
                continue
            depth = max(penetration(a, b) for a in items[i].polys for b in items[j].polys)
            if depth > SLACK:
                faults.append(f"OVERLAP {depth:.1f}: {items[i].label} x {items[j].label}")
                res["overlap_depth"] = res.get("overlap_depth", 0.0) + depth
    res["overlaps"] = sum(1 for f in faults if f.startswith("OVERLAP"))
    pieces = [it for it in items if it.index]

    # bodies of touchable pieces where nothing is drawn
    worst = (0.0, "")
    for it in pieces:
        if it.tap and it.polys:
            u = body_undrawn(it, dirs)
            if u > worst[0]:
                worst = (u, it.label)
            if u > limit(n, "undrawn", UNDRAWN_LIMIT):
                faults.append(f"UNDRAWN {u} px: {it.label}")
    res["undrawn"] = worst

    # the thinnest piece
    thin = (float("inf"), "")
    for it in pieces:
        t = picture_thickness(it.node["image"], dirs)
        if t < thin[0]:
            thin = (t, it.label)
        if t < limit(n, "thin", THIN_LIMIT):
            faults.append(f"THIN {t} units: {it.label}")
    res["thin"] = thin

    # bodies outside their sprites
    worst = (0.0, "")
    for it in pieces:
        if not it.polys:
            continue
        b = box_of_polys(it.polys)
        s = box_of_node(it.node)
        over = max(s[0] - b[0], s[1] - b[1], b[2] - s[2], b[3] - s[3], 0.0)
        if over > worst[0]:
            worst = (over, it.label)
        if over > limit(n, "overshoot", OVERSHOOT_LIMIT):
            faults.append(f"OVERSHOOT {over:.1f}: {it.label}")
    res["overshoot"] = worst

    # the pile in its first five seconds, looked at once a second
    worst = (0.0, "")
    common = 0.0
    for later in laters:
        moves = {}
        for a, b in zip(items, items_of(later, table)):
            if a.dynamic and (a.index or a.label == "chick"):
                moves[a.label] = (b.node["x"] - a.node["x"], b.node["y"] - a.node["y"])
        piece_moves = [v for k, v in moves.items() if k != "chick"]
        if not piece_moves:
            continue
        mx = statistics.median(v[0] for v in piece_moves)
        my = statistics.median(v[1] for v in piece_moves)
        common = my
        for label, (dx, dy) in moves.items():
            d = math.hypot(dx - mx, dy - my)
            if d > worst[0]:
                worst = (d, label)
    if worst[0] > limit(n, "apart", APART_LIMIT):
        faults.append(f"APART {worst[0]:.0f}: {worst[1]} left the pile")
    res["common"] = common
    res["apart"] = worst

    # start drops
    low, any_drop = (0.0, ""), (0.0, "")
    for it in items:
        if not it.dynamic or not it.polys:
            continue
        best, holder = float("inf"), None
        for other in items:
            if other is it or not other.polys:
                continue
            d = min(drop_distance(a, b) for a in it.polys for b in other.polys)
            if d < best:
                best, holder = d, other
        if holder is None:
            continue
        if best > any_drop[0]:
            any_drop = (best, it.label)
        if not holder.dynamic and best > low[0]:
            low = (best, it.label)
    if low[0] > limit(n, "low", LOW_DROP_LIMIT):
        faults.append(f"LOW DROP {low[0]:.1f}: {low[1]}")
    res["low"] = low
    res["drop"] = any_drop

    # pieces under the top buttons
    buttons = [box_of_node(nd) for nd in nodes if nd.get("image") in BUTTONS]
    under = [it.label for it in pieces if it.tap and any(overlaps(box_of_node(it.node), b) for b in buttons)]
    if len(under) > limit(n, "buttons", 0):
        for label in under:
            faults.append(f"BUTTON: {label} lies under a top button")
    res["buttons"] = len(under)
    res["faults"] = faults
    return res


def parse_levels(args):
    if args.level:
        return [args.level]
    if args.levels:
        lo, _, hi = args.levels.partition("-")
        return list(range(int(lo), int(hi or lo) + 1))
    return list(range(1, 51))


def level_job(args, n, table, out_dir, dirs):
    first = run_game(args.perch, n, 1, os.path.join(out_dir, f"level{n}.json"), args.assets)
    laters = [run_game(args.perch, n, f, os.path.join(out_dir, f"level{n}_f{f}.json"), args.assets)
              for f in LATER_FRAMES]
    return check(n, first, laters, table, dirs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--level", type=int)
    ap.add_argument("--levels", help="A-B")
    ap.add_argument("--perch", default=os.path.join(build_dir(), "perch"))
    ap.add_argument("--levelbot", default=os.path.join(build_dir(), "levelbot"))
    ap.add_argument("--assets")
    ap.add_argument("--keep")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--verbose", action="store_true", help="list every fault")
    args = ap.parse_args()
    for binary in (args.perch, args.levelbot):
        if not os.access(binary, os.X_OK):
            raise SystemExit(f"check_levels: no binary at {binary} (build it, or give --perch/--levelbot)")
    levels = parse_levels(args)
    tables = table_pieces(args.levelbot, levels)
    dirs = ([args.assets] if args.assets else []) + [os.path.join(ROOT, "assets")]
    with tempfile.TemporaryDirectory() as tmp:
        out_dir = args.keep or tmp
        os.makedirs(out_dir, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
            results = list(pool.map(lambda n: level_job(args, n, tables[n], out_dir, dirs), levels))
    print("| level | undrawn px | overshoot | apart (5 s) | low drop | drop | buttons | overlaps | thin | result |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    bad = 0
    for r in results:
        def fig(v, fmt="{:.1f}"):
            return fmt.format(v[0]) + (f" {v[1].split(' ')[0]}" if v[0] > 0 else "")
        ok = not r["faults"]
        bad += not ok
        print(f"| {r['level']} | {fig(r['undrawn'])} | {fig(r['overshoot'])} | {fig(r['apart'], '{:.0f}')} "
              f"| {fig(r['low'])} | {fig(r['drop'])} | {r['buttons']} | {r['overlaps']} | {fig(r['thin'], '{}')} "
              f"| {'ok' if ok else 'FAIL (' + str(len(r['faults'])) + ')'} |")
    for n in levels:
        for figure, (allowed, why) in ALLOWED.get(n, {}).items():
            print(f"level {n}: {figure} allowed up to {allowed}: {why}")
    for r in results:
        if r["faults"] and args.verbose:
            for f in r["faults"]:
                print(f"level {r['level']}: {f}")
    print(f"check_levels: {len(results) - bad} of {len(results)} levels within every limit")
    sys.exit(0 if bad == 0 else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Checks the piles of the levels as the game really builds them.

For each level it runs the game headless, untouched, and reads scene dumps
(`perch --headless --level N --frames F --dump-scene FILE`): frame 1, the
first frame a player sees (a level opens on its pile at rest: its world has
run ahead, undrawn, until every body sleeps), and once a second for five
seconds after it. Which pieces a tap can take comes from their materials in
the level files. Per level it reports, and fails (exit status 1) beyond each
limit:

  gap       the largest gap under a moving piece on the first frame: how far
            it lies above what is under it (the nearest body below it along
            the vertical lines through both, never one beside it); limit 2
            points;
  chick gap the same for the chick (reported only: it may drop onto its
            perch);
  moved     the largest movement of a piece (its outline's farthest corner)
            in the first second after the first frame; limit 5 points;
  chick 1 s the chick's movement in that second (reported only);
  still     the largest movement of a piece in the first five seconds;
            limit 10 points;
  tilt      the chick's turn after five seconds, left alone; limit 10
            degrees either way;
  buttons   pieces and the chick drawn over a top button (an opaque pixel
            of their pictures, placed and turned as they are drawn, inside the
            button's box) on the first frame or after five seconds; none
            allowed;
  outside   the largest share of a piece's picture (its opaque pixels) that
            lies outside the screen on the first frame; limit a tenth;
  overlap   bodies that overlap by more than 1 point on the first frame (the
            ground and the chick included);
  undrawn   the farthest a touchable piece's body reaches where its picture
            is not drawn: from points just inside its outline to the nearest
            opaque pixel of the picture as the sprite shows it (a tap takes
            what lies on the body's outline, so the outline must be what is
            drawn); limit 3 px;
  overshoot the largest distance a piece's body reaches outside its sprite's
            box; limit 3 points;
  thin      the smallest drawn thickness of any piece: its picture's opaque
            extent across its thin side, in design units (an image pixel is
            one); limit 14, the thinnest plank, so that none is a hairline on
            a phone, where a design unit is half a CSS pixel.

A level whose file leaves no pile within a limit has an allowance in its
"check": the figure it reaches and why ({"outside": {"limit": 0.38, "why":
"..."}}); it fails only beyond that (for thin, only below it).

(What the recorded taps land on is counted by `levelbot --count-taps`.)

    check_levels.py [--level N | --levels A-B] [--perch BINARY]
                    [--assets DIR] [--keep DIR] [--jobs J] [--verbose]
Without --level or --levels it checks every level of the level list.
--assets checks art being tried out in DIR (the game looks there first, and
the level files are read there); --keep leaves the scene dumps in DIR.
"""
import argparse
import concurrent.futures
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

from perchgen import levels as level_files  # noqa: E402

ROOT = level_files.ROOT
SLACK = 1.0  # overlaps up to this are contact, not a fault
CIRCLE_SIDES = 48
OPAQUE = 128  # alpha from which a pixel counts as part of the picture

UNDRAWN_LIMIT = 3.0  # picture pixels
OVERSHOOT_LIMIT = 3.0  # points
GAP_LIMIT = 2.0  # points
MOVED_LIMIT = 5.0  # points, in the first second
STILL_LIMIT = 10.0  # points, in the first five seconds
TILT_LIMIT = 10.0  # degrees
OUTSIDE_LIMIT = 0.1  # share of a picture
THIN_LIMIT = 14.0  # design units (image pixels)
# Allowances tried out (fit_sizes.py --allow): {level: {figure: (limit, why)}},
# over those of the level files.
ALLOWED = {}
# The level files' folder (--assets; None: the repository's assets/).
ASSETS = [None]
LATER_FRAMES = (61, 121, 181, 241, 301)  # each second of the first five
BUTTONS = ("lvlscreen_btn.png", "refresh_btn.png")


def build_dir():
    return os.environ.get("PERCH_BUILD_DIR", os.path.join(ROOT, "build"))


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


def table_pieces(levels, assets=None):
    """{level: [(image, touchable), ...]} in creation order."""
    try:
        return {n: [(image, level_files.takeable(m, assets)) for image, m in rows]
                for n, rows in level_files.pieces(levels, assets).items()}
    except SystemExit as e:
        raise SystemExit(f"check_levels: {e}")


def allowances(n):
    """{figure: (limit, why)}: the level file's, and any tried out."""
    return dict(level_files.allowances(n, ASSETS[0]), **ALLOWED.get(n, {}))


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
    def __init__(self, label, node, index=None, tap=False):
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


def vertical_gap(a, b):
    """How far convex polygon a lies above convex polygon b, along the
    vertical lines through both (their shared x-range, less half a point at
    each end, so that a piece beside another is not taken as on it): the
    least distance from a's lower side down to b's upper side; 0 where they
    touch or overlap, inf when b is not under a (beside it or above it)."""
    x0 = max(min(x for x, _ in a), min(x for x, _ in b)) + 0.5
    x1 = min(max(x for x, _ in a), max(x for x, _ in b)) - 0.5
    if x1 <= x0:
        return float("inf")
    mid = (x0 + x1) / 2
    sa, sb = _span_at(a, mid), _span_at(b, mid)
    if not sa or not sb or sb[0] + sb[1] >= sa[0] + sa[1]:
        return float("inf")  # b's middle is not below a's
    # a's lower side less b's upper side is convex in x: its least value is
    # at a corner of either or at an end of the shared range.
    best = float("inf")
    for x in [x0, x1] + [x for x, _ in a + b if x0 < x < x1]:
        sa, sb = _span_at(a, x), _span_at(b, x)
        if sa and sb:
            best = min(best, sa[0] - sb[1])
    return max(best, 0.0)


def picture_corners(node, dirs):
    """The corners of the sprite's opaque box in scene points, turned and
    scaled as the sprite is drawn (None when nothing is opaque)."""
    w, h, left, top, right, bottom = opaque_box(node["image"], dirs)
    if left is None:
        return None
    return [to_scene(node, w, h, u, v) for u, v in
            ((left, top), (right + 1, top), (right + 1, bottom + 1), (left, bottom + 1))]


def to_scene(node, w, h, u, v):
    """Scene point of the picture pixel coordinate (u, v), v from the top."""
    th = math.radians(node.get("rotation") or 0.0)  # clockwise
    c, sn = math.cos(th), math.sin(th)
    sx, sy = node.get("scale_x") or 1.0, node.get("scale_y") or 1.0
    lx, ly = (u - w / 2) * sx, (h / 2 - v) * sy
    return node["x"] + lx * c + ly * sn, node["y"] - lx * sn + ly * c


def opaque_points(node, dirs, step=3):
    """Scene points of the picture's opaque pixels, every `step`th one each
    way, where the sprite draws them."""
    w, h, rows = picture_alpha(node["image"], dirs)
    for v in range(step // 2, h, step):
        row = rows[v]
        for u in range(step // 2, w, step):
            if row[u] >= OPAQUE:
                yield to_scene(node, w, h, u + 0.5, v + 0.5)


def share_outside(node, dirs, screen):
    """The share of the picture's opaque pixels that lie outside the screen
    (x0, y0, x1, y1)."""
    inside = outside = 0
    for x, y in opaque_points(node, dirs):
        if screen[0] <= x <= screen[2] and screen[1] <= y <= screen[3]:
            inside += 1
        else:
            outside += 1
    return outside / (inside + outside) if inside + outside else 0.0


def drawn_over(node, dirs, box):
    """Whether the picture draws an opaque pixel inside the box (x0, y0, x1, y1)."""
    return any(box[0] < x < box[2] and box[1] < y < box[3] for x, y in opaque_points(node, dirs, 2))


def corner_moves(a, b):
    """The farthest any corner of item a's outline has gone in item b (the
    same body later)."""
    far = 0.0
    for pa, pb in zip(a.polys, b.polys):
        for (x0, y0), (x1, y1) in zip(pa, pb):
            far = max(far, math.hypot(x1 - x0, y1 - y0))
    return far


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
    return allowances(n).get(figure, (default, ""))[0]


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

    # what is under each moving piece and the chick on the first frame
    gap, chick_gap = (0.0, ""), 0.0
    for it in items:
        if not it.dynamic or not it.polys:
            continue
        under = min((vertical_gap(a, b) for other in items if other is not it
                     for a in it.polys for b in other.polys), default=float("inf"))
        if it.label == "chick":
            chick_gap = under
        elif under > gap[0]:
            gap = (under, it.label)
    if gap[0] > limit(n, "gap", GAP_LIMIT):
        faults.append(f"GAP {gap[0]:.1f}: {gap[1]} starts above what is under it")
    res["gap"] = gap
    res["chick_gap"] = chick_gap

    # the pile in its first five seconds, looked at once a second
    moved, still, chick_moved = (0.0, ""), (0.0, ""), 0.0
    for k, later in enumerate(laters):
        for a, b in zip(items, items_of(later, table)):
            if not a.dynamic or not a.polys:
                continue
            far = corner_moves(a, b)
            if a.label == "chick":
                if k == 0:
                    chick_moved = far
                continue
            if k == 0 and far > moved[0]:
                moved = (far, a.label)
            if far > still[0]:
                still = (far, a.label)
    if moved[0] > limit(n, "moved", MOVED_LIMIT):
        faults.append(f"MOVED {moved[0]:.1f} in the first second: {moved[1]}")
    if still[0] > limit(n, "still", STILL_LIMIT):
        faults.append(f"STILL {still[0]:.1f} in the first five seconds: {still[1]}")
    res["moved"] = moved
    res["still"] = still
    res["chick_moved"] = chick_moved

    # the chick, left alone for five seconds
    # (a quick look, with no later dumps, skips what needs them)
    rest = laters[-1] if laters else []
    chick = next((nd for nd in rest if (nd.get("image") or "").endswith("_chick.png")), None)
    tilt = ((chick.get("rotation") or 0.0) + 180.0) % 360.0 - 180.0 if chick else 0.0
    if abs(tilt) > limit(n, "tilt", TILT_LIMIT):
        faults.append(f"TILT {tilt:.0f} degrees: the chick rests turned")
    res["tilt"] = tilt

    # pieces and the chick drawn over the top buttons, at the start and at rest
    over = set()
    for frame in (nodes, rest):
        buttons = [box_of_node(nd) for nd in frame if nd.get("image") in BUTTONS]
        if not frame:
            continue
        shown = [(f"#{i} {nd['image']}", nd) for i, nd in enumerate(piece_nodes(frame, table), 1)]
        shown += [("chick", nd) for nd in frame if (nd.get("image") or "").endswith("_chick.png")]
        for label, nd in shown:
            corners = picture_corners(nd, dirs)
            if not corners or label in over:
                continue
            for x0, y0, x1, y1 in buttons:
                # the turned opaque box first: most pieces are nowhere near
                if (penetration(corners, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]) > 0
                        and drawn_over(nd, dirs, (x0, y0, x1, y1))):
                    over.add(label)
    if len(over) > limit(n, "buttons", 0):
        for label in sorted(over):
            faults.append(f"BUTTON: {label} is drawn over a top button")
    res["buttons"] = sorted(over)

    # how much of each piece starts off the screen
    x, y, w, h = nodes[0]["bbox"]
    screen = (x, y, x + w, y + h)
    outside = (0.0, "")
    for it in pieces:
        share = share_outside(it.node, dirs, screen)
        if share > outside[0]:
            outside = (share, it.label)
    if outside[0] > limit(n, "outside", OUTSIDE_LIMIT):
        faults.append(f"OUTSIDE {outside[0]:.0%}: {outside[1]} starts off the screen")
    res["outside"] = outside
    res["faults"] = faults
    return res


def parse_levels(args):
    if args.level:
        return [args.level]
    if args.levels:
        lo, _, hi = args.levels.partition("-")
        return list(range(int(lo), int(hi or lo) + 1))
    return level_files.numbers(args.assets)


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
    ap.add_argument("--assets")
    ap.add_argument("--keep")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--verbose", action="store_true", help="list every fault")
    args = ap.parse_args()
    if not os.access(args.perch, os.X_OK):
        raise SystemExit(f"check_levels: no binary at {args.perch} (build it, or give --perch)")
    ASSETS[0] = args.assets
    levels = parse_levels(args)
    tables = table_pieces(levels, args.assets)
    dirs = ([args.assets] if args.assets else []) + [os.path.join(ROOT, "assets")]
    with tempfile.TemporaryDirectory() as tmp:
        out_dir = args.keep or tmp
        os.makedirs(out_dir, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
            results = list(pool.map(lambda n: level_job(args, n, tables[n], out_dir, dirs), levels))
    print("| level | gap | chick gap | moved 1 s | chick 1 s | still 5 s | tilt | buttons | outside "
          "| overlaps | undrawn px | overshoot | thin | result |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    bad = 0
    for r in results:
        def fig(v, fmt="{:.1f}"):
            return fmt.format(v[0]) + (f" {v[1].split(' ')[0]}" if v[0] > 0 else "")
        ok = not r["faults"]
        bad += not ok
        print(f"| {r['level']} | {fig(r['gap'])} | {r['chick_gap']:.1f} | {fig(r['moved'])} "
              f"| {r['chick_moved']:.1f} | {fig(r['still'])} | {r['tilt']:.0f} "
              f"| {' '.join(b.split(' ')[0] for b in r['buttons']) or 0} | {fig(r['outside'], '{:.0%}')} "
              f"| {r['overlaps']} | {fig(r['undrawn'])} | {fig(r['overshoot'])} | {fig(r['thin'], '{}')} "
              f"| {'ok' if ok else 'FAIL (' + str(len(r['faults'])) + ')'} |")
    for n in levels:
        for figure, (allowed, why) in allowances(n).items():
            print(f"level {n}: {figure} allowed up to {allowed}: {why}")
    for r in results:
        if r["faults"] and args.verbose:
            for f in r["faults"]:
                print(f"level {r['level']}: {f}")
    print(f"check_levels: {len(results) - bad} of {len(results)} levels within every limit")
    sys.exit(0 if bad == 0 else 1)


if __name__ == "__main__":
    main()

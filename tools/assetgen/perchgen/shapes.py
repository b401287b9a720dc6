"""Outlines of the shaped pieces as convex parts, in image pixels, y up from the
bottom-left corner, each part counter-clockwise. The same parts are filled to
draw a piece and written out as its body polygons, so a body always matches
its picture."""
import math


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def box(w, h, **_):
    return [rect(0, 0, w, h)]


def beam_frames(w, h, t=0.2):
    """The two beams of a cross as (centre, angle, half length, half
    thickness): t * min(w, h) thick, crossing at the image's middle, each
    turned so that its four corners reach all four edges of the image (a
    beam along the diagonal would reach only two of them)."""
    half_t = t * min(w, h) / 2

    def excess(a):  # > 0 when a beam at angle a that spans the width is too tall
        return (w / 2 - half_t * math.sin(a)) * math.tan(a) + half_t * math.cos(a) - h / 2

    lo, hi = 0.0, math.pi / 2 - 1e-9
    for _ in range(60):
        mid = (lo + hi) / 2
        lo, hi = (lo, mid) if excess(mid) > 0 else (mid, hi)
    ang = (lo + hi) / 2
    half_l = (w / 2 - half_t * math.sin(ang)) / math.cos(ang)
    return [((w / 2, h / 2), sign * ang, half_l, half_t) for sign in (1, -1)]  # rising, then falling


def cross(w, h, t=0.2, **_):
    """An X of two straight beams laid across each other (see beam_frames)."""
    parts = []
    for (cx, cy), ang, hl, ht in beam_frames(w, h, t):
        c, s = math.cos(ang), math.sin(ang)
        corners = [(-hl, -ht), (hl, -ht), (hl, ht), (-hl, ht)]
        parts.append([(cx + x * c - y * s, cy + x * s + y * c) for (x, y) in corners])
    return parts


def plus(w, h, t=0.3, **_):
    """A plus: one upright bar and two arms; t is the bar width per image width."""
    bw = t * w
    bh = t * h
    cx0, cx1 = w / 2 - bw / 2, w / 2 + bw / 2
    cy0, cy1 = h / 2 - bh / 2, h / 2 + bh / 2
    return [rect(cx0, 0, cx1, h), rect(0, cy0, cx0, cy1), rect(cx1, cy0, w, cy1)]


def tshape(w, h, bar=0.35, stem=0.34, base=0.0, top=0.0, **_):
    """A T standing on its stem: bar height per image height, stem width per
    width. `base` > 0 leaves that part of the picture's height empty below the
    T, for a piece set so low that its picture reaches into the ground; `top`
    leaves that part empty above it, for a T that stands on the ground
    although its picture's centre is set high."""
    y0 = base * h
    y1 = h * (1 - top)
    by = y0 + (y1 - y0) * (1 - bar)
    sw = stem * w
    return [rect(0, by, w, y1), rect(w / 2 - sw / 2, y0, w / 2 + sw / 2, by)]


def lshape(w, h, bar=0.35, stem=0.4, side="left", **_):
    """A bar along the top and one stem down to the bottom at one side: the
    space under the other end of the bar is open. bar: bar height per image
    height; stem: stem width per image width."""
    by = h * (1 - bar)
    sw = stem * w
    x0, x1 = (0, sw) if side == "left" else (w - sw, w)
    return [rect(0, by, w, h), rect(x0, 0, x1, by)]


def slant(w, h, lean=0.2, **_):
    """A block leaning to the right: its top edge is shifted `lean` of the
    image width right of its bottom edge (a parallelogram)."""
    s = lean * w
    return [[(0, 0), (w - s, 0), (w, h), (s, h)]]


def chair(w, h, post=0.0926, seat_lo=0.426, seat_hi=0.6026, stem_lo=0.2546, stem_hi=0.6713, apex=0.3506,
          notch=0.0, **_):
    """A wooden T between two posts, all one piece: posts the full height at
    both sides (`post` of the width each), a seat between them from seat_lo
    to seat_hi of the height, and under the seat a stem from stem_lo to
    stem_hi of the width whose foot is a notch up to `apex` of the height,
    pointed, or flat at the top over `notch` of the width (to sit on a
    triangle whose apex is cut off). The posts and the seat are cut where
    they meet, so every part shares whole edges with its neighbours and the
    outline runs round the union only."""
    px0, px1 = post * w, w - post * w
    s0, s1 = seat_lo * h, seat_hi * h
    t0, t1, mid = stem_lo * w, stem_hi * w, (stem_lo + stem_hi) / 2 * w
    n0, n1 = mid - notch * w / 2, mid + notch * w / 2
    a = apex * h
    parts = []
    for x0, x1 in ((0, px0), (px1, w)):
        parts += [rect(x0, 0, x1, s0), rect(x0, s0, x1, s1), rect(x0, s1, x1, h)]
    parts += [rect(px0, s0, t0, s1), rect(t0, s0, t1, s1), rect(t1, s0, px1, s1)]
    parts += [[(t0, 0), (n0, a), (n0, s0), (t0, s0)], [(n1, a), (t1, 0), (t1, s0), (n1, s0)]]
    if notch > 0:
        parts.append(rect(n0, a, n1, s0))
    return parts


def cap(w, h, top=0.12, leg=0.16, **_):
    """A cap that hangs over the top of a post: a block across the top
    (`top` of the height) and a leg down each side (`leg` of the width), so
    that the post stands in the slot between the legs and carries the cap on
    its end."""
    y = h * (1 - top)
    lw = leg * w
    return [rect(0, y, w, h), rect(0, 0, lw, y), rect(w - lw, 0, w, y)]


def rects(w, h, rects=(), **_):
    """Blocks nailed together: each (x0, y0, x1, y1) in parts of the picture's
    width and height; the picture may hold empty room beside them."""
    return [rect(x0 * w, y0 * h, x1 * w, y1 * h) for (x0, y0, x1, y1) in rects]


def polys(w, h, polys=(), hull=False, **_):
    """Convex parts given point by point (counter-clockwise), in parts of the
    picture's width and height; with `hull` the corners may come in any order
    and each part is the hull of its corners."""
    parts = [[(x * w, y * h) for (x, y) in part] for part in polys]
    return [convex_hull(part) for part in parts] if hull else parts


def triangle(w, h, apex=0.5, flat=0.0, base=0.0, top=0.0, **_):
    """Apex up; `flat` > 0 cuts the apex off into a flat top of that width per
    image width; `base` and `top` leave those parts of the picture's height
    empty below and above it."""
    y0 = h * base
    y1 = h * (1 - top)
    if flat <= 0:
        return [[(0, y0), (w, y0), (apex * w, y1)]]
    half = flat * w / 2
    return [[(0, y0), (w, y0), (apex * w + half, y1), (apex * w - half, y1)]]


def plank(w, h, c=0.25, **_):
    """A plank with its four corners cut off; c is the cut per image height."""
    k = c * h
    return [[(k, 0), (w - k, 0), (w, k), (w, h - k), (w - k, h), (k, h), (0, h - k), (0, k)]]


def chick_egg(w, h, base, top):
    """The bird's round body: an egg standing on a flat base `base`*h above
    the image bottom, its crown at `top`*h."""
    base = base * h
    cx = w / 2
    top = h * top
    rx = w * 0.43
    cy = base + (top - base) * 0.46
    pts = []
    n = 22
    # flat-ish bottom, widest a little below the middle
    for i in range(n):
        ang = -math.pi / 2 + 2 * math.pi * i / n
        s = math.sin(ang)
        c = math.cos(ang)
        ry = (top - cy) if s > 0 else (cy - base)
        pts.append((cx + rx * c, cy + ry * s))
    # flatten the base so the chick stands upright
    flat = w * 0.2
    pts = [p for p in pts if p[1] > base + 6]
    pts = [(cx - flat, base), (cx + flat, base)] + pts
    return convex_hull(pts)


def chick(w, h, feet=0.0, base=0.08, top=0.87, toe=0.2, **_):
    """The chick's body: its egg and its feet, whose toes end `feet`*h above
    the image bottom, `toe`*w either side of the middle: the bird stands on
    its toes."""
    cx = w / 2
    feet = [(cx - toe * w, feet * h), (cx + toe * w, feet * h)]
    return [convex_hull(chick_egg(w, h, base, top) + feet)]


def convex_hull(points):
    """Counter-clockwise hull (Andrew's monotone chain), collinear points dropped."""
    pts = sorted(set((round(x, 6), round(y, 6)) for x, y in points))

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 1e-9:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 1e-9:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def circle_poly(w, h, n=32, **_):
    """A round outline as wide as the image."""
    r = w / 2
    return [[(w / 2 + r * math.cos(2 * math.pi * i / n), h / 2 + r * math.sin(2 * math.pi * i / n))
             for i in range(n)]]


KINDS = {
    "box": box, "cross": cross, "chair": chair, "cap": cap, "plus": plus, "tshape": tshape, "lshape": lshape, "slant": slant,
    "triangle": triangle, "plank": plank, "chick": chick, "rects": rects, "polys": polys,
}


def placed(w, h, params):
    """Where in a w x h image an outline is drawn, from its optional keys:
    "inset": (a, b) pixels, the outline a smaller by a and b, centred (the
    box of a "box less a x b" body); "within": (x0, y0, x1, y1) fractions of
    the image, the outline fills that part of it; "band": (lo, hi) the same for
    the horizontal band from lo * h to hi * h (the picture is still drawn on the
    whole image: a piece that stands low keeps its body clear of the ground).
    Returns (x0, y0, x1, y1)."""
    if "band" in params:
        lo, hi = params["band"]
        return 0, lo * h, w, hi * h
    if "inset" in params:
        a, b = params["inset"]
        return a / 2, b / 2, w - a / 2, h - b / 2
    if "within" in params:
        fx0, fy0, fx1, fy1 = params["within"]
        return fx0 * w, fy0 * h, fx1 * w, fy1 * h
    return 0, 0, w, h


def turned(parts, cx, cy, degrees):
    """The parts turned clockwise (as the screen shows a positive rotation)
    about (cx, cy), each still counter-clockwise."""
    a = -math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [[(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for (x, y) in part]
            for part in parts]


def parts_for(kind, w, h, params):
    """The convex parts of an outline; "inset"/"within"/"band" place it in
    part of the image, "turn" turns it clockwise by that many degrees about the
    middle of where it is placed."""
    shape_params = {k: v for k, v in params.items() if k not in ("inset", "within", "band", "turn")}
    x0, y0, x1, y1 = placed(w, h, params)
    parts = KINDS[kind](x1 - x0, y1 - y0, **shape_params)
    if params.get("turn"):
        parts = turned(parts, (x1 - x0) / 2, (y1 - y0) / 2, params["turn"])
    return [[(x + x0, y + y0) for (x, y) in part] for part in parts]


def bounds(parts):
    xs = [p[0] for part in parts for p in part]
    ys = [p[1] for part in parts for p in part]
    return min(xs), min(ys), max(xs), max(ys)

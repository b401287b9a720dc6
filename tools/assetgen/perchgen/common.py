"""Shared drawing helpers: manifest, colours, cairo surfaces, outlines, text."""
import contextlib
import math
import os

import cairo

from . import png

FONT_FACE = "DejaVu Sans"


# The manifest's rows below this line are the generator's: it makes them
# from the level files (assets/levels/) every run.
DERIVED = "# Made by tools/assetgen from the level files (levels/): edit those, not the rows below."
# A level select badge (num<N>.png), one for each level.
BADGE_SIZE = (140, 130)


class Manifest:
    """assets/manifest.tsv: file, kind, width, height, purpose. The rows
    above DERIVED are kept by hand; the ones below it are made from the
    level files beside it: each level file and its pictures (their sizes are
    the level files' art), the level list and a badge for each level."""

    HEADER = ["file", "kind", "width", "height", "purpose"]

    def __init__(self, path):
        self.path = path
        self.assets = os.path.dirname(os.path.abspath(path))
        self.hand = []
        self._hand_lines = []  # as written, comments and all
        with open(path, encoding="utf-8") as f:
            header = f.readline().rstrip("\n").split("\t")
            assert header == self.HEADER, header
            for line in f:
                line = line.rstrip("\n")
                if line == DERIVED:
                    break
                self._hand_lines.append(line)
                if not line or line.startswith("#"):
                    continue
                cols = line.split("\t")
                if len(cols) != 5:
                    raise SystemExit(f"manifest: bad row: {line!r}")
                self.hand.append({"file": cols[0], "kind": cols[1], "width": int(cols[2]),
                                  "height": int(cols[3]), "purpose": cols[4]})
        self.derived = self._derive()
        self.rows = []
        self.by_file = {}
        for row in self.hand + self.derived:
            if row["file"] in self.by_file:
                raise SystemExit(f"manifest: {row['file']} listed twice")
            self.rows.append(row)
            self.by_file[row["file"]] = row

    def _derive(self):
        from . import levels
        rows = [{"file": levels.INDEX, "kind": "level", "width": 0, "height": 0,
                 "purpose": "the level files in play order, made from the level files present"}]
        names = levels.files_present(self.assets)
        pictures = []
        for n, name in enumerate(names, 1):
            doc = levels.read_file(name, self.assets)
            rows.append({"file": f"{levels.FOLDER}/{name}", "kind": "level", "width": 0, "height": 0,
                         "purpose": f"level {n}: its frame, chick, pieces, art and check allowances"})
            for image, entry in doc.get("art", {}).items():
                if image not in (r["file"] for r in pictures):
                    w, h = entry["size"]
                    pictures.append({"file": image, "kind": "image", "width": w, "height": h,
                                     "purpose": entry.get("about", f"level {n}'s piece")})
        badges = [{"file": f"num{n}.png", "kind": "image", "width": BADGE_SIZE[0], "height": BADGE_SIZE[1],
                   "purpose": f"level select badge of level {n}"} for n in range(1, len(names) + 1)]
        return rows + pictures + badges

    def size(self, name):
        row = self.by_file.get(name)
        if row is None:
            raise SystemExit(f"manifest: no row for {name}")
        return row["width"], row["height"]

    def text(self):
        def line(r):
            return "\t".join([r["file"], r["kind"], str(r["width"]), str(r["height"]), r["purpose"]])
        return "\n".join(["\t".join(self.HEADER)] + self._hand_lines + [DERIVED] +
                         [line(r) for r in self.derived]) + "\n"


def hexc(s, a=1.0):
    s = s.lstrip("#")
    return (int(s[0:2], 16) / 255.0, int(s[2:4], 16) / 255.0, int(s[4:6], 16) / 255.0, a)


def mix(c1, c2, t):
    return tuple(c1[i] * (1 - t) + c2[i] * t for i in range(4))


def shade(c, k):
    """k < 0 darkens, k > 0 lightens."""
    if k < 0:
        return mix(c, (0, 0, 0, c[3]), -k)
    return mix(c, (1, 1, 1, c[3]), k)


# Every picture is drawn twice: at its manifest size, which is the game's
# (its bodies, its taps), and on twice the pixels each way for screens that
# show a design unit on more than one pixel. The drawing is the same vector
# drawing, in the same design units: surface() makes a surface of this many
# pixels per design unit and save_png() writes its picture to the 2x/ folder
# beside the 1x one. build.py sets the scale around each maker.
HIGH_SCALE = 2
HIGH_DIR = "2x"
_scale = 1


@contextlib.contextmanager
def drawing_scale(k):
    """Makers called inside draw on k pixels per design unit (1 or HIGH_SCALE)."""
    global _scale
    before, _scale = _scale, k
    try:
        yield
    finally:
        _scale = before


def surface(w, h):
    """A clear surface of w x h design units and its context, in those units."""
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * _scale, h * _scale)
    ctx = cairo.Context(s)
    if _scale != 1:
        ctx.scale(_scale, _scale)
    fo = cairo.FontOptions()
    fo.set_antialias(cairo.ANTIALIAS_GRAY)
    fo.set_hint_style(cairo.HINT_STYLE_NONE)
    fo.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(fo)
    return s, ctx


def yup(ctx, h):
    """Flip the context so that y grows upwards from the bottom edge."""
    ctx.translate(0, h)
    ctx.scale(1, -1)


def save_png(s, path):
    """Every PNG of the generator is written here (see png.py for how); at the
    high scale into the 2x/ folder beside the path's own."""
    if _scale != 1:
        head, name = os.path.split(path)
        path = os.path.join(head, HIGH_DIR, name)
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(png.encode(s))


def poly_path(ctx, pts):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.close_path()


def rrect_path(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2, h / 2))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def ellipse_path(ctx, cx, cy, rx, ry):
    """Adds an ellipse centred on (cx, cy) with radii rx and ry."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def set_c(ctx, c):
    ctx.set_source_rgba(*c)


def polygon_area(pts):
    a = 0.0
    for i in range(len(pts)):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % len(pts)]
        a += x1 * y2 - x2 * y1
    return a / 2


def inset_convex(pts, d, keep=()):
    """Shrinks a counter-clockwise convex polygon by d on every edge except
    the edges whose indices are in `keep`."""
    n = len(pts)
    lines = []
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        ex, ey = x2 - x1, y2 - y1
        ln = math.hypot(ex, ey)
        nx, ny = -ey / ln, ex / ln  # inward normal for a CCW polygon
        di = 0.0 if i in keep else d
        lines.append(((x1 + nx * di, y1 + ny * di), (ex, ey)))
    out = []
    for i in range(n):
        (p, r) = lines[i - 1]
        (q, s) = lines[i]
        den = r[0] * s[1] - r[1] * s[0]
        if abs(den) < 1e-9:
            out.append(q)
            continue
        t = ((q[0] - p[0]) * s[1] - (q[1] - p[1]) * s[0]) / den
        out.append((p[0] + t * r[0], p[1] + t * r[1]))
    return out


def fill_parts(ctx, parts, color):
    for p in parts:
        poly_path(ctx, p)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    set_c(ctx, color)
    ctx.fill()


def clip_parts(ctx, parts):
    for p in list(parts) + list(getattr(parts, "joins", ())):
        poly_path(ctx, p)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    ctx.clip()


class Inside(list):
    """The inside of an outlined union: one polygon per part, in the parts'
    order, and the strips where parts join (`joins`), which clip_parts
    includes; `edges` are the stretches of the parts' edges that are the
    union's edge, as (a, b) segments."""
    joins = ()
    edges = ()


def _covered(a, b, parts, i, eps=0.05):
    """The stretches of part i's edge a-b (as (t0, t1) of its length, merged)
    that other parts cover: there a step out of part i lands in another."""
    ex, ey = b[0] - a[0], b[1] - a[1]
    ln = math.hypot(ex, ey)
    nx, ny = ey / ln, -ex / ln  # outward for a counter-clockwise part
    px, py = a[0] + nx * eps, a[1] + ny * eps
    spans = []
    for j, q in enumerate(parts):
        if j == i:
            continue
        t0, t1 = 0.0, 1.0
        for m in range(len(q)):
            (qx, qy), (rx, ry) = q[m], q[(m + 1) % len(q)]
            fx, fy = rx - qx, ry - qy
            f0 = fx * (py - qy) - fy * (px - qx)  # >= 0: inside this edge of q
            df = fx * ey - fy * ex
            if abs(df) < 1e-12:
                if f0 < 0:
                    t0, t1 = 1.0, 0.0
                    break
                continue
            t = -f0 / df
            if df > 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
        if t1 - t0 > 1e-9:
            spans.append((t0, t1))
    merged = []
    for t0, t1 in sorted(spans):
        if merged and t0 <= merged[-1][1] + 1e-9:
            merged[-1] = (merged[-1][0], max(merged[-1][1], t1))
        else:
            merged.append((t0, t1))
    return merged


def outlined_parts(ctx, parts, fill, outline, width):
    """Union of convex parts: a flat fill and a dark outline `width` wide just
    inside the union's own edge, so that parts meeting or overlapping show no
    seam. Returns what lies inside the outline (Inside)."""
    fill_parts(ctx, parts, outline)
    ctx.push_group()
    fill_parts(ctx, parts, fill)
    # (cairo 1.16 strokes nothing with OPERATOR_CLEAR; DEST_OUT clears alike)
    ctx.set_operator(cairo.OPERATOR_DEST_OUT)
    ctx.set_source_rgba(0, 0, 0, 1)
    inner, joins, edges = Inside(), [], []
    for i, p in enumerate(parts):
        kept = set()
        for k in range(len(p)):
            a, b = p[k], p[(k + 1) % len(p)]
            covered = _covered(a, b, parts, i)
            if covered and covered[0][0] <= 1e-9 and covered[0][1] >= 1 - 1e-9:
                kept.add(k)  # wholly inside the union: no outline, nothing to keep clear
                continue
            edge = (b[0] - a[0], b[1] - a[1])
            ln = math.hypot(*edge)
            ux, uy = edge[0] / ln, edge[1] / ln
            at = lambda t: (a[0] + edge[0] * t, a[1] + edge[1] * t)  # noqa: E731
            # the open stretches carry the outline (square ends close the
            # union's inner corners); a covered one joins this part's inside
            # to the other's, short of the outline at its ends
            t = 0.0
            for t0, t1 in covered + [(1.0, 1.0)]:
                if t0 - t > 1e-9:
                    edges.append((at(t), at(t0)))
                    ctx.move_to(*at(t))
                    ctx.line_to(*at(t0))
                if t1 - t0 > 1e-9:
                    s0, s1 = t0 * ln + width, t1 * ln - width
                    if s1 > s0:
                        x0, y0 = a[0] + ux * s0, a[1] + uy * s0
                        x1, y1 = a[0] + ux * s1, a[1] + uy * s1
                        inx, iny = -uy * width, ux * width
                        joins.append([(x0, y0), (x1, y1), (x1 + inx, y1 + iny), (x0 + inx, y0 + iny)])
                t = max(t, t1)
        inner.append(inset_convex(p, width, kept))
    ctx.set_line_width(2 * width)
    ctx.set_line_cap(cairo.LINE_CAP_SQUARE)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.set_operator(cairo.OPERATOR_OVER)
    ctx.pop_group_to_source()
    ctx.paint()
    inner.joins, inner.edges = joins, edges
    return inner


def fill_vertical(ctx, y0, y1, c0, c1):
    """Fills the current path with a vertical gradient from c0 at y0 to c1 at y1."""
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, *c0)
    g.add_color_stop_rgba(1, *c1)
    ctx.set_source(g)
    ctx.fill()


def fill_stroke(ctx, fill, outline, width):
    """Fills the current path, then strokes its outline over the fill's edge."""
    set_c(ctx, fill)
    ctx.fill_preserve()
    set_c(ctx, outline)
    ctx.set_line_width(width)
    ctx.stroke()


def stroke_fill(ctx, fill, outline, width):
    """Strokes the current path with round joins, then fills it on top, so
    only the outer half of the line shows around the fill."""
    set_c(ctx, outline)
    ctx.set_line_width(width)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke_preserve()
    set_c(ctx, fill)
    ctx.fill()


def text_path(ctx, text, size, cx, cy, slant=cairo.FONT_SLANT_NORMAL, line=None):
    """Adds text centred on (cx, cy) in a y-down context; returns its extents.
    With `line`, the text stands where it would in that line, centred up and
    down as the line is (so pieces of one line share a baseline)."""
    ctx.select_font_face(FONT_FACE, slant, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    xb, yb, tw, th, xa, ya = ctx.text_extents(text)
    if line is not None:
        _, yb, _, th, _, _ = ctx.text_extents(line)
    ctx.move_to(cx - tw / 2 - xb, cy - th / 2 - yb)
    ctx.text_path(text)
    return tw, th


def fit_font(ctx, text, max_w, max_h, start):
    ctx.select_font_face(FONT_FACE, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    size = start
    while size > 4:
        ctx.set_font_size(size)
        xb, yb, tw, th, xa, ya = ctx.text_extents(text)
        if tw <= max_w and th <= max_h:
            return size
        size -= 1
    return size


def cartoon_text(ctx, text, cx, cy, size, fill, outline, owidth, highlight=None,
                 shadow=True, line=None):
    """Bold outlined lettering (y-down context); `line` as for text_path."""
    if shadow:
        ctx.save()
        ctx.translate(0, owidth * 0.6)
        text_path(ctx, text, size, cx, cy, line=line)
        dark = shade(outline, -0.35)
        stroke_fill(ctx, dark, dark, owidth * 2)
        ctx.restore()
    text_path(ctx, text, size, cx, cy, line=line)
    stroke_fill(ctx, fill, outline, owidth * 2)
    if highlight is not None:
        ctx.save()
        text_path(ctx, text, size, cx, cy, line=line)
        ctx.clip()
        xb, yb, tw, th, xa, ya = ctx.text_extents(line if line is not None else text)
        g = cairo.LinearGradient(0, cy - th / 2, 0, cy + th / 2)
        g.add_color_stop_rgba(0.0, *highlight)
        g.add_color_stop_rgba(0.45, highlight[0], highlight[1], highlight[2], 0.0)
        ctx.set_source(g)
        ctx.paint()
        ctx.restore()


def soft_highlight(ctx, x, y, w, h, alpha=0.35, color=(1, 1, 1)):
    """One soft highlight: a white ellipse fading out (y-down or y-up alike)."""
    ctx.save()
    ctx.translate(x + w / 2, y + h / 2)
    ctx.scale(w / 2, h / 2)
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0, color[0], color[1], color[2], alpha)
    g.add_color_stop_rgba(1, color[0], color[1], color[2], 0)
    ctx.set_source(g)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


class Rng:
    """Small deterministic generator (xorshift32) so runs never depend on Python's."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 12345) & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s

    def uniform(self, a=0.0, b=1.0):
        return a + (b - a) * (self.next() / 4294967296.0)

    def randint(self, a, b):
        return a + self.next() % (b - a + 1)

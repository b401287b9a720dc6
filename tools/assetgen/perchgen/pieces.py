"""Level pieces: wood, ice, glass, stone, painted shapes and bomb boxes.

What a piece is made of is its material in its level's file (what a tap
does to it: levels/materials.json), so that a picture never says otherwise:
a piece no tap takes is stone, bolted in place (or a ledge of ground); one
of wood is a crate, a plank or carved wood; of ice, ice or glass; a shaped
piece is carved wood, plain or painted; the bomb is a bomb box. The art in
the level file only picks among the looks of that material."""
import math
import zlib

import cairo

from . import levels, menu, shapes
from .catalog import NOT_OUTLINE, PIECES
from .common import (Rng, clip_parts, fill_stroke, hexc, inset_convex, mix, outlined_parts,
                     poly_path, set_c, shade, soft_highlight, yup)
from .registry import image_maker


def looks(material):
    """The looks a piece of that material may be drawn in; the first is the
    one art that names none gets."""
    table = levels.materials()
    if material not in table:
        raise SystemExit(f"no material {material!r} in {levels.MATERIALS}")
    return table[material]["looks"]


def material_of(image):
    """The material the level files give the piece; a piece of the title's
    tableau, in no level, names its own."""
    desc = PIECES[image]
    mats = levels.material_of_images()
    if image in mats:
        if "material" in desc:
            raise SystemExit(f"{image} names a material, but its level's pieces give it one")
        return mats[image]
    if "material" not in desc:
        raise SystemExit(f"{image} is in no level's pieces and names no material")
    return desc["material"]


def look_of(image):
    """(material, look): the look the art picks, which must be one of the
    material's."""
    material = material_of(image)
    finish = PIECES[image].get("look", looks(material)[0])
    if finish not in looks(material):
        raise SystemExit(f"{image} is drawn as {finish}, but its pieces are {material}: "
                         f"{' or '.join(looks(material))}")
    return material, finish

MATERIALS = {
    "wood": {"fill": hexc("#C98A4B"), "outline": hexc("#5E3617"), "dark": hexc("#A86A33"),
             "light": hexc("#E4AE70")},
    "ice": {"fill": hexc("#B8ECFA", 0.86), "outline": hexc("#2F8DB8"), "dark": hexc("#7FCDEB", 0.9),
            "light": hexc("#FFFFFF", 0.95)},
    "glass": {"fill": hexc("#BDF2D6", 0.80), "outline": hexc("#2E9C78"), "dark": hexc("#86DDB7", 0.9),
              "light": hexc("#FFFFFF", 0.95)},
    "stone": {"fill": hexc("#A3A8AE"), "outline": hexc("#41464D"), "dark": hexc("#80868D"),
              "light": hexc("#CBD0D5")},
    "red": {"fill": hexc("#E8564A"), "outline": hexc("#7A1E1A"), "dark": hexc("#C23E35"),
            "light": hexc("#FF9A8C")},
    "green": {"fill": hexc("#4FC46A"), "outline": hexc("#1C5E2C"), "dark": hexc("#39A154"),
              "light": hexc("#9BEBA9")},
    "purple": {"fill": hexc("#9A6BE0"), "outline": hexc("#3D2278"), "dark": hexc("#7E51C4"),
               "light": hexc("#CDB2FF")},
    "yellow": {"fill": hexc("#F6C342"), "outline": hexc("#7D5A0C"), "dark": hexc("#D9A425"),
               "light": hexc("#FFE79A")},
    "bomb": {"fill": hexc("#3B3D4A"), "outline": hexc("#15161C"), "dark": hexc("#2A2C36"),
             "light": hexc("#6B6E80")},
}


def line_w(w, h):
    return max(2.0, min(4.0, min(w, h) * 0.06))


def _grain(ctx, parts, w, h, m, rng, horizontal=True):
    ctx.save()
    clip_parts(ctx, parts)
    set_c(ctx, m["dark"])
    ctx.set_line_width(max(1.2, min(w, h) * 0.025))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    span = h if horizontal else w
    n = max(2, int(span / 11))
    for i in range(n):
        off = (i + 0.5) * span / n + rng.uniform(-2, 2)
        amp = rng.uniform(0.8, 2.5)
        ph = rng.uniform(0, 6.28)
        length = w if horizontal else h
        start = rng.uniform(-0.2, 0.3) * length
        end = start + rng.uniform(0.35, 0.8) * length
        steps = 12
        for k in range(steps + 1):
            u = start + (end - start) * k / steps
            v = off + amp * math.sin(ph + u * 0.07)
            x, y = (u, v) if horizontal else (v, u)
            if k == 0:
                ctx.move_to(x, y)
            else:
                ctx.line_to(x, y)
        ctx.stroke()
    # a knot or two
    for _ in range(1 if w * h < 6000 else 2):
        kx, ky = rng.uniform(0.2, 0.8) * w, rng.uniform(0.25, 0.75) * h
        r = max(1.5, min(w, h) * 0.05)
        ctx.save()
        ctx.translate(kx, ky)
        ctx.scale(1.6 if horizontal else 1.0, 1.0 if horizontal else 1.6)
        ctx.arc(0, 0, r, 0, 2 * math.pi)
        ctx.restore()
        ctx.stroke()
    ctx.restore()


def _highlight_in(ctx, parts, x, y, w, h, alpha):
    """A soft highlight that stays inside the parts."""
    ctx.save()
    clip_parts(ctx, parts)
    soft_highlight(ctx, x, y, w, h, alpha)
    ctx.restore()


def _top_highlight(ctx, parts, w, h, alpha=0.3):
    _highlight_in(ctx, parts, w * 0.04, h * 0.62, w * 0.5, h * 0.36, alpha)


def _lower_tint(ctx, h, colour, reach, bottom=None):
    """Paints a deeper tint up from the bottom edge (y up), from `bottom`
    (default: colour) to a clear `colour` at `reach` of the height."""
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgba(0, *(colour if bottom is None else bottom))
    g.add_color_stop_rgba(reach, colour[0], colour[1], colour[2], 0)
    ctx.set_source(g)
    ctx.paint()


def _nail(ctx, x, y, r, m):
    ctx.arc(x, y, r, 0, 2 * math.pi)
    set_c(ctx, m["outline"])
    ctx.fill()
    ctx.arc(x + r * 0.25, y + r * 0.25, r * 0.45, 0, 2 * math.pi)
    set_c(ctx, m["light"])
    ctx.fill()


def wood_crate(ctx, w, h, rng):
    m = MATERIALS["wood"]
    lw = line_w(w, h)
    outer = shapes.box(w, h)
    inner = outlined_parts(ctx, outer, m["fill"], m["outline"], lw)
    border = max(5.0, min(w, h) * 0.16)
    if min(w, h) > 3 * border + 6:
        _grain(ctx, inner, w, h, m, rng, horizontal=w >= h)
        # recessed middle panel with a diagonal brace
        x0, y0, x1, y1 = border, border, w - border, h - border
        ctx.rectangle(x0, y0, x1 - x0, y1 - y0)
        set_c(ctx, shade(m["fill"], -0.12))
        ctx.fill()
        ctx.save()
        ctx.rectangle(x0, y0, x1 - x0, y1 - y0)
        ctx.clip()
        bw = border * 0.9
        ang = math.atan2(y1 - y0, x1 - x0)
        ctx.translate(x0, y0)
        ctx.rotate(ang)
        diag = math.hypot(x1 - x0, y1 - y0)
        ctx.rectangle(-bw, -bw / 2, diag + 2 * bw, bw)
        fill_stroke(ctx, m["fill"], m["outline"], lw * 0.6)
        ctx.restore()
        ctx.rectangle(x0, y0, x1 - x0, y1 - y0)
        set_c(ctx, m["outline"])
        ctx.set_line_width(lw * 0.7)
        ctx.stroke()
        r = max(1.4, border * 0.18)
        for (nx, ny) in ((border / 2, border / 2), (w - border / 2, border / 2),
                         (border / 2, h - border / 2), (w - border / 2, h - border / 2)):
            _nail(ctx, nx, ny, r, m)
    else:
        _grain(ctx, inner, w, h, m, rng, horizontal=w >= h)
        r = max(1.3, min(w, h) * 0.09)
        if w >= h:
            for nx in (min(w, h) * 0.5, w - min(w, h) * 0.5):
                _nail(ctx, nx, h / 2, r, m)
        else:
            for ny in (w * 0.5, h - w * 0.5):
                _nail(ctx, w / 2, ny, r, m)
    _top_highlight(ctx, inner, w, h)


def wood_parts(ctx, parts, w, h, rng, horizontal=True):
    """A shaped wooden piece, carved from one block: one body, so one outline
    and no seams that would read as planks of their own."""
    m = MATERIALS["wood"]
    lw = line_w(w, h) * 0.9
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    _grain(ctx, inner, w, h, m, rng, horizontal)
    _top_highlight(ctx, inner, w, h)


def wood_plank(ctx, w, h, rng, parts=None):
    m = MATERIALS["wood"]
    parts = parts or shapes.box(w, h)
    lw = line_w(w, h) * (0.8 if h < 20 else 1.0)
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    _grain(ctx, inner, w, h, m, rng, horizontal=w >= h)
    if min(w, h) >= 10:
        r = max(1.2, min(w, h) * 0.11)
        e = min(w, h) * 0.5 + 2
        if w >= h:
            _nail(ctx, e, h / 2, r, m)
            _nail(ctx, w - e, h / 2, r, m)
        else:
            _nail(ctx, w / 2, e, r, m)
            _nail(ctx, w / 2, h - e, r, m)
    _top_highlight(ctx, inner, w, h, 0.3)


def icy(ctx, parts, w, h, rng, mat="ice"):
    if mat == "glass":
        glassy(ctx, parts, w, h, rng)
        return
    m = MATERIALS[mat]
    lw = line_w(w, h) * 0.85
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    ctx.save()
    clip_parts(ctx, inner)
    _lower_tint(ctx, h, m["dark"], 0.55)
    # glints: two diagonal streaks near the top left
    set_c(ctx, m["light"])
    s = min(w, h)
    for k, (a, b) in enumerate(((0.18, 0.16), (0.34, 0.07))):
        ctx.save()
        ctx.translate(w * a, h * (0.82 - 0.08 * k))
        ctx.rotate(-0.7)
        ctx.rectangle(-s * 0.04, -s * 0.25, s * b, s * 0.5)
        ctx.restore()
        ctx.fill()
    # a few hairline cracks
    set_c(ctx, mix(m["outline"], (1, 1, 1, 1), 0.45))
    ctx.set_line_width(max(0.8, s * 0.018))
    for _ in range(2):
        x, y = rng.uniform(0.45, 0.8) * w, rng.uniform(0.2, 0.5) * h
        ctx.move_to(x, y)
        for _ in range(3):
            x += rng.uniform(-0.12, 0.12) * w
            y += rng.uniform(0.04, 0.12) * h
            ctx.line_to(x, y)
        ctx.stroke()
    ctx.restore()
    soft = [inset_convex(p, lw * 0.6) for p in inner]
    _highlight_in(ctx, soft, w * 0.02, h * 0.5, w * 0.55, h * 0.55, 0.4)


def glassy(ctx, parts, w, h, rng):
    """Clear glass: a thin tint the sky shows through, edges that look thick
    and green, straight reflections across the whole pane and a bright
    bevel; no cracks, which are the ice's."""
    m = MATERIALS["glass"]
    lw = line_w(w, h) * 0.8
    fill = (m["fill"][0], m["fill"][1], m["fill"][2], 0.62)
    inner = outlined_parts(ctx, parts, fill, m["outline"], lw)
    s = min(w, h)
    ctx.save()
    clip_parts(ctx, inner)
    _lower_tint(ctx, h, (m["dark"][0], m["dark"][1], m["dark"][2], 0.55), 0.5)
    # the thickness of the glass shows along its edges
    band = max(2.0, s * 0.08)
    for a, b in inner.edges:
        ctx.move_to(*a)
        ctx.line_to(*b)
    set_c(ctx, (m["outline"][0], m["outline"][1], m["outline"][2], 0.3))
    ctx.set_line_width(2 * (band + lw))
    ctx.set_line_cap(cairo.LINE_CAP_SQUARE)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    # two straight reflections, a broad and a narrow one, across the pane
    d = math.hypot(w, h)
    for pos, width, alpha in ((0.3, 0.16, 0.5), (0.47, 0.06, 0.6)):
        ctx.save()
        ctx.translate(w * pos, h * 0.5)
        ctx.rotate(-0.62)
        ctx.rectangle(-width * s / 2, -d, width * s, 2 * d)
        ctx.restore()
        set_c(ctx, (1, 1, 1, alpha))
        ctx.fill()
    ctx.restore()
    # a bright bevel just inside the outline
    _bevel(ctx, parts, inner, band * 0.55, (1, 1, 1, 0.55), max(1.0, lw * 0.45), lw)
    # a sparkle near the upper right
    sx, sy, r = w * 0.78, h * 0.8, max(2.5, s * 0.07)
    ctx.save()
    clip_parts(ctx, inner)
    ctx.move_to(sx - r, sy)
    for k in range(1, 8):
        a = k * math.pi / 4
        rr = r if k % 2 == 0 else r * 0.25
        ctx.line_to(sx - rr * math.cos(a), sy + rr * math.sin(a))
    ctx.close_path()
    set_c(ctx, (1, 1, 1, 0.9))
    ctx.fill()
    ctx.restore()


IRON = {"fill": hexc("#4A5B7A"), "outline": hexc("#1C2230"), "light": hexc("#A3B6D4")}


def _bolt(ctx, x, y, r):
    """An iron bolt head sunk in the stone: its hole's shadow, a rim, a slot."""
    ctx.arc(x - r * 0.12, y - r * 0.12, r * 1.3, 0, 2 * math.pi)
    set_c(ctx, (0, 0, 0, 0.3))
    ctx.fill()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    fill_stroke(ctx, IRON["fill"], IRON["outline"], max(1.0, r * 0.28))
    ctx.arc(x, y, r * 0.62, math.pi * 0.55, math.pi * 1.05)
    set_c(ctx, IRON["light"])
    ctx.set_line_width(max(0.8, r * 0.22))
    ctx.stroke()
    ctx.move_to(x - r * 0.55, y - r * 0.55)
    ctx.line_to(x + r * 0.55, y + r * 0.55)
    set_c(ctx, IRON["outline"])
    ctx.set_line_width(max(1.0, r * 0.3))
    ctx.stroke()


def _bolt_spots(parts, r, margin, circle=False):
    """Where a fixed piece is bolted down: in each corner of its outline, as
    far in as the bolt needs; corners too close together share one bolt. A
    round stone has four, round its middle."""
    pts = [p for part in parts for p in part]
    xs, ys = [x for x, _ in pts], [y for _, y in pts]
    if circle:
        cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
        k = ((max(xs) - min(xs)) / 2 - margin) / math.sqrt(2)
        return [(cx + sx * k, cy + sy * k) for sx, sy in ((-1, 1), (1, 1), (1, -1), (-1, -1))]
    spots = []
    for part in parts:
        n = len(part)
        cx, cy = sum(x for x, _ in part) / n, sum(y for _, y in part) / n
        for i, (x, y) in enumerate(part):
            (ax, ay), (bx, by) = part[i - 1], part[(i + 1) % n]
            u = (ax - x, ay - y)
            v = (bx - x, by - y)
            lu, lv = math.hypot(*u), math.hypot(*v)
            if lu < 1e-6 or lv < 1e-6:
                continue
            cos_a = max(-1.0, min(1.0, (u[0] * v[0] + u[1] * v[1]) / (lu * lv)))
            angle = math.acos(cos_a)
            if angle > math.radians(150):
                continue  # no corner
            d = margin / math.sin(angle / 2)
            bis = (u[0] / lu + v[0] / lv, u[1] / lu + v[1] / lv)
            lb = math.hypot(*bis)
            if lb < 1e-6:
                continue
            # no further in than the part's middle
            d = min(d, math.hypot(cx - x, cy - y))
            spots.append((x + bis[0] / lb * d, y + bis[1] / lb * d))
    merged = []
    for p in spots:
        for i, q in enumerate(merged):
            if math.hypot(p[0] - q[0][0], p[1] - q[0][1]) < 2.6 * r:
                k = q[1] + 1
                merged[i] = (((q[0][0] * q[1] + p[0]) / k, (q[0][1] * q[1] + p[1]) / k), k)
                break
        else:
            merged.append((p, 1))
    return [p for p, _ in merged]


def stony(ctx, parts, w, h, rng, circle=False):
    """Stone, which only a fixed piece is: solid, with no crack that would
    say it can break, and bolted in place."""
    m = MATERIALS["stone"]
    lw = line_w(w, h)
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    ctx.save()
    clip_parts(ctx, inner)
    _lower_tint(ctx, h, m["dark"], 0.6, bottom=shade(m["dark"], -0.05))
    s = min(w, h)
    for _ in range(int(6 + w * h / 500)):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        r = rng.uniform(0.02, 0.05) * s
        ctx.arc(x, y, r, 0, 2 * math.pi)
        set_c(ctx, m["dark"] if rng.next() % 2 else m["light"])
        ctx.fill()
    soft_highlight(ctx, w * 0.08, h * 0.5, w * 0.5, h * 0.42, 0.45)
    ctx.restore()
    xs = [x for part in parts for x, _ in part]
    ys = [y for part in parts for _, y in part]
    thin = min(max(xs) - min(xs), max(ys) - min(ys))
    r = max(3.0, min(7.0, thin * 0.16))
    for x, y in _bolt_spots(parts, r, lw + r * 1.5, circle):
        _bolt(ctx, x, y, r)


def painted(ctx, parts, w, h, rng, mat):
    m = MATERIALS[mat]
    lw = line_w(w, h) * 0.9
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    ctx.save()
    clip_parts(ctx, inner)
    _lower_tint(ctx, h, m["dark"], 0.5)
    ctx.restore()
    light = (m["light"][0], m["light"][1], m["light"][2], 0.55)
    _bevel(ctx, parts, inner, lw * 1.6, light, max(1.0, lw * 0.5), lw)
    _highlight_in(ctx, inner, w * 0.05, h * 0.5, w * 0.6, h * 0.5, 0.35)


def _bevel(ctx, parts, inner, d, colour, width, lw):
    """A line d inside the outline (lw wide): each part's own, minus where it
    runs inside or along another part, so crossings and joins stay clean."""
    for i, p in enumerate(inner):
        ctx.push_group()
        poly_path(ctx, inset_convex(p, d))
        set_c(ctx, colour)
        ctx.set_line_width(width)
        ctx.stroke()
        ctx.set_operator(cairo.OPERATOR_CLEAR)
        for j, q in enumerate(parts):
            if j != i:
                poly_path(ctx, inset_convex(q, -(d + lw + 1.0)))
                ctx.fill()
        ctx.set_operator(cairo.OPERATOR_OVER)
        ctx.pop_group_to_source()
        ctx.save()
        clip_parts(ctx, inner)
        ctx.paint()
        ctx.restore()


def bomb_box(ctx, w, h, rng):
    m = MATERIALS["bomb"]
    lw = line_w(w, h)
    inner = outlined_parts(ctx, shapes.box(w, h), m["fill"], m["outline"], lw)
    ctx.save()
    clip_parts(ctx, inner)
    # hazard stripes along the bottom and top
    sh = max(4.0, h * 0.13)
    for (y0) in (lw, h - lw - sh):
        ctx.save()
        ctx.rectangle(0, y0, w, sh)
        ctx.clip()
        set_c(ctx, hexc("#F6C342"))
        ctx.paint()
        set_c(ctx, hexc("#1C1C22"))
        step = sh * 1.6
        x = -sh * 2
        while x < w + sh * 2:
            poly_path(ctx, [(x, y0), (x + step / 2, y0), (x + step / 2 + sh, y0 + sh), (x + sh, y0 + sh)])
            ctx.fill()
            x += step
        ctx.restore()
    # the bomb: a round bomb with a fuse and a spark
    cx, cy = w * 0.5, h * 0.47
    r = min(w * 0.3, (h - 2 * sh - 2 * lw) * 0.36)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("#111117"), hexc("#000000"), max(1.0, lw * 0.6))
    soft_highlight(ctx, cx - r * 0.7, cy + r * 0.05, r * 0.8, r * 0.7, 0.55)
    # cap and fuse
    ctx.rectangle(cx + r * 0.35, cy + r * 0.7, r * 0.45, r * 0.35)
    set_c(ctx, hexc("#6B6E80"))
    ctx.fill()
    ctx.move_to(cx + r * 0.58, cy + r * 1.02)
    ctx.curve_to(cx + r * 0.7, cy + r * 1.35, cx + r * 1.05, cy + r * 1.1, cx + r * 1.15, cy + r * 1.4)
    set_c(ctx, hexc("#D9B382"))
    ctx.set_line_width(max(1.2, r * 0.14))
    ctx.stroke()
    sx, sy = cx + r * 1.15, cy + r * 1.4
    for k in range(8):
        a = k * math.pi / 4
        ln = r * (0.32 if k % 2 == 0 else 0.2)
        ctx.move_to(sx, sy)
        ctx.line_to(sx + ln * math.cos(a), sy + ln * math.sin(a))
    set_c(ctx, hexc("#FFB020"))
    ctx.set_line_width(max(1.0, r * 0.09))
    ctx.stroke()
    ctx.arc(sx, sy, r * 0.1, 0, 2 * math.pi)
    set_c(ctx, hexc("#FFF3B0"))
    ctx.fill()
    ctx.restore()
    _top_highlight(ctx, inner, w, h, 0.18)


def wood_cross(ctx, w, h, rng, t):
    """A wooden cross carved from one block: one outline round both beams,
    each beam's grain along it."""
    m = MATERIALS["wood"]
    lw = line_w(w, h) * 0.9
    parts = shapes.cross(w, h, t)
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    for part, ((cx, cy), ang, hl, ht) in zip(inner, shapes.beam_frames(w, h, t)):
        ctx.save()
        clip_parts(ctx, [part])
        ctx.translate(cx, cy)
        ctx.rotate(ang)
        ctx.translate(-hl, -ht)
        _grain(ctx, [shapes.rect(0, 0, 2 * hl, 2 * ht)], 2 * hl, 2 * ht, m, rng)
        ctx.restore()
    _top_highlight(ctx, inner, w, h)


def wheel(ctx, parts, w, h, rng):
    """A wooden cart wheel: dark tyre, rim, six spokes and a hub."""
    m = MATERIALS["wood"]
    lw = line_w(w, h)
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    xs = [x for x, _ in parts[0]]
    cx, cy, r = w / 2, h / 2, (max(xs) - min(xs)) / 2
    tyre = max(3.0, r * 0.16)
    ctx.save()
    clip_parts(ctx, inner)
    ctx.arc(cx, cy, r - lw / 2 - tyre / 2, 0, 2 * math.pi)
    set_c(ctx, hexc("#3B3D4A"))
    ctx.set_line_width(tyre)
    ctx.stroke()
    rim = r - lw - tyre
    ctx.arc(cx, cy, rim * 0.82, 0, 2 * math.pi)
    set_c(ctx, shade(m["fill"], -0.18))
    ctx.fill()
    set_c(ctx, m["fill"])
    ctx.set_line_width(max(2.0, r * 0.12))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    turn = rng.uniform(0, math.pi / 3)
    for k in range(6):
        a = turn + k * math.pi / 3
        ctx.move_to(cx, cy)
        ctx.line_to(cx + rim * 0.85 * math.cos(a), cy + rim * 0.85 * math.sin(a))
    ctx.stroke()
    ctx.arc(cx, cy, rim * 0.82, 0, 2 * math.pi)
    set_c(ctx, m["outline"])
    ctx.set_line_width(max(1.0, lw * 0.6))
    ctx.stroke()
    ctx.arc(cx, cy, r * 0.2, 0, 2 * math.pi)
    fill_stroke(ctx, m["light"], m["outline"], max(1.0, lw * 0.7))
    ctx.restore()
    _top_highlight(ctx, inner, w, h, 0.25)


def draw_circle_piece(ctx, w, h, rng, mat):
    parts = shapes.circle_poly(w, h, 48)
    if mat == "stone":
        stony(ctx, parts, w, h, rng, circle=True)
    elif mat == "wheel":
        wheel(ctx, parts, w, h, rng)
    else:
        icy(ctx, parts, w, h, rng, mat)


@image_maker(*PIECES)
def piece(ctx, w, h, name):
    """The piece's material from its level's pieces, its look and outline
    from its art; its randomness seeded by its name."""
    _, finish = look_of(name)
    if finish == "ledge":
        menu.ledge(ctx, w, h, PIECES[name]["grass"])
        return
    yup(ctx, h)
    _draw(ctx, w, h, dict(PIECES[name], look=finish), Rng(zlib.crc32(name.encode("utf-8"))))


def _draw(ctx, w, h, desc, rng):
    look = desc["look"]
    shape = desc.get("shape", "box")
    params = {k: v for k, v in desc.items() if k not in NOT_OUTLINE}
    if ("inset" in params or "within" in params) and not params.get("turn"):
        # drawn in part of the image, the rest left clear (see shapes.placed)
        x0, y0, x1, y1 = shapes.placed(w, h, params)
        ctx.save()
        ctx.translate(x0, y0)
        _draw(ctx, x1 - x0, y1 - y0, {k: v for k, v in desc.items() if k not in ("inset", "within")}, rng)
        ctx.restore()
        return
    if shape == "circle":
        draw_circle_piece(ctx, w, h, rng, look)
        return
    if shape == "cross" and look == "wood":
        wood_cross(ctx, w, h, rng, params.get("t", 0.2))
        return
    parts = shapes.parts_for(shape, w, h, params)
    if look == "crate":
        wood_crate(ctx, w, h, rng)
    elif look == "plank":
        wood_plank(ctx, w, h, rng, parts if shape != "box" else None)
    elif look == "wood":
        wood_parts(ctx, parts, w, h, rng, horizontal=w >= h)
    elif look in ("ice", "glass"):
        icy(ctx, parts, w, h, rng, look)
    elif look == "stone":
        stony(ctx, parts, w, h, rng)
    elif look == "bomb":
        bomb_box(ctx, w, h, rng)
    else:
        painted(ctx, parts, w, h, rng, look)

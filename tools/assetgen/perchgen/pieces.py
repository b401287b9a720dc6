"""Level pieces: wood, ice, glass, stone, painted shapes and bomb boxes."""
import math
import zlib

import cairo

from . import shapes
from .catalog import PIECES
from .common import (Rng, clip_parts, fill_stroke, hexc, inset_convex, mix, outlined_parts,
                     poly_path, set_c, shade, soft_highlight, yup)
from .registry import image_maker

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


def wood_parts(ctx, parts, w, h, rng, horizontal=True, seams=True):
    m = MATERIALS["wood"]
    lw = line_w(w, h) * 0.9
    # wooden shapes are boards nailed together: their seams show, unless the
    # piece is carved from one block
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw, seams=seams)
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


def wood_boards(ctx, parts, w, h, rng):
    """A block of horizontal boards, each with its grain and two nails."""
    m = MATERIALS["wood"]
    lw = line_w(w, h)
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    n = max(1, int(round(h / 34)))
    bh = (h - 2 * lw) / n
    ctx.save()
    clip_parts(ctx, inner)
    for i in range(n):
        y0 = lw + i * bh
        set_c(ctx, shade(m["fill"], 0.06 if i % 2 else -0.04))
        ctx.rectangle(0, y0, w, bh)
        ctx.fill()
        set_c(ctx, m["dark"])
        ctx.set_line_width(max(1.2, bh * 0.05))
        for k in range(2):
            yy = y0 + bh * (0.35 + 0.3 * k) + rng.uniform(-1.5, 1.5)
            x0 = rng.uniform(0.1, 0.3) * w
            ctx.move_to(x0, yy)
            ctx.curve_to(x0 + w * 0.2, yy + 2, x0 + w * 0.35, yy - 2, x0 + w * rng.uniform(0.5, 0.65), yy)
            ctx.stroke()
        if i:
            ctx.move_to(0, y0)
            ctx.line_to(w, y0)
            set_c(ctx, m["outline"])
            ctx.set_line_width(lw * 0.7)
            ctx.stroke()
        r = max(1.5, bh * 0.08)
        for nx in (lw + bh * 0.35, w - lw - bh * 0.35):
            _nail(ctx, nx, y0 + bh / 2, r, m)
    ctx.restore()
    _top_highlight(ctx, inner, w, h, 0.25)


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
    edge = (m["outline"][0], m["outline"][1], m["outline"][2], 0.3)
    for part in inner:
        poly_path(ctx, part)
        set_c(ctx, edge)
        ctx.set_line_width(2 * band)
        ctx.stroke()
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
    for part in inner:
        poly_path(ctx, inset_convex(part, band * 0.55))
        set_c(ctx, (1, 1, 1, 0.55))
        ctx.set_line_width(max(1.0, lw * 0.45))
        ctx.stroke()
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


def stony(ctx, parts, w, h, rng, circle=False):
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
    # one crack
    set_c(ctx, m["outline"])
    ctx.set_line_width(max(1.0, s * 0.03))
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    x, y = rng.uniform(0.55, 0.75) * w, h * 0.98
    ctx.move_to(x, y)
    for _ in range(3):
        x += rng.uniform(-0.1, 0.1) * w
        y -= rng.uniform(0.1, 0.18) * h
        ctx.line_to(x, y)
    ctx.stroke()
    soft_highlight(ctx, w * 0.08, h * 0.5, w * 0.5, h * 0.42, 0.45)
    ctx.restore()


def painted(ctx, parts, w, h, rng, mat):
    m = MATERIALS[mat]
    lw = line_w(w, h) * 0.9
    inner = outlined_parts(ctx, parts, m["fill"], m["outline"], lw)
    ctx.save()
    clip_parts(ctx, inner)
    _lower_tint(ctx, h, m["dark"], 0.5)
    ctx.restore()
    # a bevel line inside the outline: each part's own, minus where it runs
    # inside or along another part, so crossings and seams stay clean
    bd = lw * 1.6
    bev = [inset_convex(p, bd) for p in inner]
    light = (m["light"][0], m["light"][1], m["light"][2], 0.55)
    for i, p in enumerate(bev):
        ctx.push_group()
        poly_path(ctx, p)
        set_c(ctx, light)
        ctx.set_line_width(max(1.0, lw * 0.5))
        ctx.stroke()
        ctx.set_operator(cairo.OPERATOR_CLEAR)
        for j, q in enumerate(parts):
            if j != i:
                poly_path(ctx, inset_convex(q, -(bd + 1.0)))
                ctx.fill()
        ctx.set_operator(cairo.OPERATOR_OVER)
        ctx.pop_group_to_source()
        ctx.save()
        clip_parts(ctx, inner)
        ctx.paint()
        ctx.restore()
    _highlight_in(ctx, inner, w * 0.05, h * 0.5, w * 0.6, h * 0.5, 0.35)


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


def crossed_beams(ctx, w, h, rng, look, t):
    """A cross as two beams of one material, the falling one laid first and
    the rising one over it, casting a little shadow on it; each beam is drawn
    as a straight piece of its own."""
    frames = list(reversed(shapes.beam_frames(w, h, t)))
    lower = shapes.cross(w, h, t)[1]

    def into_frame(frame):
        (cx, cy), ang, hl, ht = frame
        ctx.translate(cx, cy)
        ctx.rotate(ang)
        ctx.translate(-hl, -ht)
        return 2 * hl, 2 * ht

    for k, frame in enumerate(frames):
        if k:
            ctx.save()
            poly_path(ctx, lower)
            ctx.clip()
            bw, bh = into_frame(frame)
            ctx.rectangle(bh * 0.1, -bh * 0.22, bw - bh * 0.2, bh)
            set_c(ctx, (0, 0, 0, 0.22))
            ctx.fill()
            ctx.restore()
        ctx.save()
        bw, bh = into_frame(frame)
        if look == "wood":
            wood_plank(ctx, bw, bh, rng)
        elif look == "stone":
            stony(ctx, shapes.box(bw, bh), bw, bh, rng)
        else:
            icy(ctx, shapes.box(bw, bh), bw, bh, rng, look)
        ctx.restore()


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
    """The piece's look and outline from the catalog; its randomness seeded
    by its name."""
    yup(ctx, h)
    _draw(ctx, w, h, PIECES[name], Rng(zlib.crc32(name.encode("utf-8"))))


def _draw(ctx, w, h, desc, rng):
    look = desc["look"]
    shape = desc.get("shape", "box")
    params = {k: v for k, v in desc.items() if k not in ("look", "shape")}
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
    if shape == "cross":
        crossed_beams(ctx, w, h, rng, look, params.get("t", 0.2))
        return
    parts = shapes.parts_for(shape, w, h, params)
    if look == "crate":
        wood_crate(ctx, w, h, rng)
    elif look == "boards":
        wood_boards(ctx, parts, w, h, rng)
    elif look == "plank":
        wood_plank(ctx, w, h, rng, parts if shape != "box" else None)
    elif look == "wood":
        wood_parts(ctx, parts, w, h, rng, horizontal=w >= h, seams=params.get("seams", True))
    elif look in ("ice", "glass"):
        icy(ctx, parts, w, h, rng, look)
    elif look == "stone":
        stony(ctx, parts, w, h, rng)
    elif look == "bomb":
        bomb_box(ctx, w, h, rng)
    else:
        painted(ctx, parts, w, h, rng, look)

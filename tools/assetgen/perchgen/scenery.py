"""Skies, ground, sun, cloud, moon and stars."""
import contextlib
import math

import cairo

from .registry import image_maker, maker
from .common import (rrect_path as rrect, Rng, ellipse_path, fill_stroke, fill_vertical, hexc,
                     save_png, set_c, shade, soft_highlight, surface)

W, H = 768, 1024
# Beyond the picture, on a screen of another shape, the game's margins show
# the scenery continued: each backdrop (and the ground strip) is drawn once
# more, a picture's width further to each side and half its height further
# above and below, at half the resolution ("margin/NAME"; the game blurs it
# the more the farther out), without its props: no clouds, stars or low sun.
MARGIN_PIXEL = 2  # design units per pixel of a margin picture


class Region:
    """What a drawing covers, in the picture's own units (y down): the picture
    itself, or the picture and its margins."""

    def __init__(self, w, h, margin):
        self.margin = margin
        self.x0, self.x1 = (-w, 2 * w) if margin else (0, w)
        self.y0, self.y1 = (-h / 2, 1.5 * h) if margin else (0, h)

    def props(self, ctx):
        """A context for a prop: drawn in the picture, left out of its margins
        (but its random numbers are still drawn, so that what follows is the same)."""
        @contextlib.contextmanager
        def drawn():
            if not self.margin:
                yield
                return
            ctx.push_group()
            try:
                yield
            finally:
                ctx.pop_group()
        return drawn()


def margin_surface(w, h):
    """A surface for the margin picture of a w x h picture, in its units."""
    s, ctx = surface(round(3 * w / MARGIN_PIXEL), round(2 * h / MARGIN_PIXEL))
    ctx.scale(s.get_width() / (3 * w), s.get_height() / (2 * h))
    ctx.translate(w, h / 2)
    return s, ctx


def _sky(ctx, stops):
    g = cairo.LinearGradient(0, 0, 0, H)
    for t, c in stops:
        g.add_color_stop_rgba(t, *c)
    ctx.set_source(g)
    ctx.paint()  # beyond the picture the gradient keeps its end colours


def _hills(ctx, region, y, amp, color, outline, waves=3, phase=0.0):
    """A range of hills with its top at about y; its outline is stroked only
    along the top: the sides and the foot lie outside what is drawn."""
    steps = 48
    first = math.floor(region.x0 / W * steps) - 1
    last = math.ceil(region.x1 / W * steps) + 1
    foot = region.y1 + 8
    ctx.move_to(W * first / steps, foot)
    for i in range(first, last + 1):
        x = W * i / steps
        v = y - amp * (0.55 * math.sin(phase + x / W * math.pi * waves) +
                       0.45 * math.sin(phase * 1.7 + x / W * math.pi * waves * 2.3 + 1.0))
        ctx.line_to(x, v)
    ctx.line_to(W * last / steps, foot)
    ctx.close_path()
    fill_stroke(ctx, color, outline, 3)


def _flat_clouds(ctx, spots, color):
    """One flat cloud at each (x, y, size)."""
    for (x, y, s) in spots:
        for dx, dy, r in ((-0.5, 0, 0.32), (-0.15, -0.18, 0.42), (0.25, -0.1, 0.36), (0.55, 0.02, 0.26)):
            ctx.arc(x + dx * s, y + dy * s, r * s, 0, 2 * math.pi)
            ctx.close_path()
        ctx.rectangle(x - 0.5 * s, y - 0.05 * s, 1.05 * s, 0.3 * s)
        set_c(ctx, color)
        ctx.fill()


def _soil_band(ctx, region):
    """The ground strip ends 27 points above the screen's bottom edge; the sky
    continues it there in the soil's own colours (and below, in the margin)."""
    ctx.rectangle(region.x0, H - 40, region.x1 - region.x0, region.y1 - (H - 40))
    fill_vertical(ctx, H - 40, H, hexc("#7E4D26"), hexc("#6E4220"))


def _trees(ctx, base_y, rng, color, n=7):
    for i in range(n):
        x = rng.uniform(20, W - 20)
        hgt = rng.uniform(40, 80)
        ctx.rectangle(x - 3, base_y - hgt * 0.35, 6, hgt * 0.35 + 30)
        set_c(ctx, shade(color, -0.35))
        ctx.fill()
        ctx.arc(x, base_y - hgt * 0.5, hgt * 0.3, 0, 2 * math.pi)
        set_c(ctx, color)
        ctx.fill()


BACKDROPS = ["bg.png", "bg1.png", "bg2.png", "bg3.png", "bg4.png"]


def _backdrop(out_dir, name, seed, sky, draw):
    """A full-screen background, or (name "margin/...") its margin picture:
    the sky, then draw(ctx, rng, region), then the soil band."""
    region = Region(W, H, name.startswith("margin/"))
    s, ctx = margin_surface(W, H) if region.margin else surface(W, H)
    rng = Rng(seed)
    _sky(ctx, sky)
    draw(ctx, rng, region)
    _soil_band(ctx, region)
    save_png(s, f"{out_dir}/{name}")


def _day(ctx, rng, region):
    with region.props(ctx):
        _flat_clouds(ctx, ((120, 300, 90), (520, 190, 120), (660, 420, 70), (300, 520, 60)),
                     hexc("#FFFFFF", 0.55))
    _hills(ctx, region, 700, 40, hexc("#9BD58A"), hexc("#7DBB6E"), 2.2, 0.4)
    _trees(ctx, 760, rng, hexc("#5FAE52"), 6)
    _hills(ctx, region, 758, 30, hexc("#7CC46A"), hexc("#5EA64F"), 3.1, 1.9)


def _mountains(ctx, rng, region):
    # far mountains with snow caps
    for (x, peak, base, col) in ((140, 560, 860, "#8FA9C8"), (420, 480, 860, "#7F9BBE"),
                                 (650, 590, 860, "#98B2CF")):
        ctx.move_to(x - 260, base)
        ctx.line_to(x, peak)
        ctx.line_to(x + 260, base)
        ctx.close_path()
        set_c(ctx, hexc(col))
        ctx.fill()
        ctx.move_to(x - 58, peak + 58 * 300 / 260)
        ctx.line_to(x, peak)
        ctx.line_to(x + 58, peak + 58 * 300 / 260)
        for k in range(4):
            ctx.line_to(x + 58 - k * 38, peak + 58 * 300 / 260 + (12 if k % 2 == 0 else 0))
        ctx.close_path()
        set_c(ctx, hexc("#F4F8FF"))
        ctx.fill()
    with region.props(ctx):
        _flat_clouds(ctx, ((160, 250, 80), (560, 330, 100)), hexc("#FFFFFF", 0.6))
    _hills(ctx, region, 800, 35, hexc("#A7D66E"), hexc("#86BB52"), 2.6, 2.2)
    _hills(ctx, region, 860, 25, hexc("#8CC657"), hexc("#6FA843"), 3.6, 0.7)


def _dots(ctx, rng, n, ymax, color, rmax=2.0):
    for _ in range(n):
        x, y = rng.uniform(0, W), rng.uniform(0, ymax)
        r = rng.uniform(0.6, rmax)
        ctx.arc(x, y, r, 0, 2 * math.pi)
        set_c(ctx, (color[0], color[1], color[2], rng.uniform(0.4, 0.95)))
        ctx.fill()


def _night(ctx, rng, region):
    with region.props(ctx):
        _dots(ctx, rng, 120, 760, (1, 1, 0.9))
    _hills(ctx, region, 690, 40, hexc("#1E2A5C"), hexc("#151F48"), 2.4, 0.9)
    _trees(ctx, 748, rng, hexc("#18244F"), 6)
    _hills(ctx, region, 745, 28, hexc("#17214B"), hexc("#0F173A"), 3.3, 2.6)


def _sunset(ctx, rng, region):
    with region.props(ctx):
        # a big low sun behind the hills
        ctx.arc(520, 690, 130, 0, 2 * math.pi)
        set_c(ctx, hexc("#FFE9A8", 0.8))
        ctx.fill()
        _flat_clouds(ctx, ((150, 360, 110), (600, 260, 90)), hexc("#FFC3A0", 0.55))
    _hills(ctx, region, 690, 38, hexc("#A2466A"), hexc("#7E3354"), 2.0, 1.3)
    _trees(ctx, 752, rng, hexc("#5C2442"), 5)
    _hills(ctx, region, 748, 26, hexc("#7A3358"), hexc("#5C2442"), 3.4, 0.2)


def _aurora(ctx, rng, region):
    with region.props(ctx):
        _dots(ctx, rng, 70, 520, (0.9, 1, 1), 1.6)
    # aurora ribbons, on across the margins
    first, last = math.floor(region.x0 / W * 60), math.ceil(region.x1 / W * 60)
    for k, (col, y0, amp) in enumerate((("#5CF2B0", 240, 60), ("#7FD3FF", 330, 45),
                                        ("#C48CFF", 180, 40))):
        ctx.save()
        path = []
        for i in range(first, last + 1):
            x = W * i / 60
            path.append((x, y0 + amp * math.sin(x / W * math.pi * (2 + k) + k)))
        ctx.move_to(*path[0])
        for p in path[1:]:
            ctx.line_to(*p)
        for p in reversed(path):
            ctx.line_to(p[0], p[1] + 110 + 30 * math.sin(p[0] / 90.0 + k))
        ctx.close_path()
        g = cairo.LinearGradient(0, y0 - amp, 0, y0 + amp + 140)
        c = hexc(col)
        g.add_color_stop_rgba(0, c[0], c[1], c[2], 0.0)
        g.add_color_stop_rgba(0.35, c[0], c[1], c[2], 0.45)
        g.add_color_stop_rgba(1, c[0], c[1], c[2], 0.0)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()
    _hills(ctx, region, 690, 45, hexc("#17404A"), hexc("#0D2B33"), 2.2, 2.0)
    # autumn trees on the near hill
    _trees(ctx, 752, rng, hexc("#D9772B"), 6)
    _hills(ctx, region, 750, 22, hexc("#1F4F4C"), hexc("#123633"), 3.0, 0.5)


# name: seed, sky (gradient stops), the scenery over it
_SKIES = {
    "bg.png": (11, [(0, hexc("#4FB3F0")), (0.55, hexc("#A6DDF8")), (1, hexc("#E6F7FF"))], _day),
    "bg1.png": (12, [(0, hexc("#3FA7E0")), (0.6, hexc("#9FE0F0")), (1, hexc("#F4FBE8"))], _mountains),
    "bg2.png": (13, [(0, hexc("#0B1640")), (0.6, hexc("#24337A")), (1, hexc("#4A4E9C"))], _night),
    "bg3.png": (14, [(0, hexc("#5B3A8C")), (0.35, hexc("#E0677A")), (0.62, hexc("#FFA65C")),
                     (1, hexc("#FFE08A"))], _sunset),
    "bg4.png": (15, [(0, hexc("#06202E")), (0.55, hexc("#0E4453")), (1, hexc("#2A6E6A"))], _aurora),
}


@maker(*BACKDROPS)
def backdrop(manifest, out_dir, name):
    _backdrop(out_dir, name, *_SKIES[name])


@maker(*(f"margin/{n}" for n in BACKDROPS), one_size=True)
def backdrop_margin(manifest, out_dir, name):
    _backdrop(out_dir, name, *_SKIES[name.split("/", 1)[1]])


def grass_blades(ctx, rng, n, x0, x1, h0, h1, lean, foot):
    """n blades of grass standing on y = foot (y down) between x0 and x1,
    h0 to h1 tall, their tips leaning up to `lean` either way."""
    for i in range(n):
        x = rng.uniform(x0, x1)
        hh = rng.uniform(h0, h1)
        ctx.move_to(x - 2.5, foot)
        ctx.line_to(x + rng.uniform(-lean, lean), foot - hh)
        ctx.line_to(x + 2.5, foot)
        ctx.close_path()
        set_c(ctx, hexc("#4FAE34") if i % 3 else hexc("#6FCB48"))
        ctx.fill()


def _ground(ctx, w, h, region):
    """The grassy strip; its soil and grass band run on to each side through
    the margins (below it, the backdrop's own soil goes on, as in the picture)."""
    rng = Rng(21)
    body_top = 15  # the body's top edge lies 15 pixels below the image top
    lip = body_top + 16
    x0, x1 = region.x0, region.x1
    # soil
    ctx.rectangle(x0, lip - 4, x1 - x0, h - (lip - 4))
    set_c(ctx, hexc("#9A6234"))
    ctx.fill()
    ctx.rectangle(x0, lip, x1 - x0, h - lip)
    fill_vertical(ctx, lip, h, hexc("#B07240"), hexc("#7A4A24"))
    for _ in range(70):
        x, y = rng.uniform(0, w), rng.uniform(lip + 10, h - 6)
        rx, ry = rng.uniform(4, 10), rng.uniform(3, 6)
        ellipse_path(ctx, x, y, rx, ry)
        set_c(ctx, hexc("#6B3F1E", 0.5) if rng.next() % 2 else hexc("#C98B55", 0.5))
        ctx.fill()
    # grass band from the body's top down, with a scalloped lower edge; its
    # ends lie beyond what is drawn, so that no outline runs down an edge
    n = 32
    first, last = math.floor(x0 / w * n) - 1, math.ceil(x1 / w * n) + 1
    ctx.move_to(w * first / n, body_top)
    ctx.line_to(w * last / n, body_top)
    for i in range(last, first - 1, -1):
        ctx.line_to(w * i / n, lip + (6 if i % 2 else 0))
    ctx.close_path()
    fill_stroke(ctx, hexc("#5DBB3F"), hexc("#3A8A26"), 2.5)
    ctx.rectangle(x0, body_top + 1, x1 - x0, 5)
    set_c(ctx, hexc("#8EDB5F"))
    ctx.fill()
    # blades above the body's top: things resting on the ground stand in them
    grass_blades(ctx, rng, 150, 0, w, 6, body_top, 4, body_top + 3)
    # little flowers
    for _ in range(9):
        x = rng.uniform(10, w - 10)
        y = body_top + rng.uniform(-6, 2)
        for k in range(5):
            a = k * 2 * math.pi / 5
            ctx.arc(x + 3 * math.cos(a), y + 3 * math.sin(a), 2.2, 0, 2 * math.pi)
            ctx.close_path()
        set_c(ctx, hexc("#FFFFFF") if rng.next() % 2 else hexc("#FFE45C"))
        ctx.fill()
        ctx.arc(x, y, 1.6, 0, 2 * math.pi)
        set_c(ctx, hexc("#FF9A1F"))
        ctx.fill()


@image_maker("bgground.png")
def ground(ctx, w, h, name):
    _ground(ctx, w, h, Region(w, h, False))


@maker("margin/bgground.png", one_size=True)
def ground_margin(manifest, out_dir, name):
    w, h = manifest.size("bgground.png")
    s, ctx = margin_surface(w, h)
    _ground(ctx, w, h, Region(w, h, True))
    save_png(s, f"{out_dir}/{name}")


@image_maker("bgsun.png")
def sun(ctx, w, h, name):
    cx, cy = w / 2, h / 2
    r = min(w, h) * 0.3
    for k in range(12):
        a = k * math.pi / 6
        ctx.move_to(cx + r * 1.1 * math.cos(a - 0.13), cy + r * 1.1 * math.sin(a - 0.13))
        ctx.line_to(cx + r * 1.6 * math.cos(a), cy + r * 1.6 * math.sin(a))
        ctx.line_to(cx + r * 1.1 * math.cos(a + 0.13), cy + r * 1.1 * math.sin(a + 0.13))
        ctx.close_path()
    fill_stroke(ctx, hexc("#FFC934"), hexc("#E89A00"), 2)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("#FFE04A"), hexc("#E89A00"), 3)
    soft_highlight(ctx, cx - r * 0.75, cy - r * 0.8, r * 0.9, r * 0.8, 0.6)
    # a friendly face
    for dx in (-0.33, 0.33):
        ctx.arc(cx + dx * r, cy - 0.08 * r, r * 0.09, 0, 2 * math.pi)
        set_c(ctx, hexc("#7A4A00"))
        ctx.fill()
    ctx.arc(cx, cy + 0.12 * r, r * 0.35, 0.15 * math.pi, 0.85 * math.pi)
    set_c(ctx, hexc("#7A4A00"))
    ctx.set_line_width(2.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    for dx in (-0.55, 0.55):
        ctx.arc(cx + dx * r, cy + 0.2 * r, r * 0.12, 0, 2 * math.pi)
        set_c(ctx, hexc("#FF9A5C", 0.6))
        ctx.fill()


@image_maker("bgcloud.png")
def cloud(ctx, w, h, name):
    sx, sy = w / 200.0, h / 100.0
    blobs = [(52, 60, 27), (92, 44, 36), (136, 50, 30), (160, 64, 22)]

    def path(grow):
        for (x, y, r) in blobs:
            ctx.new_sub_path()
            ctx.save()
            ctx.scale(sx, sy)
            ctx.arc(x, y, r + grow, 0, 2 * math.pi)
            ctx.restore()
        ctx.save()
        ctx.scale(sx, sy)
        rrect(ctx, 28 - grow, 52 - grow, 152 + 2 * grow, 38 + 2 * grow, 19 + grow)
        ctx.restore()

    path(0)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    set_c(ctx, hexc("#9CC8E6"))
    ctx.fill()
    path(-3)
    set_c(ctx, hexc("#FFFFFF"))
    ctx.fill()
    ctx.save()
    path(-3)
    ctx.clip()
    ctx.rectangle(0, 0.74 * h, w, h)
    set_c(ctx, hexc("#E3F1FB"))
    ctx.fill()
    ctx.restore()


@image_maker("moon.png")
def moon(ctx, w, h, name):
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.42
    soft_highlight(ctx, cx - r * 1.2, cy - r * 1.2, r * 2.4, r * 2.4, 0.35, (1, 1, 0.8))
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("#FFF4C2"), hexc("#C9B56A"), 3)
    for (dx, dy, rr) in ((-0.3, -0.2, 0.18), (0.28, 0.25, 0.13), (0.1, -0.45, 0.09), (-0.15, 0.42, 0.1)):
        ctx.arc(cx + dx * r, cy + dy * r, rr * r, 0, 2 * math.pi)
        set_c(ctx, hexc("#EADB98"))
        ctx.fill()
    soft_highlight(ctx, cx - r * 0.8, cy - r * 0.85, r * 0.9, r * 0.8, 0.5)


def star_path(ctx, cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        a = rot + k * math.pi / n
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        if k == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()


@image_maker("main_star.png")
def night_star(ctx, w, h, name):
    cx, cy = w / 2, h / 2
    soft_highlight(ctx, 0, 0, w, h, 0.5, (1, 1, 0.8))
    star_path(ctx, cx, cy, w * 0.42, w * 0.12, 4, -math.pi / 2)
    fill_stroke(ctx, hexc("#FFF6B0"), hexc("#E8C24A"), 1.5)

"""The chick in its three moods; one outline, the body "angry" follows it."""
import math

import cairo

from . import shapes
from .registry import maker
from .catalog import CHICK_SHAPE
from .common import ellipse_path, fill_stroke, hexc, save_png, set_c, shade, soft_highlight, surface, yup

YELLOW = hexc("#FFD43B")
OUTLINE = hexc("#8A5A00")
ORANGE = hexc("#FF8A1F")
ORANGE_D = hexc("#B24E00")
CHEEK = hexc("#FF9E9E", 0.7)
EYE = hexc("#2A1A10")


def _outline_path(ctx, w, h):
    """A smooth path through the egg's points (it lies on them); the body
    polygon is this egg with the feet below it."""
    pts = shapes.chick_egg(w, h, CHICK_SHAPE["base"], CHICK_SHAPE["top"])
    n = len(pts)
    mids = [((pts[i][0] + pts[(i + 1) % n][0]) / 2, (pts[i][1] + pts[(i + 1) % n][1]) / 2) for i in range(n)]
    ctx.move_to(*mids[-1])
    for i in range(n):
        p = pts[i]
        m = mids[i]
        ctx.curve_to(mids[i - 1][0] + (p[0] - mids[i - 1][0]) * 0.9, mids[i - 1][1] + (p[1] - mids[i - 1][1]) * 0.9,
                     m[0] + (p[0] - m[0]) * 0.9, m[1] + (p[1] - m[1]) * 0.9, m[0], m[1])
    ctx.close_path()


def draw_chick(w, h, mood):
    s, ctx = surface(w, h)
    yup(ctx, h)
    base = CHICK_SHAPE["base"] * h
    top = CHICK_SHAPE["top"] * h
    hh = (top - base) / 0.8  # the bird's own height scale

    def Y(k):
        return base + hh * k - hh * 8 / 120

    lw = 3.2
    cx = w / 2
    # feet: the toes run down from under the egg to where the body ends; the
    # wide stroke's round cap just reaches it
    toe = CHICK_SHAPE["feet"] * h + 5.5 / 2
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    # each foot's outer toe ends where the body's toe does
    foot = CHICK_SHAPE["toe"] * w - 5.8
    for fx in (cx - foot, cx + foot):
        # a dark wide stroke, then the orange toes along it
        for colour, width in ((ORANGE_D, 5.5), (ORANGE, 2.8)):
            for dx in (-6, 0, 6):
                ctx.move_to(fx, base + 4)
                ctx.line_to(fx + dx * 0.85, toe)
            set_c(ctx, colour)
            ctx.set_line_width(width)
            ctx.stroke()
    # tuft on the head
    for ang, ln in ((-0.35, 15), (0.05, 19), (0.45, 13)):
        ctx.save()
        ctx.translate(cx - 2, top - 5)
        ctx.rotate(ang)
        ctx.move_to(0, 0)
        ctx.curve_to(-5, ln * 0.5, -2, ln, 3, ln + 1)
        ctx.curve_to(3, ln * 0.6, 5, ln * 0.3, 3, 0)
        ctx.close_path()
        ctx.restore()
    fill_stroke(ctx, shade(YELLOW, -0.08), OUTLINE, 2.0)
    # body, outline inside the outer edge
    ctx.save()
    _outline_path(ctx, w, h)
    ctx.clip_preserve()
    set_c(ctx, YELLOW)
    ctx.fill_preserve()
    g = cairo.LinearGradient(0, base, 0, Y(0.55))
    g.add_color_stop_rgba(0, *shade(YELLOW, -0.18))
    g.add_color_stop_rgba(1, YELLOW[0], YELLOW[1], YELLOW[2], 0)
    ctx.set_source(g)
    ctx.fill_preserve()
    set_c(ctx, OUTLINE)
    ctx.set_line_width(lw * 2)
    ctx.stroke()
    # belly patch
    ellipse_path(ctx, cx, base + hh * 0.27, w * 0.27, hh * 0.2)
    set_c(ctx, hexc("#FFF1A8"))
    ctx.fill()
    soft_highlight(ctx, w * 0.12, Y(0.5), w * 0.42, hh * 0.36, 0.55)
    ctx.restore()
    # wings
    up = mood == "happy"
    for side in (-1, 1):
        ctx.save()
        ctx.translate(cx + side * w * 0.36, base + hh * 0.36)
        ctx.scale(side, 1)
        if up:
            ctx.rotate(0.55)
        ctx.move_to(0, 10)
        ctx.curve_to(12, 8, 16, -6, 10, -16)
        ctx.curve_to(6, -10, 2, -4, -3, -2)
        ctx.close_path()
        ctx.restore()
        fill_stroke(ctx, shade(YELLOW, -0.12), OUTLINE, 2.4)
    # face
    ey = base + hh * 0.53
    ex = w * 0.16
    for side in (-1, 1):
        x = cx + side * ex
        if mood == "happy":
            ctx.arc(x, ey - 2, 6.5, 0.15 * math.pi, 0.85 * math.pi)
            set_c(ctx, EYE)
            ctx.set_line_width(3.2)
            ctx.set_line_cap(cairo.LINE_CAP_ROUND)
            ctx.stroke()
        else:
            ellipse_path(ctx, x, ey, 6.5, 8.0)
            fill_stroke(ctx, hexc("#FFFFFF"), EYE, 1.6)
            px = x + (1.2 * -side if mood == "sad" else 1.5)
            py = ey - (2.5 if mood == "sad" else 0.5)
            ctx.arc(px, py, 3.8, 0, 2 * math.pi)
            set_c(ctx, EYE)
            ctx.fill()
            ctx.arc(px + 1.4, py + 1.6, 1.3, 0, 2 * math.pi)
            set_c(ctx, hexc("#FFFFFF"))
            ctx.fill()
            if mood == "sad":
                # drooping brows
                ctx.move_to(x - 7 * side * -1, ey + 12)
                ctx.line_to(x + 7 * side * -1, ey + 9 - 5)
                ctx.move_to(x - 7, ey + 12 - (4 if side < 0 else 0) * 0)
                ctx.new_path()
                ctx.move_to(x - side * 1, ey + 14)
                ctx.line_to(x + side * 9, ey + 10)
                set_c(ctx, EYE)
                ctx.set_line_width(2.4)
                ctx.stroke()
        ellipse_path(ctx, cx + side * w * 0.27, ey - 12, 7, 4.5)
        set_c(ctx, CHEEK)
        ctx.fill()
    # beak
    by = ey - 11

    def beak(half, base, tip, fill):
        """A triangle: its flat side `base` above the beak line and `half`
        wide each way, its point at `tip`."""
        ctx.move_to(cx - half, by + base)
        ctx.line_to(cx + half, by + base)
        ctx.line_to(cx, by + tip)
        ctx.close_path()
        fill_stroke(ctx, fill, ORANGE_D, 2)

    if mood == "happy":
        # an open beak: the orange bill, then the red mouth over it
        beak(9, 3, -3, ORANGE)
        beak(8, 1, -10, hexc("#E0502A"))
    else:
        beak(9, 4, -7 if mood == "sad" else -8, ORANGE)
    if mood == "sad":
        # a tear
        tx, ty = cx + ex + 5, ey - 12
        ctx.move_to(tx, ty + 8)
        ctx.curve_to(tx + 5, ty, tx + 4, ty - 5, tx, ty - 5)
        ctx.curve_to(tx - 4, ty - 5, tx - 5, ty, tx, ty + 8)
        fill_stroke(ctx, hexc("#6CC6FF"), hexc("#2A7FC0"), 1.3)
    return s


MOODS = {"nrml_chick.png": "normal", "sad_chick.png": "sad", "hpy1_chick.png": "happy"}


@maker(*MOODS)
def make(manifest, out_dir, name):
    w, h = manifest.size(name)
    if manifest.size("nrml_chick.png") != (w, h):
        raise SystemExit(f"manifest: {name} must have the size of nrml_chick.png")
    save_png(draw_chick(w, h, MOODS[name]), f"{out_dir}/{name}")

"""Main menu: title words, the drop figure, play and sound buttons, grounds, credit ribbon."""
import math

import cairo

from .registry import image_maker, maker
from .common import (Rng, cartoon_text, ellipse_path, fill_stroke, fill_vertical, fit_font, hexc,
                     rrect_path, save_png, set_c, soft_highlight, stroke_fill, surface)
from .scenery import grass_blades
from .ui import round_button, play_triangle

# The title: the game's name on the second word, which the drop figure lands
# on, and a short line above it in two halves either side of the figure.
NAME = ("Perch", "#FFD23F", "#8A4A00")
LINE = {
    # image -> its half of the line, and where its centre sits in the menu (y)
    "Tazzo_txt.png": ("tap the pile,", 804),
    "Plorm_txt.png": ("land the chick", 798),
}
LINE_COLOURS = ("#FFF3D6", "#B0342A")
LINE_Y = (804 + 798) / 2    # both halves share one baseline


def bouncy_word(ctx, text, size, fill, outline):
    """The name's letters, each bouncing a little, centred on the origin."""
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    total = ctx.text_extents(text)[4]
    x = -total / 2
    for i, ch in enumerate(text):
        adv = ctx.text_extents(ch)[4]
        dy = (-1) ** i * size * 0.04
        cartoon_text(ctx, ch, x + adv / 2, dy, size, hexc(fill), hexc(outline), size * 0.09,
                     highlight=(1, 1, 1, 0.6))
        x += adv


@image_maker("Vesk_txt.png")
def title_name(ctx, w, h, name):
    text, fill, outline = NAME
    # the drop figure lands on this word's body, whose top lies 35 pixels
    # under the image top: the letters start there
    top, bottom = 35, h - 4
    ctx.save()
    ctx.translate(w / 2, (top + bottom) / 2)
    bouncy_word(ctx, text, fit_font(ctx, text, w - 40, bottom - top - 16, 110), fill, outline)
    ctx.restore()


@maker(*LINE)
def title_line(manifest, out_dir, name):
    text, centre_y = LINE[name]
    fill, outline = LINE_COLOURS
    w, h = manifest.size(name)
    s, ctx = surface(w, h)
    # one size for both halves: the largest at which each fits its own image
    size = min(fit_font(ctx, t, manifest.size(n)[0] - 24, manifest.size(n)[1] * 0.4, 48)
               for n, (t, _) in LINE.items())
    cy = h / 2 + (centre_y - LINE_Y)
    cartoon_text(ctx, text, w / 2, cy, size, hexc(fill), hexc(outline), 4)
    save_png(s, f"{out_dir}/{name}")


@image_maker("tazzo.png")
def drop_figure(ctx, w, h, name):
    """A cheerful water drop; its body box is 30 points shorter than the image,
    centred, so its bottom is drawn 15 pixels above the image bottom."""
    bottom = h - 15
    cx = w / 2
    r = w * 0.42
    cy = bottom - r
    tip = 4

    def drop_path(k=0):
        ctx.move_to(cx, tip + k * 1.2)
        ctx.curve_to(cx + r * 0.35, cy - r * 1.1, cx + r - k, cy - r * 0.45, cx + r - k, cy)
        ctx.arc(cx, cy, r - k, 0, math.pi)
        ctx.curve_to(cx - r + k, cy - r * 0.45, cx - r * 0.35, cy - r * 1.1, cx, tip + k * 1.2)
        ctx.close_path()

    # feet
    for fx in (cx - r * 0.4, cx + r * 0.4):
        ellipse_path(ctx, fx, bottom - 2, 13, 7)
        set_c(ctx, hexc("#1B6FB0"))
        ctx.fill()
    drop_path()
    set_c(ctx, hexc("#1B5E96"))
    ctx.fill()
    drop_path(4)
    fill_vertical(ctx, 0, bottom, hexc("#8FE0FF"), hexc("#3AA6F0"))
    ctx.save()
    drop_path(4)
    ctx.clip()
    soft_highlight(ctx, cx - r * 0.85, cy - r * 1.2, r * 0.8, r * 1.1, 0.7)
    ctx.restore()
    # face
    for dx in (-0.36, 0.36):
        ellipse_path(ctx, cx + dx * r, cy - r * 0.1, 6, 8)
        set_c(ctx, hexc("#12314F"))
        ctx.fill()
        ctx.arc(cx + dx * r + 2, cy - r * 0.1 - 3, 2.2, 0, 2 * math.pi)
        set_c(ctx, hexc("#FFFFFF"))
        ctx.fill()
    ctx.arc(cx, cy + r * 0.18, r * 0.3, 0.1 * math.pi, 0.9 * math.pi)
    set_c(ctx, hexc("#12314F"))
    ctx.set_line_width(3)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    for dx in (-0.62, 0.62):
        ctx.arc(cx + dx * r, cy + r * 0.2, 5, 0, 2 * math.pi)
        set_c(ctx, hexc("#FF8FB0", 0.6))
        ctx.fill()


@image_maker("main_Play.png")
def play(ctx, w, h, name):
    cx, cy, r = round_button(ctx, w, h, hexc("#5CCB4A"), hexc("#1F6A12"))
    play_triangle(ctx, cx + r * 0.1, cy - r * 0.12, r * 0.42, hexc("#FFFFFF"), hexc("#1F6A12"))
    size = fit_font(ctx, "PLAY", r * 1.2, r * 0.4, 40)
    cartoon_text(ctx, "PLAY", cx, cy + r * 0.55, size, hexc("#FFF6A0"), hexc("#1F6A12"), 3, shadow=False)


@image_maker("main_copy.png")
def credit(ctx, w, h, name):
    """A ribbon behind the play button with the credit line on its two ends."""
    y0, y1 = h * 0.18, h * 0.82
    for side in (-1, 1):
        x_out = w / 2 + side * (w / 2 - 2)
        x_in = w / 2 + side * (w / 2 - 40)
        ctx.move_to(x_out, y0 + 8)
        ctx.line_to(x_in, y0 + 8)
        ctx.line_to(x_in, y1 + 8)
        ctx.line_to(x_out, y1 + 8)
        ctx.line_to(x_out - side * 14, (y0 + y1) / 2 + 8)
        ctx.close_path()
        fill_stroke(ctx, hexc("#B0342A"), hexc("#6A1712"), 2.5)
    rrect_path(ctx, 26, y0, w - 52, y1 - y0, 6)
    fill_stroke(ctx, hexc("#E8493C"), hexc("#6A1712"), 3)
    ctx.rectangle(28, y0 + 4, w - 56, 5)
    set_c(ctx, (1, 1, 1, 0.3))
    ctx.fill()
    size = fit_font(ctx, "\u00a9 2026 Perch", 110, (y1 - y0) * 0.42, 18)
    for text, cx in (("\u00a9 2026 Perch", 26 + 70), ("drawn in code", w - 26 - 70)):
        cartoon_text(ctx, text, cx, (y0 + y1) / 2, size, hexc("#FFF3D6"), hexc("#6A1712"), 1.6, shadow=False)


def _rocky_soil_path(ctx, w, h, top, inset, rng):
    """A slab of earth broken off below: straight top and sides, a ragged
    underside."""
    ctx.move_to(inset, top)
    ctx.line_to(w - inset, top)
    ctx.line_to(w - inset, h * 0.62)
    n = max(6, int(w / 26))
    for i in range(n, -1, -1):
        x = inset + (w - 2 * inset) * i / n
        depth = rng.uniform(0.0, 0.22) if 0 < i < n else 0.3
        ctx.line_to(x, h - inset - (h - top) * depth)
    ctx.line_to(inset, h * 0.62)
    ctx.close_path()


def _grass_block(ctx, w, h, body_top, rng, rounded_ends=False, rocky=False):
    """Soil with a grass cap whose surface is at body_top (pixels from the top);
    `rocky`: a ledge of earth with a ragged underside and stones in it."""
    r = 18 if rounded_ends else 0
    if rocky:
        state = rng.s
        _rocky_soil_path(ctx, w, h, body_top, 0, rng)
        set_c(ctx, hexc("#6B3F1E"))
        ctx.fill()
        rng.s = state
        _rocky_soil_path(ctx, w, h, body_top + 3, 3, rng)
        fill_vertical(ctx, body_top, h, hexc("#B07240"), hexc("#6A3F1E"))
        for _ in range(int(w / 40)):
            x, y = rng.uniform(14, w - 14), rng.uniform(body_top + 30, h * 0.62)
            ellipse_path(ctx, x, y, rng.uniform(5, 9), rng.uniform(4, 6))
            fill_stroke(ctx, hexc("#A3A8AE"), hexc("#5A5F66"), 1.5)
    else:
        rrect_path(ctx, 0, body_top, w, h - body_top, r)
        set_c(ctx, hexc("#6B3F1E"))
        ctx.fill()
        rrect_path(ctx, 3, body_top + 3, w - 6, h - body_top - 6, max(0, r - 3))
        fill_vertical(ctx, body_top, h, hexc("#B07240"), hexc("#7A4A24"))
    for _ in range(int(w * (h - body_top) / 900)):
        x, y = rng.uniform(8, w - 8), rng.uniform(body_top + 24, h * 0.62 if rocky else h - 8)
        ellipse_path(ctx, x, y, rng.uniform(4, 9), rng.uniform(3, 5))
        set_c(ctx, hexc("#6B3F1E", 0.45))
        ctx.fill()
    cap = min(22, (h - body_top) * 0.45)
    ctx.move_to(0 + r * 0.3, body_top)
    ctx.line_to(w - r * 0.3, body_top)
    ctx.line_to(w - r * 0.3, body_top + cap)
    n = max(4, int(w / 24))
    for i in range(n, -1, -1):
        ctx.line_to(r * 0.3 + (w - r * 0.6) * i / n, body_top + cap + (6 if i % 2 else 0))
    ctx.close_path()
    fill_stroke(ctx, hexc("#5DBB3F"), hexc("#3A8A26"), 2.5)
    ctx.rectangle(r * 0.3, body_top + 1, w - r * 0.6, 4)
    set_c(ctx, hexc("#8EDB5F"))
    ctx.fill()
    grass_blades(ctx, rng, int(w / 5), 2, w - 2, 5, min(16, body_top + 2), 3, body_top + 3)


@image_maker("main_ground1.png")
def ground1(ctx, w, h, name):
    # body (w, h - 45), centred: its top is 22.5 pixels under the image top
    _grass_block(ctx, w, h, 22, Rng(31))


@image_maker("main_ground2.png")
def ground2(ctx, w, h, name):
    # body (w - 30, h - 20) lowered by 5: its top is 15 pixels under the image top
    _grass_block(ctx, w, h, 15, Rng(32), rounded_ends=True)


def ledge(ctx, w, h, grass):
    """A fixed ledge of a level drawn as the ground it is (a piece of the
    "ledge" look): earth with a ragged underside under a grass cap whose top
    lies `grass` pixels under the image top, where the ledge's body ends."""
    _grass_block(ctx, w, h, grass, Rng(34), rocky=True)


def speaker(ctx, cx, cy, r, fill, ink, muted):
    ctx.move_to(cx - r * 0.7, cy - r * 0.25)
    ctx.line_to(cx - r * 0.35, cy - r * 0.25)
    ctx.line_to(cx + r * 0.1, cy - r * 0.65)
    ctx.line_to(cx + r * 0.1, cy + r * 0.65)
    ctx.line_to(cx - r * 0.35, cy + r * 0.25)
    ctx.line_to(cx - r * 0.7, cy + r * 0.25)
    ctx.close_path()
    stroke_fill(ctx, fill, ink, r * 0.16)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    if muted:
        for (a, b) in (((0.3, -0.3), (0.8, 0.3)), ((0.3, 0.3), (0.8, -0.3))):
            for colour, lw in ((ink, r * 0.3), (hexc("#FF4A3D"), r * 0.15)):
                ctx.move_to(cx + a[0] * r, cy + a[1] * r)
                ctx.line_to(cx + b[0] * r, cy + b[1] * r)
                set_c(ctx, colour)
                ctx.set_line_width(lw)
                ctx.stroke()
    else:
        for k, rr in enumerate((0.38, 0.65)):
            for colour, lw in ((ink, r * 0.26), (fill, r * 0.12)):
                ctx.new_path()
                ctx.arc(cx + r * 0.1, cy, rr * r, -0.9, 0.9)
                set_c(ctx, colour)
                ctx.set_line_width(lw)
                ctx.stroke()


@image_maker("main_sound.png", "main_mute.png")
def sound_toggle(ctx, w, h, name):
    muted = name == "main_mute.png"
    fill, ink = (hexc("#A0A6B0"), hexc("#454B55")) if muted else (hexc("#FFB938"), hexc("#9C5A06"))
    cx, cy, r = round_button(ctx, w, h, fill, ink)
    speaker(ctx, cx, cy, r * 0.8, hexc("#FFFFFF"), ink, muted)

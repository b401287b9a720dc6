"""Level select badges, star strips, buttons, result panel and countdown bar."""
import math

import cairo

from .registry import image_maker, maker
from .common import (cartoon_text, fill_stroke, fill_vertical, fit_font, hexc, rrect_path, save_png,
                     set_c, shade, soft_highlight, stroke_fill, surface, text_path)
from .scenery import star_path

GOLD = hexc("#FFD23F")
GOLD_D = hexc("#B7791F")
EMPTY = hexc("#C9CED6")
EMPTY_D = hexc("#7C8591")
INK = hexc("#3B2412")


def glossy_rrect(ctx, x, y, w, h, r, fill, outline, lw=4):
    rrect_path(ctx, x, y, w, h, r)
    set_c(ctx, outline)
    ctx.fill()
    rrect_path(ctx, x + lw, y + lw, w - 2 * lw, h - 2 * lw, max(1, r - lw))
    fill_vertical(ctx, y, y + h, shade(fill, 0.18), shade(fill, -0.12))
    # one soft highlight on the upper half
    ctx.save()
    rrect_path(ctx, x + lw, y + lw, w - 2 * lw, h - 2 * lw, max(1, r - lw))
    ctx.clip()
    rrect_path(ctx, x + lw * 2, y + lw * 1.5, w - 4 * lw, (h - 2 * lw) * 0.42, max(1, r - 2 * lw))
    set_c(ctx, (1, 1, 1, 0.28))
    ctx.fill()
    ctx.restore()


def round_button(ctx, w, h, fill, outline):
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2 - 1
    ctx.arc(cx, cy + 2, r - 1, 0, 2 * math.pi)
    set_c(ctx, shade(outline, -0.3))
    ctx.fill()
    ctx.arc(cx, cy, r - 2, 0, 2 * math.pi)
    set_c(ctx, outline)
    ctx.fill()
    ctx.arc(cx, cy, r - 6, 0, 2 * math.pi)
    fill_vertical(ctx, cy - r, cy + r, shade(fill, 0.2), shade(fill, -0.15))
    ctx.save()
    ctx.arc(cx, cy, r - 6, 0, 2 * math.pi)
    ctx.clip()
    soft_highlight(ctx, cx - r * 0.7, cy - r * 0.95, r * 1.4, r * 0.9, 0.45)
    ctx.restore()
    return cx, cy, r - 6


def gold_star(ctx, cx, cy, r, filled=True):
    star_path(ctx, cx, cy, r, r * 0.5)
    set_c(ctx, GOLD_D if filled else EMPTY_D)
    ctx.set_line_width(max(2.0, r * 0.16))
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke_preserve()
    if filled:
        fill_vertical(ctx, cy - r, cy + r, hexc("#FFEC8A"), hexc("#FFB627"))
    else:
        set_c(ctx, EMPTY)
        ctx.fill()
    ctx.save()
    star_path(ctx, cx, cy, r * 0.9, r * 0.45)
    ctx.clip()
    soft_highlight(ctx, cx - r * 0.8, cy - r * 1.0, r * 1.1, r * 0.95, 0.55 if filled else 0.35)
    ctx.restore()


BADGE_COLOURS = [("#FF8A3D", "#9C3D08"), ("#3DB4FF", "#0D5E9C"), ("#6BD15A", "#2A7A1E"),
                 ("#B07CFF", "#5A2CA8"), ("#FF5C8A", "#A0214A")]


@image_maker("num*.png")
def badge(ctx, w, h, name):
    n = int(name[3:-4])
    fill, outline = BADGE_COLOURS[(n - 1) // 10 % len(BADGE_COLOURS)]
    # the star strip hangs at (70, 10) from the bottom-left, so the badge's
    # face sits above it and its lower rim carries the stars
    top = 4
    bottom = h - 16
    glossy_rrect(ctx, 6, top, w - 12, bottom - top, 26, hexc(fill), hexc(outline), 5)
    text = str(n)
    size = fit_font(ctx, text, w - 40, (bottom - top) * 0.62, 64)
    cartoon_text(ctx, text, w / 2, top + (bottom - top) * 0.44, size, hexc("#FFFFFF"),
                 shade(hexc(outline), -0.2), 4.5)


@image_maker("blank_star.png", "1_star.png", "2_star.png", "3_star.png")
def star_strip(ctx, w, h, name):
    n = 0 if name.startswith("blank") else int(name[0])
    rrect_path(ctx, 2, h * 0.2, w - 4, h * 0.6, h * 0.3)
    set_c(ctx, hexc("#3B2412", 0.45))
    ctx.fill()
    r = min(h * 0.46, w / 7.2)
    for k in range(3):
        cx = w / 2 + (k - 1) * w * 0.31
        cy = h / 2 + (2 if k != 1 else -1)
        gold_star(ctx, cx, cy, r * (1.12 if k == 1 else 0.95), k < n)


@image_maker("lock.png")
def lock(ctx, w, h, name):
    """The padlock a locked level's badge wears where its stars would be."""
    ink = hexc("#3B2A14")
    lw = max(2.0, w * 0.06)
    # the shackle: a steel arch whose legs go into the body
    bx, bw = w * 0.1, w * 0.8
    body_top = h * 0.44
    steel = w * 0.15
    sr = bw * 0.28
    cx, cy = w / 2, 1 + steel / 2 + lw + sr
    for colour, width in ((ink, steel + 2 * lw), (hexc("#C9CED6"), steel)):
        ctx.new_path()
        ctx.move_to(cx - sr, body_top + 2)
        ctx.arc(cx, cy, sr, math.pi, 2 * math.pi)
        ctx.line_to(cx + sr, body_top + 2)
        set_c(ctx, colour)
        ctx.set_line_width(width)
        ctx.stroke()
    ctx.new_path()
    ctx.arc(cx, cy, sr, math.pi * 1.12, math.pi * 1.42)
    set_c(ctx, (1, 1, 1, 0.7))
    ctx.set_line_width(steel * 0.35)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    # the body: a gold block with a keyhole
    glossy_rrect(ctx, bx, body_top, bw, h - body_top - lw * 0.5, w * 0.14, GOLD, ink, lw)
    ky = body_top + (h - body_top) * 0.42
    ctx.new_path()
    ctx.arc(cx, ky, w * 0.085, 0, 2 * math.pi)
    ctx.move_to(cx - w * 0.045, ky)
    ctx.line_to(cx - w * 0.07, ky + (h - body_top) * 0.32)
    ctx.line_to(cx + w * 0.07, ky + (h - body_top) * 0.32)
    ctx.line_to(cx + w * 0.045, ky)
    ctx.close_path()
    set_c(ctx, ink)
    ctx.fill()


@image_maker("back_star.png", "star.png")
def panel_star(ctx, w, h, name):
    filled = name == "star.png"
    if not filled:
        star_path(ctx, w / 2, h / 2 + 2, w * 0.46, w * 0.23)
        set_c(ctx, hexc("#000000", 0.18))
        ctx.fill()
    gold_star(ctx, w / 2, h / 2 + 2, w * 0.44, filled)


def _arrow(ctx, w, h, direction):
    glossy_rrect(ctx, 4, 4, w - 8, h - 8, (h - 8) / 2, hexc("#FFB938"), hexc("#9C5A06"), 5)
    cx, cy = w / 2, h / 2
    a = h * 0.24
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(direction, 1)
    ctx.move_to(a * 1.3, 0)
    ctx.line_to(-a * 0.7, -a * 1.2)
    ctx.line_to(-a * 0.7, a * 1.2)
    ctx.close_path()
    ctx.restore()
    stroke_fill(ctx, hexc("#FFFFFF"), hexc("#7A3E00"), 5)


@image_maker("previousbtn.png", "nextbtn.png")
def arrows(ctx, w, h, name):
    _arrow(ctx, w, h, 1 if name.startswith("next") else -1)


def house(ctx, cx, cy, r, fill, ink):
    ctx.move_to(cx, cy - r * 0.85)
    ctx.line_to(cx + r * 0.85, cy - r * 0.05)
    ctx.line_to(cx + r * 0.6, cy - r * 0.05)
    ctx.line_to(cx + r * 0.6, cy + r * 0.7)
    ctx.line_to(cx + r * 0.18, cy + r * 0.7)
    ctx.line_to(cx + r * 0.18, cy + r * 0.25)
    ctx.line_to(cx - r * 0.18, cy + r * 0.25)
    ctx.line_to(cx - r * 0.18, cy + r * 0.7)
    ctx.line_to(cx - r * 0.6, cy + r * 0.7)
    ctx.line_to(cx - r * 0.6, cy - r * 0.05)
    ctx.line_to(cx - r * 0.85, cy - r * 0.05)
    ctx.close_path()
    stroke_fill(ctx, fill, ink, r * 0.16)


@image_maker("homebtn.png")
def home(ctx, w, h, name):
    cx, cy, r = round_button(ctx, w, h, hexc("#4CC36A"), hexc("#1E6B30"))
    house(ctx, cx, cy, r * 0.62, hexc("#FFFFFF"), hexc("#1E6B30"))


def grid_icon(ctx, cx, cy, r, fill, ink):
    q = r * 0.36
    g = r * 0.1
    for i in (-1, 1):
        for j in (-1, 1):
            rrect_path(ctx, cx + (q / 2 + g) * i - q / 2 - q / 2 * (i < 0) * 0, cy + (q / 2 + g) * j - q / 2,
                       q, q, q * 0.25)
    set_c(ctx, ink)
    ctx.set_line_width(r * 0.14)
    ctx.stroke_preserve()
    set_c(ctx, fill)
    ctx.fill()


def refresh_icon(ctx, cx, cy, r, fill, ink):
    rr = r * 0.5
    for (colour, lw) in ((ink, r * 0.34), (fill, r * 0.18)):
        ctx.new_path()
        ctx.arc(cx, cy, rr, math.radians(-60), math.radians(230))
        set_c(ctx, colour)
        ctx.set_line_width(lw)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
    # the arrowhead at the open end, along the way the arc turns
    th = math.radians(-60)
    px, py = cx + rr * math.cos(th), cy + rr * math.sin(th)
    dx, dy = math.sin(th), -math.cos(th)
    nx, ny = math.cos(th), math.sin(th)
    L, Wd = r * 0.34, r * 0.3
    ctx.move_to(px + dx * L, py + dy * L)
    ctx.line_to(px + nx * Wd - dx * L * 0.25, py + ny * Wd - dy * L * 0.25)
    ctx.line_to(px - nx * Wd - dx * L * 0.25, py - ny * Wd - dy * L * 0.25)
    ctx.close_path()
    stroke_fill(ctx, fill, ink, r * 0.1)


@image_maker("lvlscreen_btn.png", "refresh_btn.png")
def top_button(ctx, w, h, name):
    if name.startswith("lvl"):
        cx, cy, r = round_button(ctx, w, h, hexc("#3DB4FF"), hexc("#0D5E9C"))
        grid_icon(ctx, cx, cy, r, hexc("#FFFFFF"), hexc("#0D5E9C"))
    else:
        cx, cy, r = round_button(ctx, w, h, hexc("#FF9A3D"), hexc("#9C4A08"))
        refresh_icon(ctx, cx, cy, r, hexc("#FFFFFF"), hexc("#9C4A08"))


@image_maker("back_progress.png")
def bar_fill(ctx, w, h, name):
    rrect_path(ctx, 0, 0, w, h, h / 2)
    g = cairo.LinearGradient(0, 0, w, 0)
    g.add_color_stop_rgba(0, *hexc("#FF5A3C"))
    g.add_color_stop_rgba(0.35, *hexc("#FFC83C"))
    g.add_color_stop_rgba(1, *hexc("#6BD83C"))
    ctx.set_source(g)
    ctx.fill()
    ctx.save()
    rrect_path(ctx, 0, 0, w, h, h / 2)
    ctx.clip()
    ctx.rectangle(0, h * 0.12, w, h * 0.3)
    set_c(ctx, (1, 1, 1, 0.35))
    ctx.fill()
    # stripes
    set_c(ctx, (1, 1, 1, 0.12))
    x = -h
    while x < w + h:
        ctx.move_to(x, h)
        ctx.line_to(x + h * 0.6, h)
        ctx.line_to(x + h * 1.4, 0)
        ctx.line_to(x + h * 0.8, 0)
        ctx.close_path()
        ctx.fill()
        x += h * 1.4
    ctx.restore()


@maker("progress.png")
def bar_frame(manifest, out_dir, name):
    w, h = manifest.size(name)
    fw, fh = manifest.size("back_progress.png")
    s, ctx = surface(w, h)
    # a frame whose window is exactly the fill's rectangle, centred
    x0, y0 = (w - fw) / 2, (h - fh) / 2
    rrect_path(ctx, 1, 1, w - 2, h - 2, (h - 2) / 2)
    rrect_path(ctx, x0, y0, fw, fh, fh / 2)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    set_c(ctx, hexc("#5E3617"))
    ctx.fill()
    rrect_path(ctx, 4, 4, w - 8, h - 8, (h - 8) / 2)
    rrect_path(ctx, x0 - 1.5, y0 - 1.5, fw + 3, fh + 3, fh / 2 + 1.5)
    fill_vertical(ctx, 0, h, hexc("#E4AE70"), hexc("#A86A33"))
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    # a little clock at the left end
    cx, cy, r = x0 - 2 + h * 0.0 + 2, h / 2, h * 0.0
    save_png(s, f"{out_dir}/{name}")


@image_maker("panel.png")
def panel(ctx, w, h, name):
    rrect_path(ctx, 6, 10, w - 12, h - 12, 36)
    set_c(ctx, hexc("#000000", 0.25))
    ctx.fill()
    glossy_rrect(ctx, 2, 2, w - 8, h - 10, 36, hexc("#FFE7B0"), hexc("#8A4B14"), 7)
    # inner board and a wooden title band
    rrect_path(ctx, 26, 24, w - 56, h - 54, 24)
    fill_stroke(ctx, hexc("#FFF6DF"), hexc("#E2B774"), 3)
    # a warm band behind the title, which sits 83 points above the panel's centre
    ty = h / 2 - 83
    rrect_path(ctx, 40, ty - 34, w - 84, 68, 20)
    fill_stroke(ctx, hexc("#FFE2A6"), hexc("#F0C478"), 2)
    # rivets
    for (x, y) in ((18, 18), (w - 24, 18), (18, h - 26), (w - 24, h - 26)):
        ctx.arc(x, y, 5, 0, 2 * math.pi)
        set_c(ctx, hexc("#8A4B14"))
        ctx.fill()
        ctx.arc(x - 1, y - 1, 2, 0, 2 * math.pi)
        set_c(ctx, hexc("#F4C27A"))
        ctx.fill()


# the result panel's lettering: its titles, the line that says why a level
# was lost and the score of a win
LOSS_INK = (hexc("#FF6B5A"), hexc("#7A1710"))
WIN_INK = (hexc("#7BE05A"), hexc("#1F6A12"))
TITLE_HIGHLIGHT = (1, 1, 1, 0.55)


@image_maker("go_text.png", "lo_text.png")
def panel_title(ctx, w, h, name):
    if name.startswith("go"):
        text, (fill, outline) = "Game Over", LOSS_INK
    else:
        text, (fill, outline) = "Level Complete", WIN_INK
    size = fit_font(ctx, text, w - 24, h - 18, 60)
    cartoon_text(ctx, text, w / 2, h / 2 - 2, size, fill, outline, 5, highlight=TITLE_HIGHLIGHT)


# the line under the loss panel's title that says why the level was lost
LOSS_REASONS = {
    "lost_fall.png": "The chick fell",
    "lost_time.png": "Time is up",
}
# Its letters' size: 44 points of the 768-point-wide design, 22 CSS px on a
# 390 CSS px phone, so that the shortest letters' ink (the capitals and the
# ascenders of "The chick fell") is 34 points, 17 CSS px, tall.
REASON_SIZE = 44
REASON_OUTLINE = 3


@image_maker(*LOSS_REASONS)
def loss_reason(ctx, w, h, name):
    """The title's lettering, a size smaller and without its shadow; one size
    for both lines so that they read alike."""
    for text in LOSS_REASONS.values():
        tw, th = text_path(ctx, text, REASON_SIZE, 0, 0)
        ctx.new_path()
        if tw + 2 * REASON_OUTLINE > w - 4 or th + 2 * REASON_OUTLINE > h - 4:
            raise ValueError(f"{name}: '{text}' at {REASON_SIZE} points does not fit {w} x {h}")
    fill, outline = LOSS_INK
    cartoon_text(ctx, LOSS_REASONS[name], w / 2, h / 2, REASON_SIZE, fill, outline, REASON_OUTLINE,
                 shadow=False)


# the line over every screen while the progress cannot be saved: why
SAVE_FAILURES = {
    "save_full.png": "the disk is full",
    "save_readonly.png": "the disk is read-only",
    "save_permission.png": "no permission to write its folder",
    "save_unreadable.png": "a progress file cannot be read",
    "save_error.png": "the disk could not be written",
}
SAVE_FAILED = "Progress could not be saved"


def dark_strip(ctx, w, h):
    """A dark strip with a cream rim, which reads on any sky or ground."""
    rrect_path(ctx, 2, 2, w - 4, h - 4, 18)
    set_c(ctx, hexc("#2A1A0C", 0.86))
    ctx.fill_preserve()
    set_c(ctx, hexc("#FFE7B0", 0.9))
    ctx.set_line_width(2)
    ctx.stroke()


@image_maker(*SAVE_FAILURES)
def save_failure(ctx, w, h, name):
    """A dark strip that reads on any sky or ground: the title's lettering in
    the panel's cream, and under it why, in one size for every reason."""
    dark_strip(ctx, w, h)
    owidth = 1.5
    head = fit_font(ctx, SAVE_FAILED, w - 40, h * 0.42, 30)
    why = min(fit_font(ctx, text, w - 40, h * 0.32, 24) for text in SAVE_FAILURES.values())
    cartoon_text(ctx, SAVE_FAILED, w / 2, h * 0.34, head, hexc("#FFE7B0"), hexc("#000000"), owidth,
                 shadow=False)
    cartoon_text(ctx, SAVE_FAILURES[name], w / 2, h * 0.72, why, hexc("#FFFFFF"), hexc("#000000"), owidth,
                 shadow=False)


SCORE_SIZE = 52
SCORE_OUTLINE = 4
SCORE_DIGITS = "0123456789"


@image_maker("score?.png")
def score_digit(ctx, w, h, name):
    """One digit of a win's score, in the win title's lettering. All ten are
    of one size and share a baseline, so that the game sets a number by
    putting them side by side."""
    digit = name[len("score"):-len(".png")]
    tw, th = text_path(ctx, SCORE_DIGITS, SCORE_SIZE, 0, 0)
    ctx.new_path()
    if th + 2 * SCORE_OUTLINE + SCORE_OUTLINE * 0.6 > h:
        raise ValueError(f"{name}: digits at {SCORE_SIZE} points do not fit {h} high")
    tw, _ = text_path(ctx, digit, SCORE_SIZE, 0, 0)
    ctx.new_path()
    if tw + 2 * SCORE_OUTLINE > w:
        raise ValueError(f"{name}: '{digit}' at {SCORE_SIZE} points does not fit {w} wide")
    fill, outline = WIN_INK
    cartoon_text(ctx, digit, w / 2, h / 2 - 1, SCORE_SIZE, fill, outline, SCORE_OUTLINE,
                 highlight=TITLE_HIGHLIGHT, line=SCORE_DIGITS)


def play_triangle(ctx, cx, cy, r, fill, ink):
    ctx.move_to(cx + r, cy)
    ctx.line_to(cx - r * 0.6, cy - r * 0.95)
    ctx.line_to(cx - r * 0.6, cy + r * 0.95)
    ctx.close_path()
    stroke_fill(ctx, fill, ink, r * 0.28)


# image -> colours, label, icon and the icon's size per unit of its half-width
PANEL_BUTTONS = {
    "replay.png": ("#FF9A3D", "#9C4A08", "REPLAY", refresh_icon, 1.5),
    "level.png": ("#3DB4FF", "#0D5E9C", "LEVELS", grid_icon, 1.45),
    "Next.png": ("#5CCB4A", "#1F6A12", "NEXT", play_triangle, 0.8),
}
PANEL_RIM = 5       # the button's outline, inside its 3-pixel shadow gap
LABEL_MARGIN = 8    # clear space between a label (outline included) and the rim
LABEL_OUTLINE = 3   # the label's outline reaches this far beyond its letters


def panel_label_layout(ctx, w, h):
    """Icon centre and half-width, the label box and one font size that fits
    every panel button's label, so the three read alike."""
    inner_x0, inner_x1 = 3 + PANEL_RIM, w - 3 - PANEL_RIM
    r = (h - 8) * 0.27
    ix = inner_x0 + 4 + r
    x0 = ix + r + 6
    x1 = inner_x1 - LABEL_MARGIN
    max_w = x1 - x0 - 2 * LABEL_OUTLINE
    max_h = (h - 8) * 0.42
    size = min(fit_font(ctx, label, max_w, max_h, 30) for (_, _, label, _, _) in PANEL_BUTTONS.values())
    return ix, r, x0, x1, size


@image_maker(*PANEL_BUTTONS)
def panel_button(ctx, w, h, name):
    fill, outline, label, icon, k = PANEL_BUTTONS[name]
    fill, outline = hexc(fill), hexc(outline)
    glossy_rrect(ctx, 3, 3, w - 6, h - 8, (h - 8) / 2.4, fill, outline, PANEL_RIM)
    ix, r, x0, x1, size = panel_label_layout(ctx, w, h)
    cy = (h - 5) / 2
    white = hexc("#FFFFFF")
    icon(ctx, ix, cy, r * k, white, outline)
    tw, _ = text_path(ctx, label, size, 0, 0)
    ctx.new_path()
    if tw + 2 * LABEL_OUTLINE > x1 - x0:
        raise ValueError(f"{name}: label '{label}' does not fit its button")
    cartoon_text(ctx, label, (x0 + x1) / 2, cy, size, white, shade(outline, -0.1), LABEL_OUTLINE,
                 shadow=False)

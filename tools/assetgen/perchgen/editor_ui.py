"""The editor's buttons and lines, in the lettering and the glossy buttons of
the level select and the result panel: the tools (round icons), the steps
of making a level (label buttons: try it, prove it, stop, share, make), the
lines that say how a proof went or where a shared level went, the frame
round the piece in hand and the play scene's button that watches a made
level's proof."""
import math

import cairo

from .common import cartoon_text, fit_font, hexc, rrect_path, set_c, shade, stroke_fill
from .registry import image_maker
from .ui import dark_strip, glossy_rrect, play_triangle, refresh_icon

WHITE = hexc("#FFFFFF")


def _arrow_round(ctx, cx, cy, r, fill, ink, back):
    """A curved arrow: undo turns back (left), redo forward."""
    d = -1 if back else 1
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(d, 1)
    ctx.arc(0, r * 0.25, r * 0.75, math.pi * 1.05, math.pi * 1.85)
    ctx.set_line_width(r * 0.34)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    set_c(ctx, ink)
    ctx.stroke_preserve()
    set_c(ctx, fill)
    ctx.set_line_width(r * 0.18)
    ctx.stroke()
    # the head, at the arc's end
    a = math.pi * 1.85
    hx, hy = r * 0.75 * math.cos(a), r * 0.25 + r * 0.75 * math.sin(a)
    ctx.move_to(hx + r * 0.45, hy + r * 0.05)
    ctx.line_to(hx - r * 0.2, hy - r * 0.45)
    ctx.line_to(hx - r * 0.15, hy + r * 0.45)
    ctx.close_path()
    ctx.restore()
    stroke_fill(ctx, fill, ink, r * 0.12)


def _undo(ctx, cx, cy, r, fill, ink):
    _arrow_round(ctx, cx, cy, r, fill, ink, True)


def _redo(ctx, cx, cy, r, fill, ink):
    _arrow_round(ctx, cx, cy, r, fill, ink, False)


def _turn(ctx, cx, cy, r, fill, ink):
    refresh_icon(ctx, cx, cy, r * 1.4, fill, ink)


def _bin(ctx, cx, cy, r, fill, ink):
    ctx.rectangle(cx - r * 0.55, cy - r * 0.45, r * 1.1, r * 1.25)
    stroke_fill(ctx, fill, ink, r * 0.14)
    ctx.rectangle(cx - r * 0.8, cy - r * 0.72, r * 1.6, r * 0.22)
    stroke_fill(ctx, fill, ink, r * 0.12)
    for k in (-0.25, 0, 0.25):
        ctx.move_to(cx + r * k, cy - r * 0.25)
        ctx.line_to(cx + r * k, cy + r * 0.6)
    set_c(ctx, ink)
    ctx.set_line_width(r * 0.1)
    ctx.stroke()


def _bolt(ctx, cx, cy, r, fill, ink):
    """A bolt head: fixed or touchable."""
    for k in range(6):
        a = math.pi / 6 + k * math.pi / 3
        x, y = cx + r * 0.8 * math.cos(a), cy + r * 0.8 * math.sin(a)
        (ctx.move_to if k == 0 else ctx.line_to)(x, y)
    ctx.close_path()
    stroke_fill(ctx, fill, ink, r * 0.14)
    ctx.move_to(cx - r * 0.45, cy + r * 0.45)
    ctx.line_to(cx + r * 0.45, cy - r * 0.45)
    set_c(ctx, ink)
    ctx.set_line_width(r * 0.18)
    ctx.stroke()


def _size(ctx, cx, cy, r, fill, ink, bigger):
    """Two squares, the small one inside the big one, and a plus or minus."""
    ctx.rectangle(cx - r * 0.75, cy - r * 0.75, r * 1.5, r * 1.5)
    stroke_fill(ctx, (1, 1, 1, 0.35), ink, r * 0.1)
    ctx.move_to(cx - r * 0.45, cy)
    ctx.line_to(cx + r * 0.45, cy)
    if bigger:
        ctx.move_to(cx, cy - r * 0.45)
        ctx.line_to(cx, cy + r * 0.45)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    set_c(ctx, ink)
    ctx.set_line_width(r * 0.4)
    ctx.stroke_preserve()
    set_c(ctx, fill)
    ctx.set_line_width(r * 0.22)
    ctx.stroke()


def _bigger(ctx, cx, cy, r, fill, ink):
    _size(ctx, cx, cy, r, fill, ink, True)


def _smaller(ctx, cx, cy, r, fill, ink):
    _size(ctx, cx, cy, r, fill, ink, False)


def _backdrop(ctx, cx, cy, r, fill, ink):
    """A little picture: sky, a hill and a sun."""
    ctx.rectangle(cx - r * 0.85, cy - r * 0.65, r * 1.7, r * 1.3)
    stroke_fill(ctx, hexc("#9BD8FF"), ink, r * 0.12)
    ctx.move_to(cx - r * 0.85, cy + r * 0.65)
    ctx.curve_to(cx - r * 0.3, cy - r * 0.1, cx + r * 0.2, cy + r * 0.1, cx + r * 0.85, cy + r * 0.3)
    ctx.line_to(cx + r * 0.85, cy + r * 0.65)
    ctx.close_path()
    stroke_fill(ctx, hexc("#6BD15A"), ink, r * 0.08)
    ctx.arc(cx + r * 0.4, cy - r * 0.28, r * 0.18, 0, 2 * math.pi)
    stroke_fill(ctx, hexc("#FFD23F"), ink, r * 0.06)


def _eye(ctx, cx, cy, r, fill, ink):
    """Watch the proof: an eye with a play triangle for its pupil."""
    ctx.move_to(cx - r, cy)
    ctx.curve_to(cx - r * 0.5, cy - r * 0.75, cx + r * 0.5, cy - r * 0.75, cx + r, cy)
    ctx.curve_to(cx + r * 0.5, cy + r * 0.75, cx - r * 0.5, cy + r * 0.75, cx - r, cy)
    ctx.close_path()
    stroke_fill(ctx, fill, ink, r * 0.14)
    play_triangle(ctx, cx + r * 0.05, cy, r * 0.36, ink, ink)


# round tool buttons: image -> (fill, outline, icon)
TOOLS = {
    "ed_undo.png": ("#3DB4FF", "#0D5E9C", _undo),
    "ed_redo.png": ("#3DB4FF", "#0D5E9C", _redo),
    "ed_backdrop.png": ("#6BD15A", "#2A7A1E", _backdrop),
    "ed_fixed.png": ("#A3A8AE", "#41464D", _bolt),
    "ed_turn.png": ("#FFB938", "#9C5A06", _turn),
    "ed_smaller.png": ("#B07CFF", "#5A2CA8", _smaller),
    "ed_bigger.png": ("#B07CFF", "#5A2CA8", _bigger),
    "ed_delete.png": ("#FF5C8A", "#A0214A", _bin),
    "watch_btn.png": ("#FFB938", "#9C5A06", _eye),
}

# label buttons: image -> (fill, outline, label)
LABELS = {
    "ed_try.png": ("#5CCB4A", "#1F6A12", "TRY IT"),
    "ed_prove.png": ("#FF9A3D", "#9C4A08", "PROVE IT"),
    "ed_stop.png": ("#FF5C8A", "#A0214A", "STOP"),
    "ed_share.png": ("#3DB4FF", "#0D5E9C", "SHARE"),
    "ed_levels.png": ("#B07CFF", "#5A2CA8", "LEVELS"),
    "makebtn.png": ("#FF9A3D", "#9C4A08", "MAKE"),
}

# the lines: image -> (first line, second line or "")
LINES = {
    "proof_searching.png": ("Proving...", "looking for a winning script"),
    "proof_proven.png": ("Proven!", "it can be won: best score"),
    "proof_stands_not.png": ("Not proven", "left alone, the pile falls or the chick lands"),
    "proof_no_win.png": ("Not proven", "no winning script was found"),
    "proof_stopped.png": ("Stopped", "prove it again to share it"),
    "proof_bad.png": ("Not proven", "this level cannot be built"),
    "share_needs_proof.png": ("Prove it first", "only a proven level is shared"),
    "share_saved.png": ("Shared", "saved as a file, its link copied"),
    "share_linked.png": ("Shared", "its link is in the address bar"),
}

SIZES = {**{n: (88, 88) for n in TOOLS}, **{n: (172, 82) for n in LABELS}, **{n: (600, 84) for n in LINES},
         "ed_select.png": (64, 64)}
SIZES["watch_btn.png"] = (84, 84)


def manifest_rows():
    purposes = {**{n: f"editor tool: {n[3:-4]}" for n in TOOLS}, **{n: f"button: {v[2]}" for n, v in LABELS.items()},
                **{n: f"editor line: \"{a}\" {b}" for n, (a, b) in LINES.items()},
                "ed_select.png": "editor: the frame round the piece in hand, stretched to it",
                "watch_btn.png": "top button of a made level: watch its proof"}
    return [{"file": n, "kind": "image", "width": w, "height": h, "purpose": purposes[n]}
            for n, (w, h) in SIZES.items()]


@image_maker(*TOOLS)
def tool(ctx, w, h, name):
    fill, outline, icon = TOOLS[name]
    fill, outline = hexc(fill), hexc(outline)
    glossy_rrect(ctx, 4, 4, w - 8, h - 8, (h - 8) / 2, fill, outline, 5)
    icon(ctx, w / 2, h / 2, w * 0.28, WHITE, shade(outline, -0.2))


@image_maker(*LABELS)
def label_button(ctx, w, h, name):
    fill, outline, label = LABELS[name]
    fill, outline = hexc(fill), hexc(outline)
    glossy_rrect(ctx, 3, 3, w - 6, h - 8, (h - 8) / 2.4, fill, outline, 5)
    size = min(fit_font(ctx, v[2], w - 40, (h - 8) * 0.46, 32) for v in LABELS.values())
    cartoon_text(ctx, label, w / 2, (h - 5) / 2, size, WHITE, shade(outline, -0.1), 3, shadow=False)


@image_maker(*LINES)
def line(ctx, w, h, name):
    """A dark strip that reads on any sky, as the save notice's."""
    dark_strip(ctx, w, h)
    head, why = LINES[name]
    hs = min(fit_font(ctx, a, w - 40, h * 0.42, 32) for a, _ in LINES.values())
    ws = min(fit_font(ctx, b, w - 40, h * 0.3, 24) for _, b in LINES.values())
    cartoon_text(ctx, head, w / 2, h * 0.33, hs, hexc("#FFE7B0"), hexc("#000000"), 1.5, shadow=False)
    cartoon_text(ctx, why, w / 2, h * 0.72, ws, WHITE, hexc("#000000"), 1.5, shadow=False)


@image_maker("ed_select.png")
def select_frame(ctx, w, h, name):
    """A bright dashed frame, drawn at the edge so that stretched over a
    piece it lies round it."""
    rrect_path(ctx, 3, 3, w - 6, h - 6, 10)
    ctx.set_line_width(5)
    set_c(ctx, hexc("#FFFFFF", 0.95))
    ctx.set_dash([9, 6])
    ctx.stroke_preserve()
    ctx.set_dash([9, 6], 9)
    set_c(ctx, hexc("#FF9A3D", 0.95))
    ctx.stroke()


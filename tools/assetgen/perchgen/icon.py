"""The application icon: the chick perched on a crate, on a sky tile."""
import cairo

from .registry import maker
from .chick import draw_chick
from .common import Rng, fill_vertical, hexc, rrect_path, save_png, set_c, surface
from .pieces import wood_crate

ICONS = ["icon_48.png", "icon_64.png", "icon_128.png", "icon_256.png"]
DESIGN = 256.0   # the icon is laid out on a 256 square and scaled


@maker(*ICONS)
def icon(manifest, out_dir, name):
    w, h = manifest.size(name)
    if w != h:
        raise SystemExit(f"manifest: {name} must be square")
    s, ctx = surface(w, h)
    k = w / DESIGN
    ctx.scale(k, k)
    rrect_path(ctx, 8, 8, 240, 240, 48)
    ctx.save()
    ctx.clip_preserve()
    fill_vertical(ctx, 8, 248, hexc("#7CCBF5"), hexc("#D8F1FF"))
    # grass and soil across the bottom
    ctx.rectangle(0, 200, 256, 56)
    fill_vertical(ctx, 200, 256, hexc("#8A5A2E"), hexc("#6B3F1E"))
    ctx.rectangle(0, 196, 256, 12)
    set_c(ctx, hexc("#5CB83A"))
    ctx.fill()
    # the crate the chick perches on (pieces are drawn y up), the same grain at every size
    ctx.save()
    ctx.translate(76, 200)
    ctx.scale(1, -1)
    wood_crate(ctx, 104, 64, Rng(7))
    ctx.restore()
    # the chick, its toes on the crate (they end 22 points under its centre)
    chick_w, chick_h = manifest.size("nrml_chick.png")
    chick = draw_chick(chick_w, chick_h, "normal")
    ctx.translate(128 - chick_w / 2, 136 - (chick_h / 2 + 22))
    ctx.set_source_surface(chick, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_BEST)
    ctx.paint()
    ctx.restore()
    rrect_path(ctx, 8, 8, 240, 240, 48)
    set_c(ctx, hexc("#3B6E8F"))
    ctx.set_line_width(6)
    ctx.stroke()
    save_png(s, f"{out_dir}/{name}")

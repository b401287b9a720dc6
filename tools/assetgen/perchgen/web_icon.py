"""The browser app's icons: the chick on its crate over sky and grass, filling
the whole square (no rounded tile or transparent corners), so that a phone may
cut it to a circle or a rounded square: everything that matters stays inside
the middle 80 %, the zone a maskable icon keeps."""
import cairo

from .registry import maker
from .chick import draw_chick
from .common import Rng, fill_vertical, hexc, save_png, set_c, surface
from .pieces import wood_crate

WEB_ICONS = ["web_icon_192.png", "web_icon_512.png"]
DESIGN = 256.0   # laid out on a 256 square and scaled


@maker(*WEB_ICONS)
def web_icon(manifest, out_dir, name):
    w, h = manifest.size(name)
    if w != h:
        raise SystemExit(f"manifest: {name} must be square")
    s, ctx = surface(w, h)
    ctx.scale(w / DESIGN, w / DESIGN)
    ctx.rectangle(0, 0, 256, 256)
    fill_vertical(ctx, 0, 256, hexc("#7CCBF5"), hexc("#D8F1FF"))
    ctx.rectangle(0, 190, 256, 66)
    fill_vertical(ctx, 190, 256, hexc("#8A5A2E"), hexc("#6B3F1E"))
    ctx.rectangle(0, 186, 256, 12)
    set_c(ctx, hexc("#5CB83A"))
    ctx.fill()
    # crate and chick, 150 units tall in all, centred in the safe zone
    ctx.save()
    ctx.translate(83, 190)
    ctx.scale(1, -1)
    wood_crate(ctx, 90, 56, Rng(7))
    ctx.restore()
    chick_w, chick_h = manifest.size("nrml_chick.png")
    chick = draw_chick(chick_w, chick_h, "normal")
    k = 0.82
    ctx.translate(128 - chick_w * k / 2, 134 - (chick_h / 2 + 22) * k)
    ctx.scale(k, k)
    ctx.set_source_surface(chick, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_BEST)
    ctx.paint()
    save_png(s, f"{out_dir}/{name}")

"""The icons: the chick perched on a crate over sky, grass and soil. The
application's icon is a rounded tile; the browser app's fill the whole square
(no rounded tile or transparent corners), so that a phone may cut them to a
circle or a rounded square: everything that matters stays inside the middle
80 %, the zone a maskable icon keeps."""
import cairo

from .chick import draw_chick
from .common import Rng, fill_vertical, hexc, rrect_path, save_png, set_c, surface
from .pieces import wood_crate
from .registry import maker

ICONS = ["icon_48.png", "icon_64.png", "icon_128.png", "icon_256.png"]
WEB_ICONS = ["web_icon_192.png", "web_icon_512.png"]
DESIGN = 256.0   # an icon is laid out on a 256 square and scaled


def _square(manifest, name):
    w, h = manifest.size(name)
    if w != h:
        raise SystemExit(f"manifest: {name} must be square")
    s, ctx = surface(w, h)
    ctx.scale(w / DESIGN, w / DESIGN)
    return s, ctx


def _perched_chick(ctx, manifest, ground, crate_w, crate_h, k):
    """Grass and soil from `ground` down, the crate centred on them and the
    chick, scaled by k, with its toes on the crate (they end 22 points under
    its centre); the crate has the same grain at every size."""
    ctx.rectangle(0, ground, 256, 256 - ground)
    fill_vertical(ctx, ground, 256, hexc("#8A5A2E"), hexc("#6B3F1E"))
    ctx.rectangle(0, ground - 4, 256, 12)
    set_c(ctx, hexc("#5CB83A"))
    ctx.fill()
    ctx.save()
    ctx.translate(128 - crate_w / 2, ground)
    ctx.scale(1, -1)  # pieces are drawn y up
    wood_crate(ctx, crate_w, crate_h, Rng(7))
    ctx.restore()
    chick_w, chick_h = manifest.size("nrml_chick.png")
    chick = draw_chick(chick_w, chick_h, "normal")
    ctx.translate(128 - chick_w * k / 2, ground - crate_h - (chick_h / 2 + 22) * k)
    ctx.scale(k, k)
    ctx.set_source_surface(chick, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_BEST)
    ctx.paint()


@maker(*ICONS, one_size=True)
def icon(manifest, out_dir, name):
    s, ctx = _square(manifest, name)
    rrect_path(ctx, 8, 8, 240, 240, 48)
    ctx.save()
    ctx.clip_preserve()
    fill_vertical(ctx, 8, 248, hexc("#7CCBF5"), hexc("#D8F1FF"))
    _perched_chick(ctx, manifest, 200, 104, 64, 1)
    ctx.restore()
    rrect_path(ctx, 8, 8, 240, 240, 48)
    set_c(ctx, hexc("#3B6E8F"))
    ctx.set_line_width(6)
    ctx.stroke()
    save_png(s, f"{out_dir}/{name}")


@maker(*WEB_ICONS, one_size=True)
def web_icon(manifest, out_dir, name):
    s, ctx = _square(manifest, name)
    ctx.rectangle(0, 0, 256, 256)
    fill_vertical(ctx, 0, 256, hexc("#7CCBF5"), hexc("#D8F1FF"))
    # crate and chick, 150 units tall in all, centred in the safe zone
    _perched_chick(ctx, manifest, 190, 90, 56, 0.82)
    save_png(s, f"{out_dir}/{name}")

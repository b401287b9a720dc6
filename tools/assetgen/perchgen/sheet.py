"""One labelled sheet of every image, for review."""
import math
import os

import cairo

from .common import FONT_FACE, save_png, surface


def contact_sheet(manifest, assets_dir, out_path, cell=170, cols=10):
    images = [r for r in manifest.rows if r["kind"] == "image"]
    # the big backgrounds get a double cell
    rows = math.ceil((len(images) + 5 * 3) / cols)
    W, H = cols * cell, rows * (cell + 22) + 40
    s, ctx = surface(W, H)
    ctx.set_source_rgb(0.93, 0.93, 0.95)
    ctx.paint()
    ctx.select_font_face(FONT_FACE, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(18)
    ctx.set_source_rgb(0.2, 0.2, 0.25)
    ctx.move_to(10, 26)
    ctx.show_text(f"Perch assets: {len(images)} images")
    x = y = 0
    slots = []
    for r in images:
        span = 2 if r["width"] >= 600 and r["height"] >= 600 else 1
        if x + span > cols:
            x, y = 0, y + 1
        slots.append((r, x, y, span))
        x += span
        if x >= cols:
            x, y = 0, y + 1
    for r, gx, gy, span in slots:
        cx0, cy0 = gx * cell, 40 + gy * (cell + 22)
        cw = cell * span
        ch = cell if span == 1 else cell
        # checkerboard so transparency shows
        for i in range(0, cw - 8, 10):
            for j in range(0, ch - 8, 10):
                ctx.rectangle(cx0 + 4 + i, cy0 + 4 + j, 10, 10)
                v = 0.82 if (i // 10 + j // 10) % 2 else 0.9
                ctx.set_source_rgb(v, v, v + 0.03)
                ctx.fill()
        path = os.path.join(assets_dir, r["file"])
        if os.path.exists(path):
            im = cairo.ImageSurface.create_from_png(path)
            iw, ih = im.get_width(), im.get_height()
            k = min((cw - 12) / iw, (ch - 12) / ih, 2.0)
            ctx.save()
            ctx.translate(cx0 + (cw - iw * k) / 2, cy0 + (ch - ih * k) / 2)
            ctx.scale(k, k)
            ctx.set_source_surface(im, 0, 0)
            ctx.paint()
            ctx.restore()
            wrong = (iw, ih) != (r["width"], r["height"])
        else:
            wrong = True
        ctx.set_font_size(11)
        ctx.set_source_rgb(0.75, 0.1, 0.1) if wrong else ctx.set_source_rgb(0.15, 0.15, 0.2)
        ctx.move_to(cx0 + 4, cy0 + ch + 13)
        ctx.show_text(f"{r['file']}  {r['width']}x{r['height']}")
    save_png(s, out_path)

"""The editor's palette: the pieces a made level is built from, each kind in a
few sizes, and each of those again as a fixed piece (stone, bolted in place).
A made level cannot run the generator, so its pictures are drawn here once,
by the same drawing code as the levels' pieces, and listed with their sizes,
bodies, materials and looks in one file, editor/palette.json, which the
editor and every made level file use. The backdrops a made level may take are
the game's own frames, listed there too."""
import os

from . import levels, pieces
from .common import Rng, yup
from .registry import image_maker, maker

FILE = "editor/palette.json"
FORMAT = 1

# kind -> (material, look, body, outline parameters, sizes in design units)
# Sizes are the art's: a piece is resized in the editor by taking the next
# size of its kind, never by scaling its picture. Thin pieces stay at least
# 14 thick, as the levels' thinnest plank.
KINDS = {
    "crate": ("wood", "crate", "box", {}, [(60, 60), (90, 90), (120, 120)]),
    "plank": ("wood", "plank", "box", {}, [(140, 16), (220, 16), (300, 18)]),
    "ice": ("ice", "ice", "box", {}, [(60, 60), (90, 90), (120, 120)]),
    "glass": ("ice", "glass", "box", {}, [(24, 100), (28, 160), (32, 220)]),
    "wheel": ("shaped", "wheel", "circle", {"shape": "circle"}, [(60, 60), (90, 90), (120, 120)]),
    "tee": ("wood", "wood", "outline", {"shape": "tshape", "bar": 0.36, "stem": 0.34},
            [(120, 80), (160, 110), (200, 140)]),
    "ell": ("shaped", "green", "outline", {"shape": "lshape", "bar": 0.35, "stem": 0.4},
            [(90, 90), (120, 120), (160, 160)]),
    "plus": ("shaped", "purple", "outline", {"shape": "plus", "t": 0.3}, [(90, 90), (130, 130), (170, 170)]),
    "triangle": ("shaped", "yellow", "outline", {"shape": "triangle"}, [(100, 80), (140, 110), (180, 140)]),
    "bomb": ("bomb", "bomb", "box", {}, [(60, 60), (80, 80)]),
}
FIXED = "stone"
# kinds that have no fixed twin: a bomb bolted in place could never go off
NOT_FIXED = ("bomb",)

# The game's frames a made level can be set in: backdrop and sky, with the
# levels' ground and the chick's heights.
BACKDROPS = [("bg.png", "day"), ("bg1.png", "day"), ("bg2.png", "night"), ("bg3.png", "none"),
             ("bg4.png", "none")]


def image_name(kind, size_index, fixed=False):
    return f"ed_{kind}{size_index + 1}{'_fixed' if fixed else ''}.png"


def entries():
    """Every palette picture, in palette order: each kind's sizes, then
    their fixed twins."""
    out = []
    for kind, (material, look, body, params, sizes) in KINDS.items():
        for fixed in (False, True):
            if fixed and kind in NOT_FIXED:
                continue
            for i, (w, h) in enumerate(sizes):
                out.append({
                    "image": image_name(kind, i, fixed), "kind": kind, "size": [w, h], "body": body,
                    "material": FIXED if fixed else material, "look": FIXED if fixed else look,
                    "params": params,
                })
    return out


ENTRIES = {e["image"]: e for e in entries()}


def manifest_rows():
    rows = [{"file": FILE, "kind": "level", "width": 0, "height": 0,
             "purpose": "the editor's palette: each piece's picture, size, body, material and look, and the "
                        "backdrops a made level may take"}]
    for e in ENTRIES.values():
        w, h = e["size"]
        what = "fixed " + e["kind"] if e["material"] == FIXED else e["kind"]
        rows.append({"file": e["image"], "kind": "image", "width": w, "height": h,
                     "purpose": f"editor palette: {what}, size {e['image'][len('ed_' + e['kind'])]}"})
    return rows


def _art(e):
    return dict(e["params"], size=e["size"], look=e["look"])


@image_maker(*ENTRIES)
def palette_piece(ctx, w, h, name):
    """Drawn as a level's piece of that look and outline is, its randomness
    seeded by its name."""
    import zlib
    e = ENTRIES[name]
    desc = dict(e["params"], look=e["look"])
    if e["material"] == FIXED and e["params"].get("shape") == "circle":
        desc["shape"] = "circle"
    yup(ctx, h)
    pieces._draw(ctx, w, h, desc, Rng(zlib.crc32(name.encode("utf-8"))))


def doc():
    items, outlines = [], {}
    for e in ENTRIES.values():
        item = {"image": e["image"], "kind": e["kind"], "size": e["size"], "body": e["body"],
                "material": e["material"], "look": e["look"]}
        items.append(item)
        if e["body"] == "outline":
            outlines[e["image"]] = levels.outline_of(_art(e))
    return {
        "format": FORMAT,
        "about": "The editor's palette (drawn by tools/assetgen/perchgen/palette.py): every piece a made level "
                 "is built from, by kind, in the sizes its art has, and each again as a fixed piece (stone). "
                 "A made level's pieces name these pictures; its outlines are the ones below.",
        "pieces": items,
        "outlines": outlines,
        "backdrops": [{"backdrop": b, "sky": s} for b, s in BACKDROPS],
    }


@maker(FILE)
def palette_file(manifest, out_dir, name):
    path = os.path.join(out_dir, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(levels.dumps(doc()))

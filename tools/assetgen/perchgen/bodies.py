"""Body-shape files: named bodies of convex polygons in units of the sprite's
width, origin at the image's bottom-left. The loader reverses each polygon's
point order, so points are written clockwise and arrive counter-clockwise."""
import json
import os

from . import shapes
from .catalog import BODIES, NOT_OUTLINE, shape_of
from .registry import maker


def body_polygons(image, w, h):
    desc = shape_of(image)
    params = {k: v for k, v in desc.items() if k not in NOT_OUTLINE}
    parts = shapes.parts_for(desc["shape"], w, h, params)
    out = []
    for part in parts:
        pts = list(reversed(part))  # clockwise in the file
        out.append([{"x": round(x / w, 6), "y": round(y / w, 6)} for (x, y) in pts])
    return out


@maker(*BODIES)
def write_bodies(manifest, out_dir, name):
    bodies = []
    for body, image in BODIES[name]:
        w, h = manifest.size(image)
        bodies.append({"name": body, "imagePath": image, "origin": {"x": 0, "y": 0},
                       "polygons": body_polygons(image, w, h), "circles": [], "shapes": []})
    doc = {"rigidBodies": bodies, "dynamicObjects": []}
    path = os.path.join(out_dir, name)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(doc, f, indent=1, sort_keys=False)
        f.write("\n")

#!/usr/bin/python3
"""Checks that every level piece looks like what a tap does to it.

The level files say each piece's material (assets/levels/materials.json:
what a tap does to it, and its looks). For every piece picture:

  finish   the look its art picks is one of its material's (stone: stone
           or a ledge; wood: a crate, a plank or carved wood; ice: ice or
           glass; shaped: wood, plain or painted; the bomb: a bomb box), and
           no picture serves pieces of two materials;
  stone    the picture as drawn reads as that material: the share of its
           opaque pixels that are stone grey (little colour, neither dark
           nor white) is at least 40 % on a fixed piece and at most 15 % on
           every other one (so no piece a tap takes is drawn as stone);
  bolts    a fixed piece shows the iron bolts that set it in place (at least
           10 pixels of their iron).

A fixed ledge drawn as the ground it is (the "ledge" look) is stone-free by
design and is only checked to be fixed. Exit status 1 on any fault.

    check_looks.py [--assets DIR]
--assets reads the pictures in DIR (art being tried out) instead of assets/.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import cairo  # noqa: E402

from perchgen import levels, pieces  # noqa: E402
from perchgen.catalog import PIECES  # noqa: E402

OPAQUE = 128
STONE_FIXED = 0.40  # at least, on a fixed piece
STONE_OTHER = 0.15  # at most, on any other
BOLT_PIXELS = 10
IRON = tuple(int(round(c * 255)) for c in pieces.IRON["fill"][:3])


def colours(path):
    """(stone-grey share of the opaque pixels, pixels of bolt iron)."""
    s = cairo.ImageSurface.create_from_png(path)
    w, h, stride = s.get_width(), s.get_height(), s.get_stride()
    data = bytes(s.get_data())
    opaque = grey = iron = 0
    for y in range(h):
        row = y * stride
        for x in range(w):
            b, g, r, a = data[row + 4 * x: row + 4 * x + 4]
            if a < OPAQUE:
                continue
            r, g, b = r * 255 // a, g * 255 // a, b * 255 // a  # cairo's are premultiplied
            opaque += 1
            hi, lo = max(r, g, b), min(r, g, b)
            if hi - lo < 24 and 90 <= hi <= 235:
                grey += 1
            if abs(r - IRON[0]) + abs(g - IRON[1]) + abs(b - IRON[2]) < 30:
                iron += 1
    return grey / max(1, opaque), iron


def check(assets):
    faults, rows = [], []
    try:
        mats = levels.material_of_images()
    except SystemExit as e:
        return [str(e)], rows
    for image, material in sorted(mats.items()):
        fixed = not levels.takeable(material)
        if image not in PIECES:
            faults.append(f"{image}: no art in its level file says how it is drawn")
            continue
        try:
            _, finish = pieces.look_of(image)
        except SystemExit as e:
            faults.append(str(e))
            continue
        if finish == "ledge":
            if not fixed:
                faults.append(f"{image}: drawn as ground, but a tap takes it ({material})")
            continue
        path = os.path.join(assets, image)
        if not os.path.exists(path):
            faults.append(f"{image}: no picture in {assets}")
            continue
        stone, iron = colours(path)
        rows.append((image, material, finish, stone, iron))
        if fixed:
            if stone < STONE_FIXED:
                faults.append(f"{image}: fixed, but only {stone:.0%} of it is drawn as stone")
            if iron < BOLT_PIXELS:
                faults.append(f"{image}: fixed, but shows no bolts ({iron} pixels of their iron)")
        elif stone > STONE_OTHER:
            faults.append(f"{image}: a tap takes it ({material}), but {stone:.0%} of it is drawn as stone")
    return faults, rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--assets", default=levels.ASSETS)
    args = ap.parse_args()
    faults, rows = check(args.assets)
    for kind in sorted({tap for _, tap, _, _, _ in rows}):
        of = [r for r in rows if r[1] == kind]
        print(f"{kind}: {len(of)} pictures, stone {min(r[3] for r in of):.0%}"
              f"-{max(r[3] for r in of):.0%}, bolt iron {min(r[4] for r in of)}-{max(r[4] for r in of)} px")
    for f in faults:
        print(f"check_looks: {f}")
    print(f"check_looks: {len(rows)} piece pictures, {len(faults)} faults")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()

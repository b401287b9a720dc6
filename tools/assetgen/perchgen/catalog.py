"""What every piece image is made of, and which bodies each shape file holds.
Sizes are not here: they come from assets/manifest.tsv.

A piece's material is not here either: what a tap does to it, in its level's
table, decides it (pieces.py). An entry gives the outline, with its
parameters, and where the material leaves a choice its finish ("look"): a
crate or a plank of wood, ice or glass, the paint of a shaped piece."""

from .piles import l01_10, l11_20, l21_30, l31_40, l41_50

# The pieces of the main menu live here; those of the levels, ten levels to a
# module, in piles/. The title's tableau is no level: each of its pieces says
# which kind of level piece it is drawn as (a table's tap cell: 0 fixed, 1-3
# the break kind, 4 the bomb).
_MENU_PIECES = {
    "main_bomb_box.png": {"kind": 4},
    "main_box.png": {"kind": 1, "look": "crate"},
    "main_plus.png": {"kind": 3, "look": "green", "shape": "plus", "t": 0.3},
    "main_round_ston.png": {"kind": 0, "shape": "circle"},
    "main_tringle_ice_2.png": {"kind": 2, "look": "ice", "shape": "triangle", "flat": 0.3333},  # level 15's, larger
}

# Fixed pieces drawn as the ground they are, with the title's grounds
# (menu.py), not as pieces.
LEDGES = ("ground20.png",)

# The keys of an entry that are not its outline's parameters.
NOT_OUTLINE = ("look", "shape", "kind")

# shape files shared by the main menu and the levels; the rest are in piles/
_SHARED_BODIES = {
    "chickenscene.json": [("angry", "nrml_chick.png")],
    "scene15.json": [("tringle_ice_15", "main_tringle_ice_2.png"), ("t_shape15", "t_shape15.png")],
    "scene17.json": [("plus17", "main_plus.png")],
}

PIECES = dict(_MENU_PIECES)
BODIES = dict(_SHARED_BODIES)
for _pile in (l01_10, l11_20, l21_30, l31_40, l41_50):
    for _name in _pile.PIECES:
        if _name in PIECES:
            raise SystemExit(f"catalog: {_name} is listed twice")
    PIECES.update(_pile.PIECES)
    BODIES.update(_pile.BODIES)


# the chick is drawn above its sprite's centre: its toes, where its body ends,
# are 22 points below the centre (78 pixels above the image bottom), the egg
# stands 10 pixels above them and the tuft reaches the top edge
CHICK_SHAPE = {"shape": "chick", "feet": 78 / 200, "base": 88 / 200, "top": 184 / 200, "toe": 26 / 112}


def shape_of(image):
    if image in ("nrml_chick.png", "sad_chick.png", "hpy1_chick.png"):
        return CHICK_SHAPE
    return PIECES[image]

"""How every piece picture is drawn, and which bodies each shape file holds.

A level's pieces are described in its level file (assets/levels/levelN.json,
read by levels.py): each picture's size, its look (the finish within its
material: a crate or a plank of wood, ice or glass, the paint of a shaped
piece) and its outline, with its parameters. A piece's material is not the
art's to say: the level's piece rows say it (pieces.py). Here are only the
pieces of the title's tableau, which is no level, and the shape files the
chick and the tableau take their bodies from."""

from . import levels

# The title's tableau: each piece says which material it is drawn in.
_MENU_PIECES = {
    "main_bomb_box.png": {"material": "bomb"},
    "main_box.png": {"material": "wood", "look": "crate"},
    "main_plus.png": {"material": "shaped", "look": "green", "shape": "plus", "t": 0.3},
    "main_round_ston.png": {"material": "stone", "shape": "circle"},
    "main_tringle_ice_2.png": {"material": "ice", "look": "ice", "shape": "triangle", "flat": 0.3333},  # level 15's, larger
}

# The keys of a description that are not its outline's parameters.
NOT_OUTLINE = ("look", "shape", "material", "size", "about")

# The shape files of the chick and of the title's tableau (scenes/menu); a
# level's bodies are its own file's outlines.
BODIES = {
    "chickenscene.json": [("angry", "nrml_chick.png")],
    "scene15.json": [("tringle_ice_15", "main_tringle_ice_2.png")],
    "scene17.json": [("plus17", "main_plus.png")],
}

PIECES = dict(_MENU_PIECES)
for _image, (_entry, _where) in levels.art().items():
    if _image in PIECES:
        raise SystemExit(f"catalog: {_image} is a piece of the title's and of {_where}")
    PIECES[_image] = {k: v for k, v in _entry.items() if k not in ("size", "about")}


# the chick is drawn above its sprite's centre: its toes, where its body ends,
# are 22 points below the centre (78 pixels above the image bottom), the egg
# stands 10 pixels above them and the tuft reaches the top edge
CHICK_SHAPE = {"shape": "chick", "feet": 78 / 200, "base": 88 / 200, "top": 184 / 200, "toe": 26 / 112}


def shape_of(image):
    if image in ("nrml_chick.png", "sad_chick.png", "hpy1_chick.png"):
        return CHICK_SHAPE
    return PIECES[image]

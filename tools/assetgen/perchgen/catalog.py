"""What every piece image is made of, and which bodies each shape file holds.
Sizes are not here: they come from assets/manifest.tsv."""

# image -> look (material) and outline; shaped outlines carry their parameters
PIECES = {
    # level 1
    "wood1_1.png": {"look": "crate"},
    "wood1_2.png": {"look": "plank"},
    "wood1_3.png": {"look": "crate"},
    # level 2
    "box2_1.png": {"look": "crate"},
    "cube2_1.png": {"look": "ice"},
    # level 3
    "cross3_1.png": {"look": "wood", "shape": "cross", "t": 0.2},
    "longbox3_1.png": {"look": "plank"},
    "cube3_1.png": {"look": "ice"},
    "tshape3_1.png": {"look": "wood", "shape": "tshape", "bar": 0.36, "stem": 0.34},
    # level 4
    "t_shape4.png": {"look": "wood", "shape": "tshape", "bar": 0.36, "stem": 0.34},
    "box4.png": {"look": "crate"},
    "ston4.png": {"look": "stone"},
    "plus4.png": {"look": "green", "shape": "plus", "t": 0.1765},
    "triangle4.png": {"look": "yellow", "shape": "triangle"},
    # level 5
    "box5.png": {"look": "crate"},
    "ston5.png": {"look": "stone"},
    "plus5.png": {"look": "green", "shape": "plus", "t": 0.1765},
    "bomb_box5.png": {"look": "bomb"},
    # level 6
    "box6.png": {"look": "crate"},
    "ice_ball6.png": {"look": "ice", "shape": "circle"},
    "ice_square6.png": {"look": "ice"},
    "round_ston6.png": {"look": "stone", "shape": "circle"},
    "wood6.png": {"look": "crate"},
    # level 7
    "triangle_ston7.png": {"look": "stone", "shape": "triangle"},
    "bomb_box7.png": {"look": "bomb"},
    "long_box7.png": {"look": "plank"},
    "standing_long_box7.png": {"look": "plank"},
    "ice_cube7.png": {"look": "ice"},
    # level 8
    "swood8.png": {"look": "boards", "shape": "plank", "c": 0.03},
    # level 9
    "cross9.png": {"look": "stone", "shape": "cross", "t": 0.24},
    "round_ston9.png": {"look": "stone", "shape": "circle"},
    "ice_square9.png": {"look": "ice"},
    "box9.png": {"look": "crate"},
    "ice_triangle9.png": {"look": "ice", "shape": "triangle", "flat": 0.2},
    # level 10
    "cross10.png": {"look": "wood", "shape": "cross", "t": 0.3},
    # level 25's rolling stone, named by the frame's fall watch
    "round_ston25.png": {"look": "stone", "shape": "circle"},
    # main menu tableau
    "main_bomb_box.png": {"look": "bomb"},
    "main_box.png": {"look": "crate"},
    "main_plus.png": {"look": "green", "shape": "plus", "t": 0.3},
    "main_round_ston.png": {"look": "stone", "shape": "circle"},
    "main_tringle_ice_2.png": {"look": "ice", "shape": "triangle"},
}

# shape file -> [(body name, image it is built for)]
BODIES = {
    "chickenscene.json": [("angry", "nrml_chick.png")],
    "scene3.json": [("cross3_1", "cross3_1.png"), ("tshape3_1", "tshape3_1.png")],
    "scene4.json": [("plus4", "plus4.png"), ("triangle4", "triangle4.png"), ("t_shape4", "t_shape4.png")],
    "scene5.json": [("plus5", "plus5.png")],
    "scene7.json": [("triangle_ston7", "triangle_ston7.png")],
    "scene8.json": [("swood8", "swood8.png")],
    "scene9.json": [("cross9", "cross9.png"), ("ice_triangle9", "ice_triangle9.png")],
    "scene10.json": [("cross10", "cross10.png")],
    "scene15.json": [("tringle_ice_15", "main_tringle_ice_2.png")],
    "scene17.json": [("plus17", "main_plus.png")],
}

# the chick is drawn above its sprite's centre: its toes, where its body ends,
# are 22 points below the centre (78 pixels above the image bottom), the egg
# stands 10 pixels above them and the tuft reaches the top edge
CHICK_SHAPE = {"shape": "chick", "feet": 78 / 200, "base": 88 / 200, "top": 184 / 200, "toe": 17 / 112}


def shape_of(image):
    if image in ("nrml_chick.png", "sad_chick.png", "hpy1_chick.png"):
        return CHICK_SHAPE
    return PIECES[image]

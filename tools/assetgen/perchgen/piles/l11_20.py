"""The pieces of levels 11 to 20 (drawn against the day sky with hills, "bg1.png") and their shape files."""

PIECES = {
    # level 11: the lowest rows of all the levels; each wooden piece's outline
    # sits in the part of its picture where it meets its neighbours, so the
    # steps start on the ground and the beam at the bottom starts above it.
    # These pictures cannot fill their images: the beam's table position is
    # 20 points below the ground's top while its second copy stands mid-pile,
    # and the two planks under the chick are too close to the block beside
    # them for any plank wide enough to carry the chick
    "wood11_1.png": {"look": "wood", "shape": "rects", "rects": ((0.365, 0.0, 1.0, 1.0),)},
    "wood11_2.png": {"look": "wood", "shape": "rects", "rects": ((0.1667, 0.2966, 1.0, 1.0),)},
    "wood11_3.png": {"look": "wood", "shape": "rects",
                     "rects": ((0.2143, 0.5685, 1.0, 0.7123), (0.2143, 0.7123, 0.3571, 1.0))},
    "wood11_4.png": {"look": "wood", "shape": "rects",
                     "rects": ((0.2028, 0.1466, 0.8349, 0.6702), (0.8349, 0.1466, 1.0, 1.0))},
    "wood11_5.png": {"look": "wood", "shape": "rects", "rects": ((0.5397, 0.1111, 1.0, 1.0),)},
    # level 12: flat-topped ice triangles either side of a column of ice
    # blocks, a flat ice plate on top
    "ice_square12.png": {"look": "ice"},
    "tringleice12_1.png": {"look": "ice", "shape": "triangle", "flat": 0.15},
    "ice_cube12.png": {"look": "ice"},
    # level 13
    "ice_square13_1.png": {"look": "ice"},
    "ice_square13_2.png": {"look": "ice"},
    "long_box13_1.png": {"look": "crate"},
    "long_box13_2.png": {"look": "plank"},
    "square_ston13.png": {},  # a post: narrow enough to stand beside the chick
    # level 14: the planks' outlines are in the parts of their pictures where
    # they meet the balls and each other. Filled pictures were tried: the
    # plank and the boards of a layer are 39 points apart, so the top boards
    # end 37 points or more under the chick, which fell off the pile
    "round_ston14.png": {"shape": "circle"},
    "ice_ball14.png": {"look": "ice", "shape": "circle"},
    "whell14.png": {"look": "wheel", "shape": "circle"},
    "wood14_2.png": {"look": "plank", "shape": "plank", "c": 0.12, "band": (0.0, 0.614)},
    "wood14_1.png": {"look": "wood", "shape": "plank", "c": 0.1, "band": (0.185, 1.0)},
    # level 15: a wooden T between two posts, carved from one block (one
    # outline, no seams). The lower two stand on their posts and feet with
    # an ice triangle on each seat, filling it from post to post; the top
    # triangle lies on the flat tops of those two, and the top T sits on it,
    # its notch fitting the triangle's cut-off apex. The triangles are the
    # menu's, smaller (their body is the menu triangle's outline)
    "t_shape15.png": {"look": "wood", "shape": "chair", "post": 0.075,
                      "seat_lo": 0.636, "seat_hi": 0.813, "stem_lo": 0.22, "stem_hi": 0.78,
                      "apex": 0.2, "notch": 0.34},
    "tringle_ice_15.png": {"look": "ice", "shape": "triangle", "flat": 0.3333},
    # level 16
    "box16.png": {"look": "crate"},
    "long_box16.png": {"look": "plank"},
    "ston16.png": {"shape": "plank", "c": 0.1},
    "t_shape16.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.2},
    "triangle16.png": {"look": "red", "shape": "triangle", "flat": 0.45},
    "square_ston16.png": {},
    # level 17
    "square_ston17.png": {},
    "box17.png": {"look": "crate"},
    "ice_cube17.png": {"look": "ice"},
    "long_box17.png": {"look": "plank"},
    "plus17.png": {"look": "green", "shape": "plus", "t": 0.3},
    # level 18
    "ston18.png": {},
    "box18.png": {"look": "crate"},
    "long_box18.png": {"look": "plank"},
    "ice_cube18.png": {"look": "ice"},
    "bomb_box18.png": {},
    # level 19
    "plus19.png": {"look": "purple", "shape": "plus", "t": 0.32},  # bars wide enough for the chick to stand on, arms clear of the sheet
    "ice_square19_2.png": {"look": "ice"},
    "icesquare19_1.png": {"look": "ice"},
    # level 20 (its two ledges, "ground20.png", are drawn with the menu's grounds)
    "box20.png": {"look": "crate"},
    "long_box20.png": {"look": "plank"},
    "round_ston20.png": {"shape": "circle"},
    "square_ston20.png": {},
}

BODIES = {
    "scene11.json": [("wood11_1", "wood11_1.png"), ("wood11_2", "wood11_2.png"), ("wood11_3", "wood11_3.png"),
                     ("wood11_4", "wood11_4.png"), ("wood11_5", "wood11_5.png")],
    "scene12.json": [("tringleice12_1", "tringleice12_1.png")],
    "scene14.json": [("wood14_2", "wood14_2.png"), ("wood14_1", "wood14_1.png")],
    "scene16.json": [("triangle16", "triangle16.png"), ("t_shape16", "t_shape16.png"), ("ston16", "ston16.png")],
    "scene19.json": [("plus19", "plus19.png")],
}

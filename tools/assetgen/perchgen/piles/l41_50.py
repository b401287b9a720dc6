"""The pieces of levels 41 to 50 (drawn against the aurora dusk, "bg4.png") and their shape files."""

PIECES = {
    # level 41
    "long_wood41.png": {"look": "plank"},
    "glass41.png": {"look": "glass", "shape": "circle"},
    "plus41.png": {"look": "purple", "shape": "plus", "t": 0.3},
    "wood41.png": {"look": "crate"},
    "Stone41.png": {},
    # level 42
    "cross42.png": {"look": "wood", "shape": "cross", "t": 0.2},
    "round42.png": {"look": "ice", "shape": "circle"},
    "box42.png": {"look": "crate"},
    "long_box42.png": {"look": "plank"},
    "t_shape42.png": {"look": "wood", "shape": "tshape", "bar": 0.36, "stem": 0.34},
    "square_ston42.png": {},
    # level 43
    "cross43.png": {"look": "wood", "shape": "cross", "t": 0.22},
    "round43.png": {"look": "glass", "shape": "circle"},
    "long_wood43.png": {"look": "plank"},
    # level 44
    "box44.png": {"look": "crate"},
    "round44.png": {"look": "ice", "shape": "circle"},
    "wood44.png": {"look": "plank"},
    "long_wood44.png": {"look": "plank"},
    # level 45 (its stone, square_ston26.png, belongs to levels 21-30);
    # the pluses are drawn in the upper part of their pictures, on the
    # crates: their table positions lie 18 points below the crates' tops, so
    # no plus can fill its picture and stand on its crate
    "cross45.png": {"look": "wood", "shape": "cross", "t": 0.25},
    "plus45.png": {"look": "purple", "shape": "rects",
                   "rects": [[0.25, 0.565, 0.75, 0.93], [0, 0.6563, 0.25, 0.8387], [0.75, 0.6563, 1, 0.8387]]},
    "wood45_1.png": {"look": "plank"},
    "wood45_2.png": {"look": "crate"},
    "long_wood45.png": {"look": "plank"},
    "stand_long_wood45.png": {"look": "plank"},
    # level 46: the glass "triangles" are stepped, a block with a wedge on
    # top, so the middle one sits on the ledges of the two below instead of
    # prising them apart; the T stands on the left crate and the top plus
    "wood_46.png": {"look": "crate"},
    "triangle46.png": {"look": "glass", "shape": "polys",
                       "polys": [[[0, 0], [1, 0], [1, 0.5617], [0, 0.5617]],
                                 [[0.2, 0.5617], [0.8, 0.5617], [0.7, 1], [0.3, 1]]]},
    "plus46.png": {"look": "green", "shape": "plus", "t": 0.3},
    "t_shape46.png": {"look": "wood", "shape": "tshape", "bar": 0.4867, "stem": 0.2267},
    # level 47: five glass wedges stacked in three rows, each drawn in the
    # lower part of its picture; the pluses are drawn in the upper part of
    # theirs, one arm on a post; the T in the upper part of its picture.
    # Filled pictures were tried: the rows are 92 points apart, so wedges
    # that fill theirs start 35 points above the ground and leave the ball
    # 104 wide between its posts, and the pile fell apart
    "traingle47.png": {"look": "glass", "shape": "triangle", "flat": 0.5, "top": 0.436},
    "stand_longwood47.png": {"look": "plank"},
    "plus47.png": {"look": "green", "shape": "rects",
                   "rects": [[0.35, 0.366, 0.65, 1], [0, 0.588, 0.35, 0.778], [0.65, 0.588, 1, 0.778]]},
    "round47.png": {"look": "ice", "shape": "circle"},
    "t_shape47.png": {"look": "wood", "shape": "tshape", "bar": 0.409, "stem": 0.4, "base": 0.425},
    # level 48: the Ts are squat, so that they stand on the ground from
    # their low table positions
    "box48.png": {"look": "crate"},
    "t_shape48.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.4},
    "round48.png": {"look": "ice", "shape": "circle"},
    "cross48.png": {"look": "wood", "shape": "cross", "t": 0.25},
    "triangle48.png": {"look": "ice", "shape": "triangle", "flat": 0.3},
    "longwood48.png": {"look": "plank"},
    "wood48.png": {"look": "plank"},
    # level 49: the two low Ts stand on the ground with room above them in
    # their pictures; the shaped planks are blocks nailed together that fit
    # round the plus, each drawn where its body is inside its picture. Those
    # four cannot fill their pictures: the Ts' centres are 141 points above
    # the ground but the plank they carry starts 30 points above that, and
    # the shaped blocks reach from the blocks under the plus to the top T,
    # 175 points, about a centre 40 points below theirs
    "t_shape49_1.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.375, "top": 0.394},
    "t_shape49_2.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.375, "top": 0.394},
    "t_shape49.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.2667},
    "longwood49.png": {"look": "plank"},
    "wood49_3.png": {"look": "wood", "shape": "box"},
    "wood49_4.png": {"look": "wood", "shape": "box"},
    "plus49.png": {"look": "red", "shape": "plus", "t": 0.3},
    "wood49_5.png": {"look": "plank"},
    "wood49_1.png": {"look": "wood", "shape": "rects",
                     "rects": [[0.2308, 0, 0.9038, 0.441], [0, 0.441, 0.9038, 0.689]]},
    "wood49_2.png": {"look": "wood", "shape": "rects",
                     "rects": [[0.1132, 0, 0.7736, 0.441], [0.1132, 0.441, 1, 0.689]]},
    # level 50: Ts and ice wedges stacked on crates
    "box50.png": {"look": "crate"},
    "t_shape50_1.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.34},
    "triangle50_2.png": {"look": "ice", "shape": "triangle", "flat": 0.5},
    "triangle50_1.png": {"look": "ice", "shape": "triangle", "flat": 0.4},
    "t_shape50_2.png": {"look": "wood", "shape": "tshape", "bar": 0.15, "stem": 0.34},
    "t_shape50_3.png": {"look": "wood", "shape": "tshape", "bar": 0.15, "stem": 0.34},
}

BODIES = {
    "scene41.json": [("plus41", "plus41.png")],
    "scene42.json": [("cross42", "cross42.png"), ("t_shape42", "t_shape42.png")],
    "scene43.json": [("cross43", "cross43.png")],
    "scene45.json": [("cross45", "cross45.png"), ("plus45", "plus45.png")],
    "scene46.json": [("triangle46", "triangle46.png"), ("plus46", "plus46.png"),
                     ("t_shape46", "t_shape46.png")],
    "scene47.json": [("traingle47", "traingle47.png"), ("plus47", "plus47.png"),
                     ("t_shape47", "t_shape47.png")],
    "scene48.json": [("t_shape48", "t_shape48.png"), ("cross48", "cross48.png"),
                     ("triangle48", "triangle48.png")],
    "scene49.json": [("t_shape49", "t_shape49.png"), ("t_shape49_1", "t_shape49_1.png"),
                     ("t_shape49_2", "t_shape49_2.png"), ("wood49_3", "wood49_3.png"),
                     ("wood49_4", "wood49_4.png"), ("plus49", "plus49.png"),
                     ("wood49_1", "wood49_1.png"), ("wood49_2", "wood49_2.png")],
    "scene50.json": [("t_shape50_1", "t_shape50_1.png"), ("triangle50_2", "triangle50_2.png"),
                     ("triangle50_1", "triangle50_1.png"), ("t_shape50_2", "t_shape50_2.png"),
                     ("t_shape50_3", "t_shape50_3.png")],
}

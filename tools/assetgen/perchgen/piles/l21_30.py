"""The pieces of levels 21 to 30 (drawn against the night sky, "bg2.png") and their shape files."""

PIECES = {
    # level 21: crosses and pluses in two rows, a triangle between, the stone on top
    "cross_21.png": {"look": "wood", "shape": "cross", "t": 0.24},
    "plus_21.png": {"look": "green", "shape": "plus", "t": 0.3},
    "triangle_21.png": {"look": "yellow", "shape": "triangle"},
    "ston_21.png": {},
    # level 22: the chick on an ice triangle over a T and an ice cube between two
    # posts; on the left a fixed ledge, tipped 2 degrees, drawn as its body is
    "standing_long_box22.png": {"look": "plank"},
    "ice_cube22.png": {"look": "ice"},
    "t_shape22.png": {"look": "wood", "shape": "tshape", "bar": 0.36, "stem": 0.34},
    "ice_triangle22.png": {"look": "ice", "shape": "triangle", "flat": 0.3},
    "ground22.png": {"shape": "box", "inset": (20, 25), "turn": 2},
    "square_ston22.png": {},
    "wood_box22.png": {"look": "crate"},
    "round_ston22.png": {"shape": "circle"},
    # level 23: the stone is drawn in the lower part of its picture, where its body is
    "ice_cube23.png": {"look": "ice"},
    "long_box23.png": {"look": "plank"},
    "plus23.png": {"look": "green", "shape": "plus", "t": 0.4},
    "ston23.png": {"shape": "plank", "c": 0.08, "within": (0, 0, 1, 199 / 290)},
    "box23.png": {"look": "crate"},
    # level 24: three pluses hooked by their arms carry a post, a box and a long board
    "plus24.png": {"look": "green", "shape": "plus", "t": 0.15},
    "box24.png": {"look": "crate"},
    "long_box24.png": {"look": "plank"},
    "standing_long_box24.png": {"look": "plank"},
    # level 25: three fixed ledges, each body 15 smaller than its picture
    "ground25_1.png": {"shape": "box", "inset": (15, 15)},
    "box25.png": {"look": "crate"},
    "long_box25.png": {"look": "plank"},
    # level 25's rolling stone, named by the frame's fall watch
    "round_ston25.png": {"shape": "circle"},
    # level 26: the bomb under two round stones, a flat stone triangle and the big stone
    "bomb_box26.png": {},
    "round_ston26.png": {"shape": "circle"},
    "triangle_ston26.png": {"shape": "triangle", "flat": 0.55},
    # shared: level 26's stone is level 45's turned stone, level 29's is level 31's
    "square_ston26.png": {},
    "stone31.png": {},
    # level 27: a pyramid of ice
    "ice_cube27.png": {"look": "ice"},
    "tringle_ice27.png": {"look": "ice", "shape": "triangle", "flat": 0.5},
    "ice_square27.png": {"look": "ice"},
    # level 28: crosses and a wheel in the middle; the posts stand on the
    # ground with caps hung over their tops, and the caps carry two boards
    "wood28_1.png": {"look": "wood", "shape": "plank", "c": 0.15},
    "wood28_2.png": {"look": "wood", "shape": "plank", "c": 0.15},
    "wood28_3.png": {"look": "wood", "shape": "cap", "top": 0.122, "leg": 0.155},
    "wood28_4.png": {"look": "wood", "shape": "plank", "c": 0.05},
    "cross28.png": {"look": "wood", "shape": "cross", "t": 0.8},
    "wheel28.png": {"look": "wheel", "shape": "circle"},
    # level 29: an upside-down T on a T standing on the ground; the outer stone
    # triangles stand on their flat points, drawn as the upright triangle's body
    # turned by 180 degrees (the polygon is fitted to this smaller picture)
    "box29.png": {"look": "crate"},
    "t_shape29_1.png": {"look": "wood", "shape": "tshape", "bar": 0.37, "stem": 0.25, "turn": 180},
    "t_shape29_2.png": {"look": "wood", "shape": "tshape", "bar": 0.2788, "stem": 0.3},
    "standing_longbox29.png": {"look": "plank"},
    "triangle_ston29_1.png": {"shape": "triangle", "flat": 50 / 120},
    "triangle_ston29_2.png": {"shape": "triangle", "flat": 50 / 120, "turn": 180},
    # level 30: crates on T shapes in three rows; the lowest Ts stand upside
    # down on the ground, drawn and shaped in the lower right part of their
    # pictures; the chick's crate stands on an upside-down T with a wide stem
    "box30.png": {"look": "crate"},
    "t_shape30_1.png": {"look": "wood", "shape": "tshape", "bar": 0.36, "stem": 0.5},
    "t_shape30_2.png": {"look": "wood", "shape": "tshape", "bar": 50 / 124, "stem": 36 / 216},
    "t_shape30_3.png": {"look": "wood", "shape": "tshape", "bar": 0.4, "stem": 0.8, "turn": 180},
    "t_shape30_4.png": {"look": "wood", "shape": "tshape", "bar": 72 / 146, "stem": 0.1, "turn": 180,
                        "within": (32 / 232, 0, 1, 146 / 176)},
}

BODIES = {
    "scene21.json": [("cross_21", "cross_21.png"), ("plus_21", "plus_21.png"),
                     ("triangle_21", "triangle_21.png")],
    "scene22.json": [("t_shape22", "t_shape22.png"), ("ice_triangle22", "ice_triangle22.png")],
    "scene23.json": [("plus23", "plus23.png"), ("ston23", "ston23.png")],
    "scene24.json": [("plus24", "plus24.png")],
    "scene26.json": [("triangle_ston26", "triangle_ston26.png")],
    "scene27.json": [("tringle_ice27", "tringle_ice27.png")],
    "scene28.json": [("wood28_1", "wood28_1.png"), ("wood28_2", "wood28_2.png"),
                     ("wood28_3", "wood28_3.png"), ("wood28_4", "wood28_4.png"),
                     ("cross28", "cross28.png")],
    "scene29.json": [("t_shape29_1", "t_shape29_1.png"), ("t_shape29_2", "t_shape29_2.png"),
                     ("triangle_ston29_1", "triangle_ston29_1.png")],
    "scene30.json": [("t_shape30_1", "t_shape30_1.png"), ("t_shape30_2", "t_shape30_2.png"),
                     ("t_shape30_3", "t_shape30_3.png"), ("t_shape30_4", "t_shape30_4.png")],
}

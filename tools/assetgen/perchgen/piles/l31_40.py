"""The pieces of levels 31 to 40 (drawn against the sunset sky, "bg3.png") and their shape files.
The round pieces of levels 33 and 34 sit on circles 4 points smaller than
their pictures, so their outlines are drawn 4 pixels in from the edge."""

PIECES = {
    # level 31 ("stone31.png" is drawn with level 29's pieces)
    "cross31.png": {"look": "wood", "shape": "cross", "t": 0.2},
    "wood31.png": {"look": "plank"},
    "glass31.png": {"look": "glass"},
    "box31.png": {"look": "crate"},
    "triangle31.png": {"look": "red", "shape": "triangle", "flat": 0.3},
    # level 32
    "square_glass32.png": {"look": "glass"},
    "long_wood32.png": {"look": "plank"},
    "triangle32.png": {"shape": "triangle"},
    "cross32.png": {"look": "wood", "shape": "cross", "t": 0.2},
    "longglaas32.png": {"look": "glass"},
    "box32.png": {"look": "crate"},
    # level 33
    "wood_triangle33.png": {"look": "wood", "shape": "triangle"},
    "stone33.png": {"shape": "circle", "inset": (8, 8)},
    "longglass33.png": {"look": "glass"},
    "longwood33.png": {"look": "plank"},
    "glass_triangle33.png": {"look": "glass", "shape": "triangle", "flat": 0.4},
    "plus33.png": {"look": "green", "shape": "plus", "t": 0.3},
    # level 34
    "wood34_5.png": {"look": "plank"},
    "glass_circle34.png": {"look": "glass", "shape": "circle", "inset": (8, 8)},
    "wood34_1.png": {"look": "wood", "shape": "lshape", "bar": 0.41, "stem": 0.68, "side": "right"},
    "wheel34.png": {"look": "wheel", "shape": "circle"},
    "wood34_3.png": {"look": "wood", "shape": "lshape", "bar": 0.3, "stem": 0.56, "side": "left"},
    "stone34.png": {"shape": "plank", "c": 0.2},
    # level 35
    "wood_box35.png": {"look": "crate"},
    "plus35.png": {"look": "purple", "shape": "plus", "t": 0.3},
    "glass_square35.png": {"look": "glass"},
    "square_stone35.png": {},
    "boom_box35.png": {},
    "box35.png": {"look": "crate"},
    "t_shape35.png": {"look": "wood", "shape": "tshape", "bar": 0.4, "stem": 0.3},
    "round_stone35.png": {"shape": "circle"},
    "longwood35.png": {"look": "plank"},
    "glass_triangle35.png": {"look": "glass", "shape": "triangle", "flat": 0.3},
    # level 36 ("longwood36.png" is also level 37's piece 7)
    "wood36.png": {"look": "plank"},
    "box36.png": {"look": "crate"},
    "wood_traingle36.png": {"look": "wood", "shape": "triangle", "flat": 0.4},
    "round_stone36.png": {"shape": "circle"},
    "longwood36.png": {"look": "plank"},
    "triangle36.png": {"shape": "triangle", "flat": 0.3},
    # level 37
    "cross37.png": {"look": "wood", "shape": "cross", "t": 0.2},
    "t_shape37.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.34},
    "glass_qube37.png": {"look": "glass"},
    "glass_circle37.png": {"look": "glass", "shape": "circle"},
    "long_wood37.png": {"look": "plank"},
    "stone37.png": {"shape": "plank", "c": 0.2},
    # level 38
    "wood38_2.png": {"look": "wood", "shape": "slant", "lean": 0.22},
    "wood_box38.png": {"look": "crate"},
    "round38.png": {"look": "glass", "shape": "circle"},
    "wood38_1.png": {"look": "plank"},
    "glass_squre38.png": {"look": "glass"},
    "long_wood38.png": {"look": "plank"},
    # level 39
    "glass_box39.png": {"look": "glass"},
    "wood_box39.png": {"look": "crate"},
    "plus39.png": {"look": "yellow", "shape": "plus", "t": 0.3},
    "stone_box39.png": {},
    "stand_glass39.png": {"look": "glass"},
    "cross39.png": {"look": "wood", "shape": "cross", "t": 0.2},
    "long_wood39.png": {"look": "plank"},
    "long_glass39.png": {"look": "glass"},
    # level 40
    "triangle_stone40.png": {"shape": "triangle"},
    "triangle_glass40.png": {"look": "glass", "shape": "triangle"},
    "t_shape40.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.34},
    "cross40.png": {"look": "wood", "shape": "cross", "t": 0.2},
    "glass_box40.png": {"look": "glass"},
    "long_wood40.png": {"look": "plank"},
    "wood_tshape40.png": {"look": "wood", "shape": "tshape", "bar": 0.35, "stem": 0.34},
}

BODIES = {
    "scene31.json": [("cross31", "cross31.png"), ("triangle31", "triangle31.png")],
    "scene32.json": [("triangle32", "triangle32.png"), ("cross32", "cross32.png")],
    "scene33.json": [("wood_triangle33", "wood_triangle33.png"), ("glass_triangle33", "glass_triangle33.png"),
                     ("plus33", "plus33.png")],
    "scene34.json": [("wood34_1", "wood34_1.png"), ("wood34_3", "wood34_3.png"), ("stone34", "stone34.png")],
    "scene35.json": [("plus35", "plus35.png"), ("t_shape35", "t_shape35.png"),
                     ("glass_triangle35", "glass_triangle35.png")],
    "scene36.json": [("wood_traingle36", "wood_traingle36.png"), ("triangle36", "triangle36.png")],
    "scene37.json": [("cross37", "cross37.png"), ("t_shape37", "t_shape37.png"), ("stone37", "stone37.png")],
    "scene38.json": [("wood38_2", "wood38_2.png")],
    "scene39.json": [("plus39", "plus39.png"), ("cross39", "cross39.png")],
    "scene40.json": [("triangle_stone40", "triangle_stone40.png"), ("triangle_glass40", "triangle_glass40.png"),
                     ("t_shape40", "t_shape40.png"), ("cross40", "cross40.png"),
                     ("wood_tshape40", "wood_tshape40.png")],
}

"""The pieces of levels 1 to 10 (the day sky) and their shape files."""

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
    "ston4.png": {},
    "plus4.png": {"look": "green", "shape": "plus", "t": 0.13},
    "triangle4.png": {"look": "yellow", "shape": "triangle"},
    # level 5
    "box5.png": {"look": "crate"},
    "ston5.png": {},
    "plus5.png": {"look": "green", "shape": "plus", "t": 0.1765},
    "bomb_box5.png": {},
    # level 6
    "box6.png": {"look": "crate"},
    "ice_ball6.png": {"look": "ice", "shape": "circle"},
    "ice_square6.png": {"look": "ice"},
    "round_ston6.png": {"shape": "circle"},
    "wood6.png": {"look": "crate"},
    # level 7
    "triangle_ston7.png": {"shape": "triangle"},
    "bomb_box7.png": {},
    "long_box7.png": {"look": "plank"},
    "standing_long_box7.png": {"look": "plank"},
    "ice_cube7.png": {"look": "ice"},
    # level 8
    "swood8.png": {"look": "wood", "shape": "plank", "c": 0.03},
    # level 9: the crosses are wooden, as every piece a tap takes is
    "cross9.png": {"look": "wood", "shape": "cross", "t": 0.27},
    "round_ston9.png": {"shape": "circle"},
    "ice_square9.png": {"look": "ice"},
    "box9.png": {"look": "crate"},
    "ice_triangle9.png": {"look": "ice", "shape": "triangle", "flat": 0.2},
    # level 10
    "cross10.png": {"look": "wood", "shape": "cross", "t": 0.22},
}

BODIES = {
    "scene3.json": [("cross3_1", "cross3_1.png"), ("tshape3_1", "tshape3_1.png")],
    "scene4.json": [("plus4", "plus4.png"), ("triangle4", "triangle4.png"), ("t_shape4", "t_shape4.png")],
    "scene5.json": [("plus5", "plus5.png")],
    "scene7.json": [("triangle_ston7", "triangle_ston7.png")],
    "scene8.json": [("swood8", "swood8.png")],
    "scene9.json": [("cross9", "cross9.png"), ("ice_triangle9", "ice_triangle9.png")],
    "scene10.json": [("cross10", "cross10.png")],
}

"""The pieces of levels 21 to 30 (drawn against the night sky, "bg2.png") and their shape files."""

PIECES = {
    # level 25's rolling stone, named by the frame's fall watch
    "round_ston25.png": {"look": "stone", "shape": "circle"},
    # shared: level 26's stone is level 45's turned stone, level 29's is level 31's
    "square_ston26.png": {"look": "stone"},
    "stone31.png": {"look": "stone"},
}

BODIES = {
}

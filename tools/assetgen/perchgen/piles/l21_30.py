"""The pieces of levels 21 to 30 (drawn against the night sky, "bg2.png") and their shape files."""

PIECES = {
    # level 25's rolling stone, named by the frame's fall watch
    "round_ston25.png": {"look": "stone", "shape": "circle"},
}

BODIES = {
}

"""The pieces of levels 31 to 40 (drawn against the sunset sky, "bg3.png") and their shape files."""

PIECES = {
}

BODIES = {
}

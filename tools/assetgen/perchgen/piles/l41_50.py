"""The pieces of levels 41 to 50 (drawn against the aurora dusk, "bg4.png") and their shape files."""

PIECES = {
}

BODIES = {
}

"""The pieces of levels 11 to 20 (drawn against the day sky with hills, "bg1.png") and their shape files."""

PIECES = {
}

BODIES = {
}

"""Each module here lists the pieces and shape files of ten levels."""

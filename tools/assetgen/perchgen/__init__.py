"""Perch asset generator: every image, sound, particle and body-shape file."""

// How much a level file, the level list and the materials may hold: far
// beyond the game's own levels, so that a file made by hand, by an editor or
// by someone else cannot make the game build a pile it cannot play, or read
// for long. The loader refuses a file beyond any of them (levels/level_file.h).
#pragma once

#include <cstddef>

namespace perch::levels::limits {

// A level file's bytes (the largest of the game's own is about 6 kB), the
// level list's and the materials'.
inline constexpr size_t kFileBytes = size_t{1} << 20;

// Levels in the list: the level select shows ten a page, and the progress
// keeps a best score for each ("prt_1" ... "prt_999").
inline constexpr int kMostLevels = 999;

// Pieces in a level (the game's own have at most 16): every piece is in the
// physics world and the touch rule reads each at every tap.
inline constexpr int kMostPieces = 64;

// Outlines: convex polygons a picture's outline is made of (at most 12 in
// the game's own), and the points of one (at most 8); every polygon of a
// body is tested against every other body's each step.
inline constexpr int kMostPolygons = 32;
inline constexpr int kMostPoints = 32;
// An outline's points are in units of its picture's width, from its
// bottom-left corner: a picture is at most this many widths tall (the
// tallest outline reaches 4.5).
inline constexpr double kMostOutlineSpan = 64.0;

// A bomb's actions (the game's own have at most 9).
inline constexpr int kMostBombActions = 64;

// A bomb action's offset in points, either way, and how long it runs.
inline constexpr double kMostOffset = 10000.0;
inline constexpr double kMostSeconds = 60.0;

// A name of a picture, a sound or a file: letters, digits, '_', '-' and '.'.
inline constexpr size_t kMostNameBytes = 64;
// The heights of a frame, in scene points.
inline constexpr double kMostHeight = 10000.0;
// A piece's mass (the heaviest of the game's own is 1000).
inline constexpr double kMostMass = 1e6;

}  // namespace perch::levels::limits

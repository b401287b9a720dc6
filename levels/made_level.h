// A level made in the editor: its backdrop, the chick and its pieces, each a
// picture of the palette (levels/palette.h) at a place and a turn. It is kept,
// tried, proven and shared as a level file of the one format the game loads
// (levels/level_def.h), read by the one loader; a made level is only what
// the palette can make, so a file or a link that says more is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"
#include "levels/level_def.h"
#include "levels/palette.h"

namespace perch::levels {

namespace made_limits {
// Pieces in a made level: enough for a tall pile, few enough that its proof
// searches in reasonable time and its link stays short.
inline constexpr int kMostPieces = 40;
}  // namespace made_limits

struct MadePiece {
    std::string image;  // a palette picture
    eng::Vec2 at;       // its centre, design units
    float turn = 0.f;   // degrees, clockwise
    bool operator==(const MadePiece&) const = default;
};

struct MadeLevel {
    int backdrop = 0;  // index into the palette's backdrops
    eng::Vec2 chick{384.f, 640.f};
    std::vector<MadePiece> pieces;
    bool operator==(const MadeLevel&) const = default;
};

// Places and turns are kept to a tenth of a design unit or of a degree, as
// the level text writes them, so that what is tried and proven is what was
// made, and a file reads back the same level.
float to_tenth(float v);

// The level file of a made level: one line of JSON in the format the game
// loads, the outlines of its shaped pieces included.
std::string made_level_text(const MadeLevel& level, const Palette& palette);

// Reads a made level's text: the one loader first (parse_level, its limits
// and its lines), then only what the palette makes: its pictures, their
// bodies, materials and outlines, a frame of its backdrops. False with
// `error` one line naming `source`, the piece and the field. `out` and
// `def` (either may be null) are the made level and the level the game plays.
bool read_made_level(std::string_view text, const std::string& source, const Palette& palette, MadeLevel* out,
                     LevelDef* def, std::string& error);

// A made level's name among others (its best score's key, its file's name):
// a hash of its text, 16 hex digits.
std::string made_level_id(std::string_view text);

}  // namespace perch::levels

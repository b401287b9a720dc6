// The editor's palette (assets/editor/palette.json, drawn by tools/assetgen):
// every piece a made level is built from, by kind, in the sizes its art has,
// and each again as a fixed piece (stone, bolted in place); the outlines of
// its shaped pieces; the game's frames a made level may be set in.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"
#include "levels/level_def.h"

namespace perch::levels {

struct PaletteItem {
    std::string image;
    std::string kind;  // "crate", "plank", "wheel", ...
    eng::Size size;    // its picture's, design units
    BodyKind body = BodyKind::Box;  // Box, Circle or Outline
    const Material* material = nullptr;
    bool fixed = false;  // a fixed twin: stone, static
};

// A made level's frame: a backdrop and its sky, as the game's levels have.
struct Backdrop {
    std::string image;
    Sky sky = Sky::None;
};

struct Palette {
    std::vector<PaletteItem> items;  // each kind's sizes, smallest first, then their fixed twins
    std::map<std::string, Outline> outlines;
    std::vector<Backdrop> backdrops;

    const PaletteItem* find(std::string_view image) const;
    // The kinds in palette order.
    std::vector<std::string> kinds() const;
    // The item of `kind`, size `index` (0 = smallest), touchable or fixed;
    // null when there is none.
    const PaletteItem* item(std::string_view kind, int index, bool fixed) const;
    // How many sizes a kind has.
    int sizes(std::string_view kind) const;
    // The size index of an item among its kind's.
    int sizeIndex(const PaletteItem& item) const;
};

inline constexpr const char* kPaletteFile = "editor/palette.json";

// Parses a palette; false with `error` one line naming `file` and the entry.
bool parse_palette(std::string_view text, const std::string& file, Palette& out, std::string& error);

// The game's palette, read once; null when it cannot be read (one log line).
const Palette* palette();

}  // namespace perch::levels

// The one loader of level files and of the level list. A level file is one
// level, whole (levels/level_def.h shows one); the list names the level
// files in play order. Anything that is not a level the game can build and
// play is refused with one line that names the file, the piece and the
// field, and why ("levels/level7.json: piece 3 \"material\": no material
// \"glas\" (wood, ice, shaped, bomb, stone)"), and the game goes on without
// that level. The limits are levels/level_limits.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "levels/level_def.h"

namespace perch::levels {

inline constexpr const char* kLevelFolder = "levels/";
inline constexpr const char* kLevelList = "levels/index.json";

// Parses one level file's text (`file` names it in the error). Its pieces'
// materials are looked up in the materials table (levels/materials.h).
// False, with `error` one line, when the file is refused.
bool parse_level(std::string_view text, const std::string& file, LevelDef& out, std::string& error);

// Parses the level list: the level files' names, in play order.
bool parse_level_list(std::string_view text, const std::string& file, std::vector<std::string>& names,
                      std::string& error);

// Reads a file of the assets folder (through the search paths) within the
// level files' size limit; false with `error` saying why.
bool read_level_asset(const std::string& name, std::string& text, std::string& error);

}  // namespace perch::levels

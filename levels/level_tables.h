// The piles and frames of the fifty levels, ten to a file (tables_01_10.cpp
// ... tables_41_50.cpp). The registry (level_tables.cpp) finds a level by the
// number its table gives.
#pragma once

#include <span>

#include "levels/level_def.h"

namespace perch::levels {

std::span<const LevelDef> tables_01_10();  // the day sky
std::span<const LevelDef> tables_11_20();  // the day sky with hills
std::span<const LevelDef> tables_21_30();  // the night sky
std::span<const LevelDef> tables_31_40();  // the sunset sky
std::span<const LevelDef> tables_41_50();  // the aurora dusk

}  // namespace perch::levels

// The piles of levels 1 to 10 (the first ten levels of the day sky).
#pragma once

#include "levels/level_def.h"

namespace perch::levels {

// The table of level n for n in 1..10, null for any other number.
const LevelDef* tables_01_10(int n);

}  // namespace perch::levels

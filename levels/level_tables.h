// The piles of the fifty levels, ten levels to a file (tables_01_10.cpp ...
// tables_41_50.cpp). Each returns the table of level n for n in its range and
// null for any other number, or for a level of its range not written yet.
#pragma once

#include "levels/level_def.h"

namespace perch::levels {

const LevelDef* tables_01_10(int n);  // the day sky
const LevelDef* tables_11_20(int n);  // the day sky with hills
const LevelDef* tables_21_30(int n);  // the night sky
const LevelDef* tables_31_40(int n);  // the sunset sky
const LevelDef* tables_41_50(int n);  // the aurora dusk

}  // namespace perch::levels

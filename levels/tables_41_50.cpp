// Levels 41 to 50 (the aurora dusk). Rows are in creation order: a later row draws over
// an earlier one. Positions are design units; every body takes its size from
// its image.
#include "levels/level_tables.h"

namespace perch::levels {

// No level of this range has its table yet.
const LevelDef* tables_41_50(int) { return nullptr; }

}  // namespace perch::levels

// The level tables. A level without a table builds an empty pile.
#include "levels/level_def.h"
#include "levels/tables_01_10.h"

namespace perch::levels {

const LevelDef* table_level(int n) {
    if (const LevelDef* def = tables_01_10(n)) return def;
    return nullptr;
}

}  // namespace perch::levels

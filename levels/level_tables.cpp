// The level tables. A level without a table builds an empty pile.
#include "levels/level_tables.h"

namespace perch::levels {

const LevelDef* table_level(int n) {
    for (auto range : {tables_01_10, tables_11_20, tables_21_30, tables_31_40, tables_41_50})
        if (const LevelDef* def = range(n)) return def;
    return nullptr;
}

}  // namespace perch::levels

// The level tables, found by their numbers.
#include "levels/level_tables.h"

#include <array>

namespace perch::levels {

const LevelDef* table_level(int n) {
    static const std::array<const LevelDef*, rules::kLevelCount + 1> kByNumber = [] {
        std::array<const LevelDef*, rules::kLevelCount + 1> by{};
        // Only addresses are kept, so the tables need static storage; of two with the same number
        // the later wins.
        for (auto file : {tables_01_10, tables_11_20, tables_21_30, tables_31_40, tables_41_50})
            for (const LevelDef& def : file())
                if (rules::isLevel(def.number)) by[static_cast<size_t>(def.number)] = &def;
        return by;
    }();
    // isLevel guards the unchecked index; a level no table defines also gives null.
    return rules::isLevel(n) ? kByNumber[static_cast<size_t>(n)] : nullptr;
}

}  // namespace perch::levels

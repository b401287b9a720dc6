/*
 * Looks levels up in a shared override map first, then in the shipped tables.
 */
#include <map>

#include "levels/level_def.h"

namespace perch::levels {
namespace {

std::map<int, const LevelDef*>& overrides() {
    static std::map<int, const LevelDef*> table;
    return table;
}

}  // namespace

const LevelDef* level_def(int n) {
    auto& table = overrides();
    if (auto it = table.find(n); it != table.end()) return it->second;
    return table_level(n);
}

// Only the pointer is kept, so def must outlive its entry; null hides the level.
void set_level_def_override(int n, const LevelDef* def) { overrides()[n] = def; }

void clear_level_def_overrides() { overrides().clear(); }

}  // namespace perch::levels

// The levels: the list (assets/levels/index.json) read once, each level's
// file read the first time it is asked for, and the fixtures tests put in
// place of levels.
#include <map>
#include <memory>

#include "engine/base/log.h"
#include "levels/level_def.h"
#include "levels/level_file.h"

namespace perch::levels {
namespace {

struct Registry {
    bool listed = false;
    std::vector<std::string> files;  // level n is files[n - 1]
    // Read levels stay where they are while the game runs: a scene keeps
    // its level's definition.
    std::map<int, std::unique_ptr<LevelDef>> read;
    std::map<int, std::string> refused;
    std::vector<std::unique_ptr<LevelDef>> retired;
};

Registry& registry() {
    static Registry r;
    if (!r.listed) {
        r.listed = true;
        std::string text, error;
        if (!read_level_asset(kLevelList, text, error) || !parse_level_list(text, kLevelList, r.files, error)) {
            r.files.clear();
            eng::log("levels: no levels to play: %s", error.c_str());
        }
    }
    return r;
}

std::map<int, const LevelDef*>& overrides() {
    static std::map<int, const LevelDef*> table;
    return table;
}

}  // namespace

int level_count() { return static_cast<int>(registry().files.size()); }

bool is_level(int n) { return n >= 1 && n <= level_count(); }

const LevelDef* level_def(int n) {
    if (auto it = overrides().find(n); it != overrides().end()) return it->second;
    Registry& r = registry();
    if (!is_level(n)) return nullptr;
    if (auto it = r.read.find(n); it != r.read.end()) return it->second.get();
    // A refused file is read again when the level is asked for again: in a
    // browser the levels' files may still be on their way.
    const std::string file = kLevelFolder + r.files[static_cast<size_t>(n) - 1];
    std::string text, error;
    auto def = std::make_unique<LevelDef>();
    if (!read_level_asset(file, text, error) || !parse_level(text, file, *def, error)) {
        r.refused[n] = error;
        eng::log("level %d refused: %s", n, error.c_str());
        return nullptr;
    }
    r.refused.erase(n);
    def->number = n;
    return (r.read[n] = std::move(def)).get();
}

std::string level_error(int n) {
    Registry& r = registry();
    auto it = r.refused.find(n);
    return it == r.refused.end() ? "" : it->second;
}

// Only the pointer is kept, so def must outlive its entry; null hides the level.
void set_level_def_override(int n, const LevelDef* def) { overrides()[n] = def; }

void clear_level_def_overrides() { overrides().clear(); }

void reload_levels() {
    Registry& r = registry();
    for (auto& [n, def] : r.read) r.retired.push_back(std::move(def));
    r.read.clear();
    r.refused.clear();
    r.files.clear();
    r.listed = false;
    reload_materials();
}

}  // namespace perch::levels

#include "app/progress.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/store/store.h"
#include "levels/level_def.h"

int lvl = 1;
int CURRENT_LEVEL = 1;
int DEFAULT_LEVEL = 1;
int MUSIC = 0;
int prt[perch::levels::limits::kMostLevels + 1] = {};

namespace perch {

namespace {

constexpr int kMostLevels = levels::limits::kMostLevels;

}  // namespace

const char* scoreKey(int level) {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k(kMostLevels + 1);
        for (int i = 1; i <= kMostLevels; ++i) k[i] = "prt_" + std::to_string(i);
        return k;
    }();
    if (level < 1 || level > kMostLevels) return "";
    return keys[static_cast<size_t>(level)].c_str();
}

bool isRisingKey(const std::string& key) {
    if (key == "CURRENT" || key == "DEFAULT") return true;
    if (key.rfind("prt_", 0) != 0) return false;
    const std::string digits = key.substr(4);
    // As many digits as the largest level number has, no leading zero.
    if (digits.empty() || digits[0] == '0' || digits.size() > std::to_string(kMostLevels).size() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int level = std::atoi(digits.c_str());
    return level >= 1 && level <= kMostLevels;
}

bool isGameKey(const std::string& key) { return key == "isRunMoreThanOnce" || isRisingKey(key); }

void catchUpWithStore(eng::KeyValueStore& store) {
    auto raise = [&store](const char* key, int& global) {
        global = std::max(global, store.getIntegerForKey(key, global));
    };
    raise("CURRENT", CURRENT_LEVEL);
    raise("DEFAULT", DEFAULT_LEVEL);
    for (int i = 1; i <= levels::level_count(); ++i) raise(scoreKey(i), prt[i]);
}

void resetProgressGlobals() {
    lvl = 1;
    CURRENT_LEVEL = 1;
    DEFAULT_LEVEL = 1;
    MUSIC = 0;
    for (int& score : prt) score = 0;
}

}  // namespace perch

#include "app/progress.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "engine/store/store.h"

int lvl = 1;
int CURRENT_LEVEL = 1;
int DEFAULT_LEVEL = 1;
int MUSIC = 0;
int prt[perch::rules::kLevelCount + 1] = {};

namespace perch {

using rules::kLevelCount;

const char* scoreKey(int level) {
    static const std::array<std::string, kLevelCount + 1> keys = [] {
        std::array<std::string, kLevelCount + 1> k;
        for (int i = 1; i <= kLevelCount; ++i) k[i] = "prt_" + std::to_string(i);
        return k;
    }();
    if (!rules::isLevel(level)) return "";
    return keys[level].c_str();
}

bool isRisingKey(const std::string& key) {
    if (key == "CURRENT" || key == "DEFAULT") return true;
    if (key.rfind("prt_", 0) != 0 || key.size() > 6) return false;
    const std::string digits = key.substr(4);
    if (digits.empty() || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int level = std::atoi(digits.c_str());
    return rules::isLevel(level);
}

bool isGameKey(const std::string& key) { return key == "isRunMoreThanOnce" || isRisingKey(key); }

void catchUpWithStore(eng::KeyValueStore& store) {
    auto raise = [&store](const char* key, int& global) {
        global = std::max(global, store.getIntegerForKey(key, global));
    };
    raise("CURRENT", CURRENT_LEVEL);
    raise("DEFAULT", DEFAULT_LEVEL);
    for (int i = 1; i <= kLevelCount; ++i) raise(scoreKey(i), prt[i]);
}

void resetProgressGlobals() {
    lvl = 1;
    CURRENT_LEVEL = 1;
    DEFAULT_LEVEL = 1;
    MUSIC = 0;
    for (int& score : prt) score = 0;
}

}  // namespace perch

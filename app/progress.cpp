#include "app/progress.h"

#include <array>
#include <string>

int lvl = 1;
int CURRENT_LEVEL = 1;
int DEFAULT_LEVEL = 1;
int MUSIC = 0;
int prt[kLevelCount + 1] = {};

namespace perch {

const char* scoreKey(int level) {
    static const std::array<std::string, kLevelCount + 1> keys = [] {
        std::array<std::string, kLevelCount + 1> k;
        for (int i = 1; i <= kLevelCount; ++i) k[i] = "prt_" + std::to_string(i);
        return k;
    }();
    if (level < 1 || level > kLevelCount) return "";
    return keys[level].c_str();
}

void resetProgressGlobals() {
    lvl = 1;
    CURRENT_LEVEL = 1;
    DEFAULT_LEVEL = 1;
    MUSIC = 0;
    for (int& score : prt) score = 0;
}

}  // namespace perch

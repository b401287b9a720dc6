#include "app/progress.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/store/store.h"
#include "levels/level_def.h"

int lvl = 1;
int CURRENT_LEVEL = 1;
int DEFAULT_LEVEL = 1;
int MUSIC = 0;
int prt[perch::levels::limits::kMostLevels + 1] = {};

namespace perch::progress {
namespace {

using levels::is_level;
using levels::level_count;
constexpr int kMostLevels = levels::limits::kMostLevels;

eng::KeyValueStore& theStore() {
    return *eng::KeyValueStore::getInstance();
}

// The very first launch writes every progress key once. A key that is already
// there (a store that lost only its first-run flag) keeps its value, and no
// key is written lower than its starting value, so no save is ever lowered.
void initialiseStore(eng::KeyValueStore& store) {
    auto keep = [&store](const char* key, int initial) {
        const int stored = store.getIntegerForKey(key, initial);
        store.setIntegerForKey(key, stored > initial ? stored : initial);
    };
    store.setBoolForKey("isRunMoreThanOnce", true);
    keep("CURRENT", CURRENT_LEVEL);
    keep("DEFAULT", DEFAULT_LEVEL);
    for (int i = 1; i <= level_count(); ++i) keep(scoreKey(i), prt[i]);
    store.flush();
}

void loadGlobals(eng::KeyValueStore& store) {
    CURRENT_LEVEL = store.getIntegerForKey("CURRENT", CURRENT_LEVEL);
    eng::debug("CURRENT_LEVEL===%d", CURRENT_LEVEL);
    DEFAULT_LEVEL = store.getIntegerForKey("DEFAULT", DEFAULT_LEVEL);
    eng::debug("DEFAULT_LEVEL===%d", DEFAULT_LEVEL);
    for (int i = 1; i <= level_count(); ++i) prt[i] = store.getIntegerForKey(scoreKey(i), prt[i]);
}

// Levels open up to CURRENT_LEVEL and only a win of level DEFAULT_LEVEL
// opens the next one, so a CURRENT_LEVEL behind DEFAULT_LEVEL would never
// catch up, and one outside 1..N + 1 for N levels would open nothing: both are kept in
// range and in step. (The store keeps what it holds: nothing is lowered
// there.)
void keepUnlockInStep() {
    DEFAULT_LEVEL = std::clamp(DEFAULT_LEVEL, 1, level_count() + 1);
    CURRENT_LEVEL = std::max(std::clamp(CURRENT_LEVEL, 1, level_count() + 1), DEFAULT_LEVEL);
}

// Raises every saved global to the store's value where the store holds more:
// another running copy of the game saved it, and a flush brought it in.
void catchUpWithStore(eng::KeyValueStore& store) {
    auto raise = [&store](const char* key, int& global) {
        global = std::max(global, store.getIntegerForKey(key, global));
    };
    raise("CURRENT", CURRENT_LEVEL);
    raise("DEFAULT", DEFAULT_LEVEL);
    for (int i = 1; i <= level_count(); ++i) raise(scoreKey(i), prt[i]);
    keepUnlockInStep();
}

// A flush brings in what another copy saved; the globals follow it.
void flush(eng::KeyValueStore& store) {
    store.flush();
    catchUpWithStore(store);
}

// The game saves "CURRENT" and "DEFAULT" together, but an older game that
// died between its two unlock flushes, or a hand-edited file, can leave them
// apart or outside 1..N + 1 for N levels: the globals are put in step, and a raised value is
// written back. One above the range stays in the store and only the globals
// are brought into range.
void mendUnlockedLevels(eng::KeyValueStore& store) {
    const int current = CURRENT_LEVEL, deflt = DEFAULT_LEVEL;
    keepUnlockInStep();
    if (CURRENT_LEVEL == current && DEFAULT_LEVEL == deflt) return;
    eng::log("progress: \"CURRENT\" %d and \"DEFAULT\" %d in \"%s\" mended to %d and %d", current,
             deflt, store.location().c_str(), CURRENT_LEVEL, DEFAULT_LEVEL);
    bool raised = false;
    if (CURRENT_LEVEL > current) {
        store.setIntegerForKey("CURRENT", CURRENT_LEVEL);
        raised = true;
    }
    if (DEFAULT_LEVEL > deflt) {
        store.setIntegerForKey("DEFAULT", DEFAULT_LEVEL);
        raised = true;
    }
    if (raised) flush(store);
}

}  // namespace

void load(eng::KeyValueStore& store) {
    // Another copy of the game may be running on the same store.
    store.setRisingKeys(isRisingKey);
    store.setGameKeys(isGameKey);
    if (!store.getBoolForKey("isRunMoreThanOnce", false)) initialiseStore(store);
    loadGlobals(store);
    mendUnlockedLevels(store);
}

void saveWin(int level, int score) {
    if (!is_level(level)) return;
    eng::KeyValueStore& store = theStore();
    // An equal score is written again; a lower one never replaces a higher.
    if (prt[level] <= score) {
        prt[level] = score;
        store.setIntegerForKey(scoreKey(level), score);
    }
    if (DEFAULT_LEVEL == level) {
        ++DEFAULT_LEVEL;
        store.setIntegerForKey("DEFAULT", DEFAULT_LEVEL);
        ++CURRENT_LEVEL;
        store.setIntegerForKey("CURRENT", CURRENT_LEVEL);
    }
    // One flush for the score and both unlock keys: the win is on disk the
    // moment it is won, and no kill can keep "CURRENT" behind "DEFAULT" or the
    // unlock apart from its score.
    flush(store);
}

void saveAgainIfFailed() {
    eng::KeyValueStore& store = theStore();
    if (eng::saveFailed(store.saveStatus())) flush(store);
}

bool isOpen(int level) {
    if (!is_level(level)) return false;
    if (CURRENT_LEVEL == level_count() + 1) return true;
    return is_level(CURRENT_LEVEL) && level <= CURRENT_LEVEL;
}

int stars(int level) {
    const bool reached = CURRENT_LEVEL >= 2 && CURRENT_LEVEL <= level_count() + 1;
    if (!is_level(level) || !reached || level >= CURRENT_LEVEL) return 0;
    return rules::starsForScore(prt[level]);
}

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

void reset() {
    lvl = 1;
    CURRENT_LEVEL = 1;
    DEFAULT_LEVEL = 1;
    MUSIC = 0;
    for (int& score : prt) score = 0;
}

}  // namespace perch::progress

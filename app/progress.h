// The progress globals: what the player has reached and scored, mirrored in
// the key-value store, plus the two in-memory switches (the level being
// played and the sound switch). One main thread, so nothing is guarded.
//
// The best scores live in one array, `prt`, indexed by level number (prt[0]
// is unused), with room for as many levels as a level list may name;
// `prt_1` ... `prt_50` are references to its elements, so code can name a
// level's score directly or loop over levels with prt[i].
#pragma once

#include <string>

#include "app/rules.h"
#include "levels/level_limits.h"

// Level being played or about to be played (1..N for N levels; N + 1 after
// "next" on the last).
extern int lvl;
// Highest unlocked level as the level select shows it (1..N + 1). Key "CURRENT".
extern int CURRENT_LEVEL;
// Unlock frontier: winning `lvl` unlocks the next level only when equal. Key "DEFAULT".
extern int DEFAULT_LEVEL;
// 0 = sound on, 1 = muted. Never saved.
extern int MUSIC;
// Best score of each level, 0 = never won. Keys "prt_1" ... "prt_N".
extern int prt[perch::levels::limits::kMostLevels + 1];
inline int& prt_1 = prt[1];
inline int& prt_2 = prt[2];
inline int& prt_3 = prt[3];
inline int& prt_4 = prt[4];
inline int& prt_5 = prt[5];
inline int& prt_6 = prt[6];
inline int& prt_7 = prt[7];
inline int& prt_8 = prt[8];
inline int& prt_9 = prt[9];
inline int& prt_10 = prt[10];
inline int& prt_11 = prt[11];
inline int& prt_12 = prt[12];
inline int& prt_13 = prt[13];
inline int& prt_14 = prt[14];
inline int& prt_15 = prt[15];
inline int& prt_16 = prt[16];
inline int& prt_17 = prt[17];
inline int& prt_18 = prt[18];
inline int& prt_19 = prt[19];
inline int& prt_20 = prt[20];
inline int& prt_21 = prt[21];
inline int& prt_22 = prt[22];
inline int& prt_23 = prt[23];
inline int& prt_24 = prt[24];
inline int& prt_25 = prt[25];
inline int& prt_26 = prt[26];
inline int& prt_27 = prt[27];
inline int& prt_28 = prt[28];
inline int& prt_29 = prt[29];
inline int& prt_30 = prt[30];
inline int& prt_31 = prt[31];
inline int& prt_32 = prt[32];
inline int& prt_33 = prt[33];
inline int& prt_34 = prt[34];
inline int& prt_35 = prt[35];
inline int& prt_36 = prt[36];
inline int& prt_37 = prt[37];
inline int& prt_38 = prt[38];
inline int& prt_39 = prt[39];
inline int& prt_40 = prt[40];
inline int& prt_41 = prt[41];
inline int& prt_42 = prt[42];
inline int& prt_43 = prt[43];
inline int& prt_44 = prt[44];
inline int& prt_45 = prt[45];
inline int& prt_46 = prt[46];
inline int& prt_47 = prt[47];
inline int& prt_48 = prt[48];
inline int& prt_49 = prt[49];
inline int& prt_50 = prt[50];

namespace eng {
class KeyValueStore;
}

// The progress rules, in one place: the first run and the mending at
// launch, saving a win, which levels are open and the stars a finished
// level shows. Every screen asks here; only this code writes the globals
// above (but `lvl` and `MUSIC`, the two switches, and the tests).
namespace perch::progress {

// At launch, every time: tells the store which keys only rise and which are
// the game's; on the very first run writes every progress key once (one
// that is there already keeps its value, nothing is lowered) and flushes;
// loads the globals; and mends a "CURRENT" and "DEFAULT" that have come
// apart or out of range (an older game killed between its two unlock
// saves, a file edited by hand).
void load(eng::KeyValueStore& store);

// A won level: its best score, never lowered (an equal one is written
// again), and, when it is the furthest level unlocked ("DEFAULT"), the next
// level unlocked, all in one flush; then the globals take up what another
// running copy of the game saved meanwhile. The store's saveStatus() tells
// whether it landed.
void saveWin(int level, int score);

// A save that failed is tried again (the app going to the background: the
// player may not come back).
void saveAgainIfFailed();

// The levels the level select opens: 1 to CURRENT_LEVEL (all N of the level
// list once it is N + 1); none when it is out of that range.
bool isOpen(int level);
// The stars the level select shows on a level: none on a level not yet
// finished (at or above CURRENT_LEVEL), else 1 to 3 by its best score (a
// level finished without a score kept shows one).
int stars(int level);

// Store key of a level's best score ("prt_7"), for any level a level list
// may name; "" for a number that is none.
const char* scoreKey(int level);
// The keys whose stored values only ever rise: "CURRENT", "DEFAULT" and the
// best scores ("prt_N" for every N a level list may name, so a score saved
// by a game with more levels than this one is kept and never lowered).
bool isRisingKey(const std::string& key);
// Every key the game saves: the rising ones and "isRunMoreThanOnce".
bool isGameKey(const std::string& key);

// Puts every global back to its launch value (lvl 1, CURRENT_LEVEL 1,
// DEFAULT_LEVEL 1, MUSIC 0, all scores 0); tests start each launch from here.
void reset();

}  // namespace perch::progress

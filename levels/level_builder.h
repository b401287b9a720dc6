// The one level builder and the one touch-rule evaluator, for every level.
#pragma once

#include "engine/base/types.h"
#include "levels/level_def.h"
#include "levels/level_host.h"

namespace perch::levels {

// Where removed pieces and bombs wait, in points: far outside any screen.
inline constexpr eng::Vec2 kRemovalPoint{10000.f, 10000.f};

// Loads the shape file, places the chick and builds every piece in table
// order. A null definition builds nothing.
void build_level(const LevelDef* def, LevelHost& host);

// Runs the level's touch rules for host.touchPoint(): every touchable piece in
// test order, no early stop, each rule seeing the effects of the earlier ones.
void apply_touch_rules(const LevelDef* def, LevelHost& host);

// The piece numbers tested by apply_touch_rules, in order.
std::vector<int> test_sequence(const LevelDef& def);

}  // namespace perch::levels

// The one level builder, for every level (the touch rule is levels/touch_rule.h).
#pragma once

#include "engine/base/types.h"
#include "levels/level_def.h"
#include "levels/level_host.h"

namespace perch::levels {

// Where removed pieces and bombs wait, in points: far outside any screen.
inline constexpr eng::Vec2 kRemovalPoint{10000.f, 10000.f};

// Loads the shape file, places the chick and builds every piece in table
// order.
void build_level(const LevelDef& def, LevelHost& host);

}  // namespace perch::levels

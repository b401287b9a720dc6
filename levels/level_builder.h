// The one level builder, for every level (the touch rule is levels/touch_rule.h).
#pragma once

#include "engine/base/types.h"
#include "engine/scene/node.h"
#include "levels/level_def.h"
#include "levels/level_host.h"

namespace perch::levels {

// Where removed pieces and bombs wait, in points: far outside any screen.
inline constexpr eng::Vec2 kRemovalPoint{10000.f, 10000.f};

// Places the chick and builds every piece in table order.
void build_level(const LevelDef& def, LevelHost& host);

// A taken piece (or a set-off bomb) waits at the removal point, where it
// goes on falling and knocking against the others: whatever lies beyond
// half of its way there is taken, as nothing on any screen does.
inline bool taken(const eng::Node& piece) { return piece.getPosition().x > kRemovalPoint.x / 2.f; }

}  // namespace perch::levels

// The one level builder, for every level (the touch rule is levels/touch_rule.h).
#pragma once

#include <memory>

#include "app/rules.h"
#include "engine/base/types.h"
#include "engine/scene/node.h"
#include "levels/level_def.h"
#include "levels/level_host.h"

namespace eng {
class PhysicsBody;
class Sprite;
}  // namespace eng

namespace perch::levels {

// Where removed pieces and bombs wait, in points: far outside any screen.
inline constexpr eng::Vec2 kRemovalPoint{10000.f, 10000.f};

// Places the chick and builds every piece in table order.
void build_level(const LevelDef& def, LevelHost& host);

// A taken piece (or a set-off bomb) waits at the removal point, where it
// goes on falling and knocking against the others: whatever lies beyond
// half of its way there is taken, as nothing on any screen does.
inline bool taken(const eng::Node& piece) { return piece.getPosition().x > kRemovalPoint.x / 2.f; }

// Puts a body in a collision category (rules::kGround, kChick, kPiece).
void set_category(eng::PhysicsBody& body, rules::Category category);

// The chick's body on every level: the outline "angry" of
// "chickenscene.json" fitted to its picture, of a fixed mass; null when the
// outline cannot be had.
std::unique_ptr<eng::PhysicsBody> chick_body(eng::Sprite& chick);
// What every body of the chick is, whatever its shape (a level may give it
// another, box_chick_body): named "chick", in the chick's category.
void dress_chick_body(eng::PhysicsBody& body);

}  // namespace perch::levels

// The one level builder and the one touch-rule evaluator, for every level.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/types.h"
#include "levels/level_def.h"
#include "levels/level_host.h"

namespace eng {
class Sprite;
}

namespace perch::levels {

// Where removed pieces and bombs wait, in points: far outside any screen.
inline constexpr eng::Vec2 kRemovalPoint{10000.f, 10000.f};

// Loads the shape file, places the chick and builds every piece in table
// order.
void build_level(const LevelDef& def, LevelHost& host);

// Whether a touch that lands in no touchable piece's box may still take the
// piece nearest to it (not when a top button has the touch).
enum class Reach { BoxesOnly, Finger };

// How far beyond a touchable piece's box a finger still takes it, in design
// units, when the touch is in no touchable box at all. On a phone 390 CSS
// pixels wide a design unit is half a CSS pixel, about 0.08 mm: 32 units is
// 16 CSS pixels, 2.7 mm, so a 14-unit plank (1.2 mm) answers to a band 78
// units (40 CSS pixels, 6.5 mm) tall, about a finger pad and near the 44-48
// pixel targets of the touch guidelines. Yet it is a third of the shorter
// side of a typical piece (about 96 units), so a tap on the middle of a
// stone, or in a gap wider than 64 units, still takes nothing.
inline constexpr float kFingerReach = 32.f;

// How far p lies outside box, in design units on a screen of design scale
// (scaleX, scaleY); 0 inside the box or on its edge.
float design_distance(const eng::Rect& box, eng::Vec2 p, float scaleX, float scaleY);

// The touch rule of a level for a touch at `point` (scene points): take(n)
// is called for every touchable piece n, in test order, whose box holds the
// point, each test made after the earlier takes (no early stop, so a touch in
// two boxes takes both). When no box holds it and `reach` is Finger, take(n)
// is called once, for the piece whose box is nearest within kFingerReach
// design units (the first in test order at equal distance). Returns how many
// pieces were taken.
int touch_pieces(const LevelDef& def, const std::vector<eng::Sprite*>& sprites, eng::Vec2 point,
                 float scaleX, float scaleY, Reach reach, const std::function<void(int)>& take);

// Runs the level's touch rules for host.touchPoint() (touch_pieces): a tap
// removal with the piece's break kind, or the level's bomb.
void apply_touch_rules(const LevelDef& def, LevelHost& host, Reach reach);

// The piece numbers tested by apply_touch_rules, in order.
std::vector<int> test_sequence(const LevelDef& def);

}  // namespace perch::levels

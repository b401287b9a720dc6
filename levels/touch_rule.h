// The one touch rule, for every level: what a touch takes, and what it
// lands on when it takes nothing. The game, the level bot and the tests all
// ask it here.
//
// A touch takes a touchable piece when it lands on the piece's drawn shape:
// the outline of its body where the physics has it now. The generator draws
// every picture from the outline it writes as the body (tools/assetgen), so
// the outline is what the player sees, turned and moved as the piece is; it
// is the same on every screen and in the browser, and asking it reads no
// pixels. (A piece without a body falls back on its sprite's box.) Where two
// drawn shapes truly overlap, a touch there takes both, in the level's test
// order.
//
// A sprite's box, which the rule was once about, is wider than what is drawn
// for every shaped or turned piece: a T, a plus, a cross or a tilted plank
// took taps on the empty corners of its box, and a piece whose picture lay
// wholly inside other pieces' boxes could never be tapped alone.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/types.h"
#include "levels/level_def.h"

namespace eng {
class Sprite;
}

namespace perch::levels {

class LevelHost;

// How far a finger reaches for a piece from open sky, in design units. On a
// phone 390 CSS pixels wide a design unit is half a CSS pixel, about
// 0.08 mm: 32 units is 16 CSS pixels, 2.7 mm, so a 14-unit plank (1.2 mm)
// answers to a band 78 units (40 CSS pixels, 6.5 mm) tall, about a finger
// pad and near the 44-48 pixel targets of the touch guidelines.
inline constexpr float kFingerReach = 32.f;

// What else is drawn where a touch can land (scene points).
struct Surroundings {
    const eng::Sprite* chick = nullptr;   // the outline of its body
    const eng::Sprite* ground = nullptr;  // the strip's picture
    std::vector<eng::Rect> buttons;       // the top buttons' boxes
};

// What a touch landed on.
enum class Landing {
    Pieces,      // the drawn shapes of touchable pieces: each is taken
    Reached,     // open sky within a finger's reach of a touchable piece: it is taken
    FixedPiece,  // a piece a tap never takes
    Chick,
    Ground,
    NearButton,  // open sky within a finger's reach of a top button
    Sky,         // nothing drawn, and no touchable piece nearest within reach
};

struct Touch {
    Landing landing = Landing::Sky;
    int taken = 0;  // pieces taken
    int piece = 0;  // the fixed piece of Landing::FixedPiece (1-based), else 0
};

// The touch rule for a touch at `point` (scene points), on a screen of
// design scale (scaleX, scaleY):
//   1. take(n) for every touchable piece n, in test order, whose drawn shape
//      holds the point, each test made after the earlier takes (no early
//      stop);
//   2. when none does: a touch on the chick, a fixed piece or the ground
//      strip takes nothing;
//   3. in open sky it takes the touchable piece whose shape is nearest, when
//      that is within kFingerReach design units and nothing drawn lies nearer
//      (the first in test order at equal distance); within a finger's reach
//      of a top button it takes nothing.
// The pieces are `sprites`, in table order.
Touch touch_pieces(const LevelDef& def, const std::vector<eng::Sprite*>& sprites,
                   const Surroundings& around, eng::Vec2 point, float scaleX, float scaleY,
                   const std::function<void(int)>& take);

// Runs the touch rule for host.touchPoint(): a tap removal with the piece's
// break kind, or the level's bomb; a fixed piece that is touched answers
// (LevelHost::fixedPieceTouched).
Touch apply_touch_rules(const LevelDef& def, LevelHost& host);

// The piece numbers the touch rule tests, in order.
std::vector<int> test_sequence(const LevelDef& def);

// How far p lies outside box, in design units on a screen of design scale
// (scaleX, scaleY); 0 inside the box or on its edge.
float design_distance(const eng::Rect& box, eng::Vec2 p, float scaleX, float scaleY);

}  // namespace perch::levels

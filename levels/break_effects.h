// What a tap removal and a bomb leave behind: flying debris, dust, sounds.
#pragma once

#include <array>
#include <string>

#include "engine/base/types.h"
#include "levels/level_def.h"
#include "levels/level_host.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

namespace perch::levels {

// Five chips of the picture `debris` at `at` (points), twice the design
// scale, drawn at z 4, each hopping sideways by a random -100..100 points and
// dropping to the bottom edge while turning over. The sprites go into `slots`.
void debris_burst(eng::Node& layer, eng::Vec2 at, const std::string& debris, float scaleX, float scaleY,
                  std::array<eng::Sprite*, 5>& slots);

// The bomb going off: its material's sound (sound on) and dust at the bomb,
// the bomb off to the removal point, then the level's action list and its
// after_bomb hook.
void bomb_blast(const LevelDef& def, LevelHost& host, const Material& material, eng::Sprite* bomb);

// Named rules for the levels that need them.
// The chick on a box body instead of its polygon: the box around the
// polygon, so that it ends at the toes as the polygon does.
void box_chick_body(LevelHost& host);
// The bomb of the stone-and-long-box level: it rolls piece 1 away one screen
// width when pieces 2 and 4 are both gone, otherwise piece 3.
void level18_bomb_push(LevelHost& host);

}  // namespace perch::levels

// What an attempt at a level is at: the level, how it stands, the
// screen's scale and the nodes the parts of the play layer share (the
// chick, the pieces, the top buttons). The play layer writes it; its parts,
// the tests and the level bot read it. The nodes belong to the scene.
#pragma once

#include <vector>

#include "app/design.h"
#include "app/outcome.h"
#include "engine/base/types.h"
#include "levels/level_def.h"

namespace eng {
class PhysicsBody;
class Sprite;
}  // namespace eng

namespace perch::play {

struct State {
    int level = 0;  // the level built here
    const perch::levels::LevelDef* def = nullptr;  // its table and frame
    Outcome outcome = Outcome::Playing;  // how the attempt has ended so far
    int time_left = 0;  // the countdown; at a win, the score
    int contact_done = 0;  // 1 once the chick's first ground contact is handled
    int stone_wrapped = 0;  // 1 once the level's returning piece has come back
    bool win_shown = false;  // the won panel is up (its save landed or failed first)
    // What the latest tap removal broke (its debris, sound and log word).
    const perch::levels::Material* break_kind = nullptr;
    eng::Vec2 touch_point;  // the last touch, in the layer's space
    eng::Size visible_size;
    float designScaleX = 0.f;
    float designScaleY = 0.f;
    eng::Sprite* chick_sprite = nullptr;
    eng::PhysicsBody* chick_body = nullptr;
    std::vector<eng::Sprite*> piece_sprite;     // in table order
    std::vector<eng::PhysicsBody*> piece_body;  // null for a piece without one
    eng::Sprite* levels_btn = nullptr;
    eng::Sprite* refresh_btn = nullptr;
    // The physics steps the pile took to come to rest before the level was
    // shown (PlayLayer::comeToRest).
    int rest_steps = 0;

    DesignScale scale() const { return {designScaleX, designScaleY}; }
    const perch::levels::LevelFrame& frame() const { return def->frame; }
};

}  // namespace perch::play

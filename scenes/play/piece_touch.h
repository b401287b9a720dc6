// What the play layer does with the pieces a touch lands on, once the
// level's touch rule (levels/touch_rule.h) has said what it takes: a taken
// piece breaks (its sound, the level's log line, a burst of debris at the
// touch), and a fixed piece answers with a knock and a short shake.
#pragma once

#include <array>

#include "levels/materials.h"
#include "levels/touch_rule.h"
#include "scenes/play/play_state.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

namespace perch::play {

class PieceTouch {
public:
    // A piece of `material` broken by a tap: the material is kept in the
    // state, then its sound, its log word on a level that logs its play, and
    // its debris.
    void breakEffects(eng::Node& layer, State& state, const levels::Material& material);
    // A touch on piece `number`, which no tap takes: its material's sound (a
    // knock; sound on) and a short shake of its picture, while the piece and
    // its body stay where they are.
    void fixedPieceTouched(const State& state, int number);
    // What besides the pieces a touch can land on: the chick, the ground
    // strip, the top buttons.
    static levels::Surroundings surroundings(const State& state, const eng::Sprite* ground);

private:
    void break_sound(const State& state);
    void particls(eng::Node& layer, const State& state);

    std::array<eng::Sprite*, 5> debris_sprite_{};
};

}  // namespace perch::play

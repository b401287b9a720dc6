// The countdown and the fall watch: the two ways an attempt is lost. The
// countdown bar counts the time left down every tick (rules.h); the fall
// watch sees the chick drop at or below the level's fall height, or leave
// the screen at a side.
#pragma once

#include "app/design.h"
#include "engine/base/types.h"
#include "scenes/play/play_state.h"

namespace eng {
class Node;
class ProgressTimer;
class Sprite;
}  // namespace eng

namespace perch::play {

// The bar's frame, and the fill under it, stand here (design units).
inline constexpr eng::Vec2 kBarAt{134.f, 860.f};

class Countdown {
public:
    // The fill, full at `time_left`, then the frame drawn over it.
    void addBar(eng::Node& layer, DesignScale scale, int time_left);
    // One tick: the time left goes down by one and the bar with it, or, when
    // it is at its last value already, the time is up (true), and nothing
    // changes: the bar never shows less than the last value while playing.
    bool tick(int& time_left);
    // At a loss by time the bar shows none left.
    void showTimeUp();
    // The lower edge of the bar's frame, in scene points (`otherwise` when
    // there is no bar).
    float barBottom(float otherwise) const;

private:
    eng::ProgressTimer* bar_timer_ = nullptr;
    eng::Sprite* bar_frame_ = nullptr;
};

// The fall watch: the chick is at or below the level's fall height (scene
// points, whatever the screen), or its centre has left the screen at a
// side, which is as lost as a drop.
bool chickHasFallen(const State& state);

}  // namespace perch::play

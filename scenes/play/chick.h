// The chick of a level: made at the start of every attempt, boxed as it is
// drawn, and what the endings do with it. Its sprite and body are the
// attempt's (State::chick_sprite, chick_body): the level builder places it,
// and a level may give it another body.
#pragma once

#include "engine/base/types.h"
#include "scenes/play/play_state.h"

namespace eng {
class Node;
class PhysicsBody;
}  // namespace eng

namespace perch::play {

// A won chick jumps this much (raw points) over and over: up to the point
// kJumpUp above where it won, in an arc kJumpHeight high.
inline constexpr float kJumpUp = 10.f;
inline constexpr float kJumpHeight = 10.f;

// The chick in its usual picture with its body (levels::chick_body), added
// to the layer at z 1; not yet placed.
void addChick(eng::Node& layer, State& state);

// The box of the chick in scene points: its body's shapes (its outline)
// and, with `tuft`, the top of its picture, where the tuft on its head
// stands above the body: the chick as drawn, without the picture's clear
// lower part. Its picture's box when it has no body.
eng::Rect chickBox(const State& state, bool tuft);

// After a loss the chick is sad and the player sees it: one that has left
// the screen is held at the edge where it left, one that fell lies on the
// soil's surface (the top of the ground's body) where it went down, and it
// stays where it is shown while the world goes on.
void showChickLost(State& state, const eng::PhysicsBody* ground);

// After a win the chick turns upright and jumps for joy, forever.
void celebrate(State& state);

}  // namespace perch::play

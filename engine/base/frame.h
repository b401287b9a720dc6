// The length of a frame. The game runs in fixed steps of this length, in a
// window and headless alike (the tests, the replays and the level bot
// included), and its physics world steps with them: the same inputs at the
// same frames give the same game.
#pragma once

namespace eng {

inline constexpr int kFramesPerSecond = 60;
inline constexpr float kFrameSeconds = 1.f / kFramesPerSecond;

}  // namespace eng

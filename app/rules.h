// The rules of the game, each said once: the design size, the countdown,
// the wait before the completion check, the chick's heights, the stars, and
// the physics a level plays in (its gravity, and which bodies meet). The
// game, the level select, the replay runner and the level bot all read them
// here. What differs from level to level (its pile and its frame) is the
// level's data, in its file (levels/level_def.h); how many levels there are
// is the level list's length (perch::levels::level_count).
#pragma once

#include <cstdint>

#include "engine/base/types.h"

namespace perch::rules {

// Positions are given in a portrait space of this size (design units); a
// screen's design scale (designScaleX, designScaleY) is its visible size
// over it.
inline constexpr float kDesignWidth = 768.f;
inline constexpr float kDesignHeight = 1024.f;

// The countdown starts full and loses one every tick; the bar never shows
// less than its last value, and the tick that finds it there ends the level
// as lost: 40.5 s after the start.
inline constexpr int kCountdownStart = 100;
inline constexpr float kCountdownTick = 0.5f;  // seconds
inline constexpr int kCountdownLast = 20;
inline constexpr float kCountdownSeconds =
    static_cast<float>(kCountdownStart - kCountdownLast + 1) * kCountdownTick;

// The completion check runs this long after the chick first touches the
// ground (seconds).
inline constexpr float kCompletionDelay = 5.f;

// A level opens on its pile at rest: before it is shown and before its
// countdown starts, its world runs, undrawn, until the pieces and the chick
// lie still on what holds them, for at most this long (seconds of play).
inline constexpr float kOpeningRestLimit = 10.f;

// The chick's height (its sprite's y in scene points, never scaled) at or
// below which it has fallen, and at or above which it has won at the check,
// on a level with the usual ground. A level whose ground lies elsewhere
// says its own in its frame.
inline constexpr float kFallHeight = 200.f;
inline constexpr float kWinHeight = 230.f;

// Stars for a score (the countdown value left at the win): the result panel
// and the level select both show them.
inline constexpr int kThreeStars = 80;
inline constexpr int kTwoStars = 50;
constexpr int starsForScore(int score) {
    return score >= kThreeStars ? 3 : score >= kTwoStars ? 2 : 1;
}

// A level's world pulls with this gravity, in points/s^2 (raw points on
// every screen). The title's tableau keeps the engine's own.
inline constexpr eng::Vec2 kGravity{0.f, -150.f};

// The bodies' collision categories: what each kind of body meets, and
// which of their contacts the game is told of. Every body stays in every
// category (the engine's default), so any collision mask but 0 meets every
// body; the one contact the game hears of is the chick's with the ground,
// the only two that ask for one. A piece keeps the engine's masks.
struct Category {
    uint32_t collision;
    uint32_t contact_test;
};
inline constexpr Category kGround{1u, 1u};
inline constexpr Category kChick{2u, 1u};
inline constexpr Category kPiece{0xFFFFFFFFu, 0u};

}  // namespace perch::rules

// The level bot's tuning, in one place: how it judges a run and how widely
// and how long it searches. None of it is a rule of the game (those are in
// app/rules.h): changing it changes what the bot finds, never how a level
// plays.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/base/frame.h"

namespace levelbot {

// ---- judging a run (sim.cpp) ----------------------------------------------------

// Below this speed (points per second) and this spin (degrees per second) a
// body counts as still.
inline constexpr float kStillSpeed = 2.f;
inline constexpr float kStillSpin = 3.f;
// Candidate tap points per side of a box when a point is looked for.
inline constexpr int kTapGrid = 9;
// The chick settles a little on its pile at the start: its drift counts from
// where it is this many frames in.
inline constexpr int kDriftFromFrame = eng::kFramesPerSecond / 2;
// After the last tap and the last observation, an undecided run stops once
// the pile has been still for this many frames, or this many frames later.
inline constexpr int kSettleFrames = 30;
inline constexpr int kSettleLimit = 240;
// Game seconds a replayed script may take (past the countdown's end).
inline constexpr float kReplaySeconds = 45.f;

// ---- the search (search.cpp) ----------------------------------------------------

struct SearchConfig {
    double budgetSeconds = 60.0;  // wall time for one level
    int beamWidth = 6;
    int perParent = 2;            // kept children of one plan per round
    std::vector<int> firstFrames{6, 30};
    std::vector<int> waits{15, 36, 72};  // frames after the last tap
    std::vector<int> widerWaits{15, 36, 72, 120, 180};
    // The beam gets this share of the budget; the rest squeezes the best win.
    double beamShare = 0.85;
    // A win this good with quick taps is hard to beat by waiting longer: the
    // wider waits are not tried.
    int enoughScore = 86;
    // Undecided plans are ranked by the chick's height plus this many points
    // for every second spent (lower first).
    double pointsPerSecond = 20.0;
    // The frames by which the squeeze tries to move a tap earlier.
    std::vector<int> squeezeSteps{24, 12, 6, 3, 1};
    // Plans played between two looks at the clock (spread over the spare cores).
    size_t batch = 24;
};

}  // namespace levelbot

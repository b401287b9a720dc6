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

// How a person taps (the bot's usual way): one piece a tap, at a point at
// least kPersonInset design units inside its drawn shape (its body's
// outline) and on nothing else drawn, and each tap at least kPersonGap
// frames (0.25 s) after the one before, the first as long after the level
// opens. The point is the deepest one inside the shape on a grid of
// kPersonGrid points a side over its box: where a person aims, its middle.
inline constexpr float kPersonInset = 8.f;
inline constexpr int kPersonGap = eng::kFramesPerSecond / 4;
inline constexpr int kPersonGrid = 15;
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

// A made level's proof (app/proof.h) searches until its runs have stepped
// this many frames in all (the level's opening run-ahead included).
inline constexpr long kProofFrames = 400000;

struct SearchConfig {
    double budgetSeconds = 60.0;  // wall time for one level
    // Frames its runs may step in all, whatever the clock says (0: no such
    // bound): a budget that gives the same search on every machine.
    long budgetFrames = 0;
    // As a person taps (above), or fast: any point that takes what is
    // planned, two pieces at once where their boxes meet, taps a frame
    // apart (--fast; quicker wins no hand can give).
    bool person = true;
    int beamWidth = 10;
    int perParent = 3;            // kept children of one plan per round
    std::vector<int> firstFrames{6, 30, 45};  // a person's are kept kPersonGap in at least
    // Frames after the last tap, one set a beam: a coarse one, a finer one
    // (the beam keeps other plans, and wins one the coarse misses and loses
    // some it finds), then longer ones.
    std::vector<int> waits{15, 24, 36, 54, 72};
    std::vector<int> finerWaits{15, 18, 21, 24, 30, 36, 45, 54, 63, 72, 90};
    std::vector<int> widerWaits{15, 24, 36, 54, 72, 100, 140, 180};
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

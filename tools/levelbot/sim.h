// One attempt at a level, played through the real gameplay scene: the scene
// the game builds for the level, stepped in frames of 1/60 s, with taps
// queued on the director like a finger would give them.
//
// A plan says which pieces to take at which frame; the point of each tap is
// searched in the pieces' bounding boxes at that frame and judged by the
// game's own touch rule (levels/touch_rule.h), so that it takes exactly the
// pieces meant. Played as a person plays (config.h), each tap takes one
// piece, at the middle of its drawn shape; played fast, on their drawn
// shapes where it can. The same plan always gives the same points and the
// same run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/outcome.h"
#include "app/rules.h"
#include "engine/base/types.h"
#include "levels/level_def.h"
#include "tools/levelbot/config.h"

namespace eng {
class Scene;
}

namespace levelbot {

// The level a run plays: one of the level list's, by number, or a made one
// (a level file's text, read by the one loader).
struct Level {
    int number = 0;
    std::shared_ptr<const perch::levels::LevelDef> made;

    Level(int n) : number(n) {}  // NOLINT: a level's number is the level
    explicit Level(std::shared_ptr<const perch::levels::LevelDef> def) : made(std::move(def)) {}
    // Its play scene, as the game opens it.
    std::unique_ptr<eng::Scene> scene() const;
    // Its table and frame (null for a number with no level).
    const perch::levels::LevelDef* def() const;
};

// Piece numbers are 1-based, as in the level tables.
using HitSet = std::vector<int>;  // sorted

struct PlanTap {
    int frame = 0;
    HitSet target;
    // A recorded tap: given at this point (design units) whatever it takes.
    std::optional<eng::Vec2> point;
};

struct ResolvedTap {
    int frame = 0;
    eng::Vec2 point;  // design units, already rounded to what a script holds
    HitSet hits;       // what the game's touch rule takes there, in test order
    int onShapes = 0;  // touchable pieces' drawn shapes that hold the point
    // How far inside the drawn shape of the one piece it takes the point
    // lies (design units), when it lies on nothing else drawn; 0 otherwise.
    float inset = 0.f;
};

// A tap that could be given at some frame: its point and what it takes.
struct Option {
    HitSet hits;
    eng::Vec2 point;
};

// How a run ended: the game's outcome, or Pruned or Broken when the bot
// stopped it (app/outcome.h).
using perch::Outcome;

struct RunSetup {
    std::vector<PlanTap> plan;
    // Taps a person could give (config.h), or any that take what is planned.
    bool person = true;
    // Frames at which to list the taps that could be given.
    std::vector<int> observe;
    // One tick past the countdown's end.
    int maxFrames = static_cast<int>(
        (perch::rules::kCountdownSeconds + perch::rules::kCountdownTick) * eng::kFramesPerSecond);
    // After the last tap and the last observation, stop an undecided run once
    // the pile has been still for this many frames, or this long after.
    int settleFrames = kSettleFrames;
    int settleLimit = kSettleLimit;
    // Stop as soon as the run cannot score more than this (-1: never).
    int scoreToBeat = -1;
    // Run an undecided run on until the ending (the untouched run).
    bool toTheEnd = false;
    // Asked before every frame: true stops the run there (Unfinished).
    std::function<bool()> stopped;
};

struct RunReport {
    Outcome outcome = Outcome::Playing;
    int score = 0;           // time left at a win
    int contactFrame = -1;   // first chick-ground contact
    int endFrame = 0;        // frames run
    float chickStartY = 0.f;
    float chickY = 0.f;      // at the end of the run
    float chickMinY = 0.f;
    float chickMaxDrift = 0.f;  // farthest the chick got from where it settled first
    float chickRotation = 0.f;  // degrees, at the end
    int piecesGone = 0;         // pieces that left the screen untaken, at the end
    int restSteps = 0;          // steps the pile took to come to rest before it was shown
    std::vector<ResolvedTap> taps;
    std::map<int, std::vector<Option>> options;
};

// Plays the level on this thread's director, which must be set up
// (HeadlessEnv, or a prover's thread).
RunReport run(const Level& level, const RunSetup& setup);

// The untouched run: the level left alone to the end of its countdown. It
// stands when it is lost by time, the chick never having touched the ground
// nor dropped to its fall height; `why` says what it did, in one line.
struct Untouched {
    RunReport report;
    bool stands = false;
    std::string why;
};
Untouched untouched(const Level& level, std::function<bool()> stopped = {});

// The script text of a run's taps, in the --replay format, under a first
// comment line naming what it wins ("Level 3").
std::string scriptText(const std::string& title, const RunReport& report);
std::string scriptText(int level, const RunReport& report);

// Seconds of a frame as a script writes them: the frame that starts at or
// after this time is that frame.
std::string frameTime(int frame);

}  // namespace levelbot

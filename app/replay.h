// Tap scripts: play a level from a list of timed taps and tell how it ended.
//
// Script format, one tap per line:
//     <seconds> <x> <y>
// seconds since the level started (a tap is delivered at the start of the
// first frame that begins at or after its time), x and y in
// design units (768 x 1024, scaled to the screen). Times never go back.
// '#' starts a comment; blank lines are skipped.
//
// Outcome line (stdout), printed once when the attempt ends:
//     won score=<time left> stars=<1..3>
//     lost time
//     lost fall
//     left level      (a top button took the player out of the level)
//     unfinished      (the run was stopped, e.g. by --frames, before the attempt ended)
// and, when asked for (--state-hash), under it the fingerprint of every
// body's state at the ending (eng::PhysicsState):
//     state hash=<16 hex digits> bodies=<count>
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/outcome.h"
#include "engine/base/types.h"
#include "engine/physics/physics.h"
#include "engine/scene/node.h"

class PlayLayer;

namespace perch {

// Taps are due at the frame that starts at their time; this margin keeps
// float sums of frame lengths from slipping a frame.
inline constexpr float kTapDueMargin = 1e-4f;

struct ScriptTap {
    float time = 0.f;
    eng::Vec2 point;  // design units
    int line = 0;
};

// Parses a script; on failure `error` is one line naming `source`, the line
// number and the bad value.
bool parseTapScript(const std::string& text, const std::string& source,
                    std::vector<ScriptTap>& taps, std::string& error);
bool loadTapScript(const std::string& path, std::vector<ScriptTap>& taps, std::string& error);

struct ReplayResult {
    Outcome outcome = Outcome::Playing;
    int score = 0;  // time left at the win
    int stars = 0;
    float seconds = 0.f;  // game time from the level's start to the ending
    // Every body of the level's world as the runner saw it at the ending; for
    // a run stopped before one (left, unfinished), at the start of its last
    // frame. The same script gives the same state on every device.
    eng::PhysicsState state;
};

// The outcome line: the outcome's words, with the score and stars of a win
// ("won score=75 stars=2"); a run still playing is "unfinished".
std::string describe(const ReplayResult& result);

// Feeds a script to the level layer of the scene it is added to and watches
// for the ending. It is a child of the scene, beside the layer, so the
// layer's pause does not stop it.
class ReplayRunner : public eng::Node {
public:
    struct Options {
        bool print = true;         // print the outcome line on stdout
        bool printState = false;   // and the state line under it
        bool quit = false;         // ask the main loop to stop after the ending
        float quitDelay = 0.f;     // seconds to keep running after the ending
    };
    // The taps due at time 0 are queued when the scene starts running, so
    // they reach its first frame; the others frame by frame.
    static std::unique_ptr<ReplayRunner> create(PlayLayer* layer, std::vector<ScriptTap> taps,
                                                Options options);
    void onEnter(eng::Scene* scene) override;
    // Leaving the scene before an ending ends the replay: "left level" after
    // a top button, "unfinished" when the run is stopped from outside.
    void onExit() override;
    void update(float dt) override;
    const ReplayResult& result() const { return *result_; }
    // Outlives the runner, for callers that step past a scene change.
    std::shared_ptr<const ReplayResult> sharedResult() const { return result_; }
    bool finished() const { return result_->outcome != Outcome::Playing; }

private:
    void queueDue();
    void takeState();
    void report();

    PlayLayer* layer_ = nullptr;
    std::vector<ScriptTap> taps_;
    size_t next_ = 0;
    Options options_;
    float time_ = 0.f;
    float sinceEnd_ = 0.f;
    bool quitAsked_ = false;
    std::shared_ptr<ReplayResult> result_ = std::make_shared<ReplayResult>();
};

// Plays a script against level n on the current director (which must have a
// render view, audio and store), stepping frames until the attempt
// ends or `limitSeconds` of game time have passed.
ReplayResult playTapScript(int n, const std::vector<ScriptTap>& taps, float limitSeconds = 60.f);
// The same against a level's scene made already (a made level's,
// createLevelScene(made)).
ReplayResult playTapScript(std::unique_ptr<eng::Scene> scene, const std::vector<ScriptTap>& taps,
                           float limitSeconds = 60.f);

}  // namespace perch

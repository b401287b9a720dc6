// Proving a made level: the level bot's search (tools/levelbot/search.h)
// played on a level given as the text of its level file. A level is proven
// by a tap script that wins it as a person could tap it (one piece a tap,
// taps at least 0.25 s apart, tools/levelbot/config.h), found only once the
// level left alone is lost by time (its pile stands and its chick does not
// come down by itself).
//
// The search runs in a world of its own (engine/base/context.h): on the
// desktop on a thread of its own, in the page in a Web Worker of its own (the
// prover program beside the game). The game's scene, progress and store are
// never touched.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/outcome.h"
#include "app/replay.h"

namespace perch {

struct ProofProgress {
    bool running = false;
    double fraction = 0;  // of the search's budget, 0 to 1
    int tried = 0;        // runs of the level played
    int bestScore = -1;   // the best win's score so far, -1 for none
};

enum class ProofVerdict {
    Proven,      // `script` wins the level with `score`
    StandsNot,   // the level left alone is not lost by time: the pile falls or the chick lands by itself
    NoWinFound,  // the search spent its budget without a win
    Stopped,     // stop() ended it first (`script` is the best win found by then, if any)
    BadLevel,    // the level file's text was refused (`why` is the loader's line)
};

struct ProofResult {
    ProofVerdict verdict = ProofVerdict::NoWinFound;
    std::string script;  // tap script text, the levels/scripts format; empty without a win
    int score = 0;
    int stars = 0;
    std::string why;  // one plain line for the player
};

// One search at a time; polled once a frame by the editor.
class Prover {
public:
    // The platform's: a thread on the desktop, a Web Worker in the page.
    static std::unique_ptr<Prover> make();
    virtual ~Prover() = default;
    // Starts proving the level (a running search is stopped first).
    virtual void start(const std::string& levelFileText) = 0;
    virtual ProofProgress progress() = 0;
    // The result, once, when the search is done.
    virtual std::optional<ProofResult> result() = 0;
    // Asks the search to stop; its result (Stopped) follows.
    virtual void stop() = 0;
};

// Plays `script` against the level from its text at once, headless, in a
// world of its own, and says how it ends (describe() gives the outcome line
// a replay prints): used to check a received proof before it is trusted. A
// level or a script that is refused ends as Outcome::NoLevel, with `error`
// (when given) saying why in one line.
ReplayResult replayProof(const std::string& levelFileText, const std::string& script,
                         std::string* error = nullptr);

// ---- what the provers run ---------------------------------------------------

struct ProofHooks {
    std::function<bool()> stopped;                        // asked before every frame
    std::function<void(const ProofProgress&)> progress;  // told as the search goes
    // Told of every better win, with its script (what a prover that is cut
    // short keeps).
    std::function<void(const std::string& script, int score)> found;
};

// The whole proof, on this thread, in a world of its own.
ProofResult prove(const std::string& levelFileText, const ProofHooks& hooks = {});

// The result of a proof stopped after `tried` runs, with the best win's
// script found by then (empty for none), checked here by a replay.
ProofResult stoppedProof(const std::string& levelFileText, const std::string& best, int tried);

// The name a made level's file has in the loader's lines ("made level: piece 3 ...").
inline constexpr const char* kMadeLevelName = "made level";

}  // namespace perch

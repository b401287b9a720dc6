// Proving a made level: the level bot's search, run beside the game (a thread
// on the desktop, a Web Worker in the page), and the check of a received
// proof.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/outcome.h"

namespace perch {

struct ProofProgress {
    bool running = false;
    double fraction = 0;
    int tried = 0;
    int bestScore = -1;
};

enum class ProofVerdict {
    Proven,
    StandsNot,  // the untouched level is not lost by time: the pile falls or the chick lands by itself
    NoWinFound,
    Stopped,
    BadLevel,
};

struct ProofResult {
    ProofVerdict verdict;
    std::string script;  // tap script text, the levels/scripts format
    int score = 0;
    int stars = 0;
    std::string why;  // one plain line for the player
};

class Prover {  // one search at a time; polled once a frame by the editor
public:
    static std::unique_ptr<Prover> make();  // the platform's: a thread on the desktop, a Web Worker in the page
    virtual ~Prover() = default;
    virtual void start(const std::string& levelFileText) = 0;
    virtual ProofProgress progress() = 0;
    virtual std::optional<ProofResult> result() = 0;  // once, when done
    virtual void stop() = 0;
};

// Plays `script` against the level from its text at once, headless, and says how it ends
// (the same outcome line as a replay): used to check a received proof before it is trusted.
Outcome replayProof(const std::string& levelFileText, const std::string& script);

}  // namespace perch

// How an attempt at a level ended, or how a run of one stopped before it
// did: the one outcome the play layer, the replay runner and the level bot
// all speak, with its one set of words.
#pragma once

namespace perch {

enum class Outcome {
    Playing,   // not ended (yet)
    Won,
    LostTime,  // the countdown ran out
    LostFall,  // the chick fell
    // A run of an attempt that stopped before the attempt ended:
    Left,        // a top button took the player out of the level
    Unfinished,  // stopped from outside (--frames were used up)
    NoLevel,     // there was no such level to play
    Pruned,      // the level bot stopped it: it could no longer beat the score to beat
    Broken,      // the level bot could not give a planned tap (its piece was gone)
};

// The words of an outcome: "won", "lost time", "lost fall", "left level",
// "unfinished", "no level", "pruned", "broken", and "playing".
constexpr const char* outcomeName(Outcome o) {
    switch (o) {
        case Outcome::Playing: return "playing";
        case Outcome::Won: return "won";
        case Outcome::LostTime: return "lost time";
        case Outcome::LostFall: return "lost fall";
        case Outcome::Left: return "left level";
        case Outcome::Unfinished: return "unfinished";
        case Outcome::NoLevel: return "no level";
        case Outcome::Pruned: return "pruned";
        case Outcome::Broken: return "broken";
    }
    return "?";
}

}  // namespace perch

// The search for tap scripts that win a level, and the best one found.
//
// A beam search over plans: from each kept plan it tries every tap the
// level offers (one piece as a person taps; fast, also two whose boxes
// overlap) a short wait after its last tap, plays each new plan from the start, and keeps the most
// promising undecided ones (the chick lowest, the least time spent). A win
// raises the score to beat, and every run that can no longer beat it stops
// early. The best win is then squeezed: each wait is shortened while the
// win holds and the score does not drop.
#pragma once

#include <functional>
#include <vector>

#include "tools/levelbot/config.h"
#include "tools/levelbot/sim.h"

namespace levelbot {

struct SearchResult {
    bool won = false;
    std::vector<PlanTap> plan;
    RunReport best;  // the winning run (taps resolved)
    int evaluations = 0;
    long framesRun = 0;  // frames stepped by all its runs
    bool stopped = false;  // stopped from outside before its budget was spent
    double seconds = 0.0;
};

// How far a search has come: the share of its budget spent (0 to 1), the
// runs played and the best score found so far (-1 for none).
struct SearchProgress {
    double fraction = 0.0;
    int evaluations = 0;
    int bestScore = -1;
    const RunReport* best = nullptr;  // the best win's run (taps resolved), while told
};

// What a caller may add to a search.
struct SearchHooks {
    // Plays a batch of runs, in order (the bot spreads them over its helper
    // processes, tools/levelbot/pool.h); null plays them one by one here.
    std::function<std::vector<RunReport>(const Level&, const std::vector<RunSetup>&)> runAll;
    // Asked before every frame of every run: true ends the search there,
    // with what it has found so far.
    std::function<bool()> stopped;
    // Told after every batch of runs.
    std::function<void(const SearchProgress&)> progress;
};

SearchResult search(const Level& level, const SearchConfig& config, int scoreToBeat = -1,
                    const SearchHooks& hooks = {});

}  // namespace levelbot

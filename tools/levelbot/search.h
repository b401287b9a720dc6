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

#include <vector>

#include "tools/levelbot/config.h"
#include "tools/levelbot/sim.h"

namespace levelbot {

struct SearchResult {
    bool won = false;
    std::vector<PlanTap> plan;
    RunReport best;  // the winning run (taps resolved)
    int evaluations = 0;
    double seconds = 0.0;
};

SearchResult search(int level, const SearchConfig& config, int scoreToBeat = -1);

}  // namespace levelbot

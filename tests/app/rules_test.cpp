// The game's rules that are plain numbers: stars from a score.
#include "app/rules.h"

#include <gtest/gtest.h>

TEST(Rules, StarsFromAScore) {
    struct Case {
        int score;
        int stars;
    };
    for (Case c : {Case{100, 3}, Case{80, 3}, Case{79, 2}, Case{50, 2}, Case{49, 1}, Case{20, 1},
                   Case{0, 1}}) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(perch::rules::starsForScore(c.score), c.stars);
    }
}

// The rules particular to levels 11-20, on their real level files and art: level 18's
// bomb rolls the long box or the stone by what is already gone, and level 20's
// ledges stay put over a lower ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/progress.h"
#include "play/play_test_support.h"

namespace {

using playtest::PlayEnv;
using playtest::debrisCount;
using playtest::pointOnlyOn;
using playtest::taken;

// Level 18: stone (1), box (2), long box (3), ice cube (4), bomb (5).
struct BombCase {
    const char* name;
    std::vector<int> taken_before;  // pieces tapped away before the bomb
    int music;
    int pushed;  // the piece that rolls one screen width to the right
};

void PrintTo(const BombCase& c, std::ostream* os) { *os << c.name; }

class Level18Bomb : public ::testing::TestWithParam<BombCase> {};

TEST_P(Level18Bomb, RollsTheStoneOnlyWhenBoxAndIceAreGone) {
    const BombCase& c = GetParam();
    PlayEnv play;
    PlayLayer* layer = play.start(18);
    auto& s = layer->state().piece_sprite;
    play.run(1.f);  // the start drop is over
    for (int n : c.taken_before) {
        const auto at = pointOnlyOn(*layer, n);
        ASSERT_TRUE(at.has_value());
        play.tap(*at);
        ASSERT_TRUE(taken(s[n - 1]));
    }
    play.run(2.f);  // what those taps let fall has landed
    MUSIC = c.music;
    const auto bomb = pointOnlyOn(*layer, 5);
    ASSERT_TRUE(bomb.has_value());
    const int other = c.pushed == 1 ? 3 : 1;
    const eng::Vec2 from = s[c.pushed - 1]->getPosition();
    const eng::Vec2 otherFrom = s[other - 1]->getPosition();
    const float chickFrom = layer->state().chick_sprite->getPositionY();
    const std::string brokeBefore = playtest::brokeAs(*layer);
    const int debrisBefore = debrisCount(play);

    play.tap(*bomb);
    EXPECT_TRUE(taken(s[4]));
    EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), c.music == 0 ? 1 : 0);
    EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), c.taken_before.size()) << "the bomb breaks nothing";
    EXPECT_EQ(playtest::brokeAs(*layer), brokeBefore);
    EXPECT_EQ(debrisCount(play), debrisBefore);
    float chickHighest = chickFrom;
    for (int i = 0; i < 63; ++i) {
        play.frames(1);
        chickHighest = std::max(chickHighest, layer->state().chick_sprite->getPositionY());
    }
    // The roll sets the place each frame; a piece out at the removal point
    // rolls there too.
    EXPECT_NEAR(s[c.pushed - 1]->getPositionX(), from.x + 768.f, 5.f);
    // Turned half over (-180 and 180 are one angle).
    EXPECT_NEAR(std::remainder(s[c.pushed - 1]->getRotation() + 180.f, 360.f), 0.f, 5.f);
    EXPECT_LT(std::abs(s[other - 1]->getPositionX() - otherFrom.x), 100.f) << "the other one rolled too";
    // A bomb's hop lifts the chick 200 points; settling on the stone it
    // rocks a few.
    EXPECT_LT(chickHighest, chickFrom + 20.f) << "the chick jumped";
}

INSTANTIATE_TEST_SUITE_P(
    Branches, Level18Bomb,
    ::testing::Values(BombCase{"neither_gone", {}, 0, 3}, BombCase{"only_the_box", {2}, 0, 3},
                      BombCase{"only_the_ice", {4}, 0, 3}, BombCase{"box_and_ice", {2, 4}, 0, 1},
                      BombCase{"long_box_already_gone", {3}, 0, 3},
                      BombCase{"long_box_and_the_ice_gone", {3, 4}, 0, 3},
                      BombCase{"box_and_ice_sound_off", {2, 4}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Level 20: whatever is tapped and whatever falls, the two ledges stay
// exactly where they were built, static.
TEST(Level20, LedgesNeverMoveAndNoTapTakesThem) {
    PlayEnv play;
    PlayLayer* layer = play.start(20);
    auto& s = layer->state().piece_sprite;
    const eng::Vec2 left = s[4]->getPosition();
    const eng::Vec2 right = s[5]->getPosition();
    play.run(1.f);
    for (int n = 1; n <= 10; ++n) {
        const auto at = pointOnlyOn(*layer, n);
        if (at) play.tap(*at);
    }
    play.run(5.f);
    for (int n : {1, 2, 3, 4, 7, 8}) EXPECT_TRUE(taken(s[n - 1])) << "piece " << n;
    for (int n : {5, 6, 9, 10}) EXPECT_FALSE(taken(s[n - 1])) << "piece " << n;
    EXPECT_EQ(s[4]->getPosition(), left);
    EXPECT_EQ(s[5]->getPosition(), right);
    EXPECT_FALSE(layer->state().piece_body[4]->isDynamic());
    EXPECT_FALSE(layer->state().piece_body[5]->isDynamic());
}

// The ground lies 100 lower on level 20, and so do the win and fall heights:
// a chick resting on it, far below the others' win height, wins.
TEST(Level20, AChickRestingOnTheLowerGroundWins) {
    PlayEnv play;
    perch::levels::LevelDef empty = playtest::fixtureOn(20);
    empty.chick = {384, 300};
    PlayLayer* layer = play.start(20, &empty);
    play.runUntil([layer] { return layer->outcome() != perch::Outcome::Playing; }, 12.f);
    EXPECT_EQ(layer->outcome(), perch::Outcome::Won);
    EXPECT_NEAR(layer->state().chick_sprite->getPositionY(), 145.f, 6.f);
    EXPECT_GT(prt[20], 0);
}

}  // namespace

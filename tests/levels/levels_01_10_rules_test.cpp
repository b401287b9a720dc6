// The rules particular to levels 1-10, on their real level files and art: level
// 1's planks, a tap where two pieces meet, and the bombs of levels 5 and 7.
// (Every piece's tap, taken or left, is checked for all levels in
// every_level_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "play/play_test_support.h"

namespace {

using playtest::PlayEnv;
using playtest::debrisCount;
using playtest::pointOnlyOn;
using playtest::taken;

// Level 1's planks never turn: take the bottom one and let the others drop.
TEST(Level1, PlanksFallWithoutTurning) {
    PlayEnv play;
    PlayLayer* layer = play.start(1);
    const auto at = pointOnlyOn(*layer, 1);
    ASSERT_TRUE(at.has_value());
    play.tap(*at);
    play.run(3.f);
    for (int n : {2, 3}) {
        EXPECT_FLOAT_EQ(layer->state().piece_sprite[n - 1]->getRotation(), 0.f) << "piece " << n;
        EXPECT_LT(layer->state().piece_sprite[n - 1]->getPositionY(), layer->state().def->pieces[n - 1].y - 20.f)
            << "piece " << n << " should have dropped";
    }
}

// Stacked pieces touch: the tall crate rests on the plank pressed a hair
// into it, and one tap on that seam takes both, each with its own break.
TEST(Level1, TapWhereTwoPiecesMeetTakesBoth) {
    PlayEnv play;
    PlayLayer* layer = play.start(1);
    const eng::Rect plank = layer->state().piece_sprite[1]->getBoundingBox();
    const eng::Rect crate = layer->state().piece_sprite[2]->getBoundingBox();
    ASSERT_GT(plank.getMaxY(), crate.getMinY()) << "the tall crate does not rest on the plank";
    const eng::Vec2 at{std::max(plank.getMinX(), crate.getMinX()) + 10.f,
                       (plank.getMaxY() + crate.getMinY()) / 2.f};
    ASSERT_TRUE(plank.containsPoint(at) && crate.containsPoint(at));
    play.tap(at);
    EXPECT_TRUE(taken(layer->state().piece_sprite[1]));
    EXPECT_TRUE(taken(layer->state().piece_sprite[2]));
    EXPECT_FALSE(taken(layer->state().piece_sprite[0]));
    EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 2);
    EXPECT_EQ(play.spritesWithTexture("p1.png").size(), 10u) << "two wooden breaks";
}

TEST(Level5, BombThrowsThePlusesLiftsTheStonesAndTheChickHops) {
    PlayEnv play;
    PlayLayer* layer = play.start(5);
    auto& s = layer->state().piece_sprite;
    const auto at = pointOnlyOn(*layer, 10);
    ASSERT_TRUE(at.has_value());
    std::vector<eng::Vec2> before;
    for (eng::Sprite* p : s) before.push_back(p->getPosition());
    const float chickBefore = layer->state().chick_sprite->getPositionY();

    play.tap(*at);
    EXPECT_TRUE(taken(s[9]));
    EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), 1);
    EXPECT_EQ(play.childrenOfType<eng::ParticleSystem>().size(), 2u) << "sun and dust";
    EXPECT_EQ(debrisCount(play), 0);

    float chickHighest = chickBefore;
    for (int i = 0; i < 12; ++i) {
        play.frames(1);
        chickHighest = std::max(chickHighest, layer->state().chick_sprite->getPositionY());
    }
    // The moves set the place each frame; gravity adds a little on top.
    EXPECT_NEAR(s[7]->getPositionX(), before[7].x - 150.f, 15.f);
    EXPECT_NEAR(s[8]->getPositionX(), before[8].x + 150.f, 15.f);
    EXPECT_LT(s[3]->getPositionX(), before[3].x - 100.f);
    EXPECT_GT(s[3]->getPositionY(), before[3].y + 50.f);
    EXPECT_GT(s[6]->getPositionX(), before[6].x + 100.f);
    EXPECT_GT(s[6]->getPositionY(), before[6].y + 100.f);
    EXPECT_GT(chickHighest, chickBefore + 150.f);
    // The stones keep turning for a second.
    play.run(1.f);
    EXPECT_NE(s[4]->getRotation(), 0.f);
}

// Level 7's bomb also moves a box already taken, out at the removal point.
TEST(Level7, BombMovesATakenBoxAtTheRemovalPoint) {
    PlayEnv play;
    PlayLayer* layer = play.start(7);
    auto& s = layer->state().piece_sprite;
    const auto box = pointOnlyOn(*layer, 4);
    ASSERT_TRUE(box.has_value());
    play.tap(*box);
    ASSERT_TRUE(taken(s[3]));
    const auto bomb = pointOnlyOn(*layer, 3);
    ASSERT_TRUE(bomb.has_value());
    const eng::Vec2 cube = s[7]->getPosition();
    play.tap(*bomb);
    const float boxY = s[3]->getPositionY();
    play.frames(12);
    EXPECT_TRUE(taken(s[2]));
    // Falling out there pulls it down; the move lifts it 150 points anyway.
    EXPECT_GT(s[3]->getPositionY(), boxY + 100.f);
    EXPECT_GT(s[7]->getPositionY(), cube.y + 150.f);
}

}  // namespace

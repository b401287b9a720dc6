// The rules particular to levels 31-40, on their real level files and art: level
// 35's bomb, tested after every other piece, throws what its list says.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "play/play_test_support.h"

namespace {

using perch::levels::kRemovalPoint;
using playtest::PlayEnv;
using playtest::debrisCount;
using playtest::pointOnlyOn;

constexpr int kBomb = 9;

// A crate pushed against the bomb so that one tap lies in both boxes: the
// crate, tested first, breaks and goes to the removal point; then the blast
// goes off, and its move of the crate counts from out there, so the crate
// never comes back on screen. A second tap where the bomb was does nothing.
TEST(Level35, TapOnTheBombAndACrateTakesTheCrateFirstThenBlasts) {
    PlayEnv play;
    PlayLayer* layer = play.start(35);
    auto& s = layer->state().piece_sprite;
    eng::Sprite* bomb = s[kBomb - 1];
    eng::Sprite* crate = s[0];
    const eng::Vec2 bombAt = bomb->getPosition();
    // The touch is handled before the next physics step: the two overlapping
    // bodies never get to push each other apart.
    crate->setPosition(bombAt + eng::Vec2{40.f, 0.f});
    const eng::Vec2 both = bombAt + eng::Vec2{20.f, 0.f};
    ASSERT_TRUE(crate->getBoundingBox().containsPoint(both));
    ASSERT_TRUE(bomb->getBoundingBox().containsPoint(both));

    play.tap(both);
    const auto& effects = play.env().audio().effects();
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].file, "ice_break.mp3");
    EXPECT_EQ(effects[1].file, "blast.mp3");
    EXPECT_EQ(playtest::brokeAs(*layer), "wood");
    EXPECT_EQ(play.spritesWithTexture("p1.png").size(), 5u);
    EXPECT_EQ(bomb->getPosition(), kRemovalPoint);

    play.run(1.f);
    // The blast moved it 200 to the right of the removal point, where it
    // goes on falling with its body.
    EXPECT_NEAR(crate->getPositionX(), kRemovalPoint.x + 200.f, 25.f);
    EXPECT_TRUE(playtest::taken(crate));
    EXPECT_TRUE(playtest::taken(bomb));

    play.tap(bombAt);
    EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), 1);
}

TEST(Level35, BlastPushesTheCratesApartThrowsThePilesAndTheChickHops) {
    PlayEnv play;
    PlayLayer* layer = play.start(35);
    auto& s = layer->state().piece_sprite;
    const auto at = pointOnlyOn(*layer, kBomb);
    ASSERT_TRUE(at.has_value());
    std::vector<eng::Vec2> before;
    for (eng::Sprite* p : s) before.push_back(p->getPosition());
    const float chickBefore = layer->state().chick_sprite->getPositionY();

    play.tap(*at);
    EXPECT_EQ(s[kBomb - 1]->getPosition(), kRemovalPoint);
    EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), 1);
    EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 0);
    EXPECT_EQ(play.childrenOfType<eng::ParticleSystem>().size(), 1u) << "the dust";
    EXPECT_EQ(debrisCount(play), 0);

    float chickHighest = chickBefore;
    float glassHighest = before[2].y;
    for (int i = 0; i < 12; ++i) {
        play.frames(1);
        chickHighest = std::max(chickHighest, layer->state().chick_sprite->getPositionY());
        glassHighest = std::max(glassHighest, s[2]->getPositionY());
    }
    // Moves and jumps set the place each frame; gravity and the pile add a
    // little on top.
    struct Shift {
        int piece;
        float dx;
    };
    for (Shift m : {Shift{1, 200}, Shift{5, -200}, Shift{3, -150}, Shift{7, 150}, Shift{12, 150},
                    Shift{2, -150}, Shift{6, 150}, Shift{4, -50}, Shift{8, 50}}) {
        EXPECT_NEAR(s[m.piece - 1]->getPositionX(), before[m.piece - 1].x + m.dx, 25.f)
            << "piece " << m.piece;
    }
    EXPECT_GT(glassHighest, before[2].y + 100.f) << "the glass hops 150 high";
    EXPECT_GT(chickHighest, chickBefore + 150.f);
    // The pluses turn half round in three seconds: to 180 and -180 degrees,
    // which is either way round for a piece that rests a hair off straight.
    play.run(1.5f);
    EXPECT_GT(std::fabs(s[1]->getRotation()), 45.f);
    EXPECT_GT(std::fabs(s[5]->getRotation()), 45.f);
}

}  // namespace

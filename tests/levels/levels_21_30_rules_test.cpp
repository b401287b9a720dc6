// The rules particular to levels 21-30, on their real tables and art: level
// 26's bomb is the only piece a tap can take, and once it has gone off no tap
// takes anything.
#include <gtest/gtest.h>

#include <vector>

#include "play/play_test_support.h"

namespace {

using perch::levels::kRemovalPoint;
using playtest::PlayEnv;

bool taken(const eng::Sprite* s) { return s->getPositionX() == kRemovalPoint.x; }

int debrisCount(PlayEnv& play) {
    return static_cast<int>(play.spritesWithTexture("p1.png").size() +
                            play.spritesWithTexture("p2.png").size() +
                            play.spritesWithTexture("p3.png").size());
}

// Taps on every piece but the bomb (its box excluded), on the chick and on
// the empty sky: nothing goes, nothing breaks, nothing blows up.
TEST(Level26, ATapAnywhereButOnTheBombRemovesNothing) {
    PlayEnv play;
    PlayLayer* layer = play.start(26);
    auto& s = layer->piece_sprite;
    ASSERT_EQ(s.size(), 5u);
    const eng::Rect bomb = s[0]->getBoundingBox();
    std::vector<eng::Vec2> taps = {layer->chick_sprite->getPosition(), {100, 900}, {700, 300}};
    for (size_t i = 1; i < s.size(); ++i) {
        const eng::Rect box = s[i]->getBoundingBox();
        for (eng::Vec2 p : {eng::Vec2{box.getMidX(), box.getMidY()},
                            eng::Vec2{box.getMinX() + 3.f, box.getMaxY() - 3.f}})
            if (!bomb.containsPoint(p)) taps.push_back(p);
    }
    for (eng::Vec2 p : taps) play.tap(p);
    for (eng::Sprite* piece : s) EXPECT_FALSE(taken(piece));
    EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), 0);
    EXPECT_EQ(debrisCount(play), 0);
    EXPECT_TRUE(play.childrenOfType<eng::ParticleSystem>().empty());
}

// The blast throws the pile as its list says; afterwards taps on every piece
// where it now is, and where the bomb was, take nothing more.
TEST(Level26, AfterTheBlastNoTapRemovesAnything) {
    PlayEnv play;
    PlayLayer* layer = play.start(26);
    auto& s = layer->piece_sprite;
    std::vector<eng::Vec2> before;
    for (eng::Sprite* p : s) before.push_back(p->getPosition());
    const float chickBefore = layer->chick_sprite->getPositionY();

    play.tap(before[0]);
    EXPECT_TRUE(taken(s[0]));
    EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), 1);
    EXPECT_EQ(play.childrenOfType<eng::ParticleSystem>().size(), 1u) << "the dust";
    EXPECT_EQ(debrisCount(play), 0);
    float chickHighest = chickBefore;
    for (int i = 0; i < 12; ++i) {
        play.frame();
        chickHighest = std::max(chickHighest, layer->chick_sprite->getPositionY());
    }
    EXPECT_NEAR(s[1]->getPositionX(), before[1].x - 150.f, 15.f);
    EXPECT_NEAR(s[2]->getPositionX(), before[2].x + 150.f, 15.f);
    EXPECT_GT(s[3]->getPositionX(), before[3].x + 50.f);
    EXPECT_GT(s[4]->getPositionY(), before[4].y + 100.f);
    EXPECT_GT(chickHighest, chickBefore + 200.f);

    play.run(1.f);
    std::vector<eng::Vec2> taps = {before[0]};
    for (size_t i = 1; i < s.size(); ++i) taps.push_back(s[i]->getPosition());
    for (eng::Vec2 p : taps) play.tap(p);
    for (size_t i = 1; i < s.size(); ++i) EXPECT_FALSE(taken(s[i])) << "piece " << i + 1;
    EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), 1);
    EXPECT_EQ(debrisCount(play), 0);
}

}  // namespace

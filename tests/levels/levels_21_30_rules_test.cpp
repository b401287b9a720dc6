// The rules particular to levels 21-30, on their real level files and art: level
// 26's bomb is the only piece a tap can take, and once it has gone off no tap
// takes anything; level 25's chick stands on a box and its stone comes back
// once on the right; level 22's boxes keep their heights on a larger screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "play/play_test_support.h"

namespace {

using playtest::PlayEnv;
using playtest::debrisCount;
using playtest::taken;

// Taps on every piece but the bomb (its box and a finger's reach around it
// excluded), on the chick and on the empty sky: nothing goes, nothing
// breaks, nothing blows up.
TEST(Level26, ATapAnywhereButOnTheBombRemovesNothing) {
    PlayEnv play;
    PlayLayer* layer = play.start(26);
    auto& s = layer->state().piece_sprite;
    ASSERT_EQ(s.size(), 5u);
    const eng::Rect bomb = s[0]->getBoundingBox();
    std::vector<eng::Vec2> taps = {layer->state().chick_sprite->getPosition(), {100, 900}, {700, 300}};
    for (size_t i = 1; i < s.size(); ++i) {
        const eng::Rect box = s[i]->getBoundingBox();
        for (eng::Vec2 p : {eng::Vec2{box.getMidX(), box.getMidY()},
                            eng::Vec2{box.getMinX() + 3.f, box.getMaxY() - 3.f}})
            taps.push_back(p);
    }
    int tapped = 0;
    for (eng::Vec2 p : taps) {
        if (perch::levels::design_distance(bomb, p, 1.f, 1.f) <= perch::levels::kFingerReach) continue;
        play.tap(p);
        ++tapped;
    }
    ASSERT_GE(tapped, 4) << "too few places beyond the bomb's reach";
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
    auto& s = layer->state().piece_sprite;
    std::vector<eng::Vec2> before;
    for (eng::Sprite* p : s) before.push_back(p->getPosition());
    const float chickBefore = layer->state().chick_sprite->getPositionY();

    play.tap(before[0]);
    EXPECT_TRUE(taken(s[0]));
    EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), 1);
    EXPECT_EQ(play.childrenOfType<eng::ParticleSystem>().size(), 1u) << "the dust";
    EXPECT_EQ(debrisCount(play), 0);
    float chickHighest = chickBefore;
    for (int i = 0; i < 12; ++i) {
        play.frame();
        chickHighest = std::max(chickHighest, layer->state().chick_sprite->getPositionY());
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

struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Bounds bodyBounds(const eng::PhysicsBody* body) {
    Bounds b;
    for (const auto& shape : body->getShapes())
        for (eng::Vec2 p : shape->getWorldPoints()) {
            b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
            b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
        }
    return b;
}

// The chick stands on a plain box, not on the frame's polygon, and that box
// ends at its toes: after the start it rests with its feet on its ledge.
TEST(Level25, TheChickRestsOnItsBoxBodyWithItsFeetOnTheLedge) {
    PlayEnv play;
    PlayLayer* layer = play.start(25);
    ASSERT_NE(layer->state().chick_body, nullptr);
    ASSERT_EQ(layer->state().chick_body->getShapes().size(), 1u);
    EXPECT_EQ(layer->state().chick_body->getShapes()[0]->getWorldPoints().size(), 4u) << "a box";
    play.run(3.f);
    const Bounds chick = bodyBounds(layer->state().chick_body);
    // The ledge under it: piece 2, tipped 7 degrees, its top rising to the right.
    const eng::PhysicsBody* ledge = layer->state().piece_sprite[1]->getPhysicsBody();
    ASSERT_NE(ledge, nullptr);
    const auto corners = ledge->getShapes()[0]->getWorldPoints();
    // The ledge's top edge at the chick's lowest corner.
    eng::Vec2 lowest{0, 1e9f};
    for (eng::Vec2 p : layer->state().chick_body->getShapes()[0]->getWorldPoints())
        if (p.y < lowest.y) lowest = p;
    float top = -1e9f;
    for (size_t i = 0; i < corners.size(); ++i) {
        const eng::Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
        if ((a.x - lowest.x) * (b.x - lowest.x) > 0.f || a.x == b.x) continue;
        top = std::max(top, a.y + (lowest.x - a.x) * (b.y - a.y) / (b.x - a.x));
    }
    EXPECT_NEAR(lowest.y, top, 1.5f) << "the box's lowest corner is on the ledge";
    // The sprite is where a chick standing on its toes is drawn.
    const eng::Vec2 at = layer->state().chick_sprite->getPosition();
    EXPECT_GT(at.y - chick.y0, 18.f);
    EXPECT_LT(at.y - chick.y0, 30.f);
    EXPECT_EQ(layer->state().contact_done, 0) << "it never reached the ground";
}

// Taking the left box tips the board, and the stone on it rolls out past the
// left edge; it comes back once at the right edge, above the chick's ledge.
TEST(Level25, TheStoneThatRollsOffTheLeftComesBackOnceOnTheRight) {
    PlayEnv play;
    PlayLayer* layer = play.start(25);
    eng::Sprite* stone = layer->state().piece_sprite[7];
    const float half = stone->getContentSize().width / 2.f;
    play.tap(layer->state().piece_sprite[3]->getPosition());
    ASSERT_TRUE(taken(layer->state().piece_sprite[3]));
    float lowestX = stone->getPositionX();
    const float waited = play.runUntil(
        [&] {
            lowestX = std::min(lowestX, stone->getPositionX());
            return layer->state().stone_wrapped == 1;
        },
        10.f);
    ASSERT_EQ(layer->state().stone_wrapped, 1) << "the stone never left on the left";
    EXPECT_LT(waited, 10.f);
    EXPECT_LE(lowestX, -half + 6.f) << "it went out on the left first";
    EXPECT_NEAR(stone->getPositionX(), 768.f, 6.f);
    EXPECT_NEAR(stone->getPositionY(), 488.f, 6.f);
    // It lands on the chick's ledge and never wraps again, wherever it goes.
    play.run(1.f);
    EXPECT_GT(stone->getPositionY(), 400.f);
    stone->setPosition(-half - 50.f, 500.f);
    play.frames(3);
    EXPECT_LT(stone->getPositionX(), 0.f);
    EXPECT_EQ(layer->state().stone_wrapped, 1);
}

// A box body's sides (across, up) as it is turned: its first two edges,
// the one nearer the level across.
eng::Size boxSides(const eng::PhysicsBody* body) {
    const std::vector<eng::Vec2> p = body->getShapes().at(0)->getWorldPoints();
    const eng::Vec2 a = p.at(1) - p.at(0), b = p.at(2) - p.at(1);
    const bool aAcross = std::fabs(a.x) > std::fabs(a.y);
    return aAcross ? eng::Size{a.length(), b.length()} : eng::Size{b.length(), a.length()};
}

// On a 1536 x 2048 screen the sprites are drawn twice as big, but the boxes
// of the posts, the ice cube, the square stone and the crate keep their
// images' heights in points; only their widths are scaled.
TEST(Level22, BoxesKeepTheirUnscaledHeightsOnALargerScreen) {
    PlayEnv play({1536, 2048});
    PlayLayer* layer = play.start(22);
    ASSERT_FLOAT_EQ(layer->state().designScaleY, 2.f);
    for (int n : {1, 2, 3, 7, 8}) {
        eng::Sprite* s = layer->state().piece_sprite[n - 1];
        const eng::Size sides = boxSides(s->getPhysicsBody());
        const eng::Size img = s->getContentSize();
        EXPECT_NEAR(sides.height, img.height, 0.01f) << "piece " << n;
        EXPECT_NEAR(sides.width, img.width * 2.f, 0.01f) << "piece " << n;
        EXPECT_FLOAT_EQ(s->getScaleY(), 2.f) << "piece " << n;
    }
    // The T, a polygon, is scaled in both directions.
    const Bounds t = bodyBounds(layer->state().piece_sprite[3]->getPhysicsBody());
    EXPECT_NEAR(t.y1 - t.y0, layer->state().piece_sprite[3]->getContentSize().height * 2.f, 1.f);
}

}  // namespace

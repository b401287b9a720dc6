// The rules particular to levels 41-50, on their real level files and art: a
// piece breaks with its own kind only once, one tap can take two pieces, and
// level 44 loads no shape file.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "physics/my_body_parser.h"
#include "play/play_test_support.h"

namespace {

using playtest::PlayEnv;
using playtest::debrisCount;
using playtest::pointOnlyOn;
using playtest::wouldTake;
using playtest::taken;


std::string name(int level, int piece) {
    return "level" + std::to_string(level) + "_piece" + std::to_string(piece);
}

struct Break {
    int level;
    int piece;
    const char* material;
};

class LateTapRemoval : public ::testing::TestWithParam<Break> {};

// Glass, ice and triangles break as ice, crosses and pluses as shapes,
// wood as wood, each with its own debris; on these levels every material
// sounds the same, logging nothing. A second tap on the same spot does not find it again: it takes
// one more piece only when another lies within a finger's reach.
TEST_P(LateTapRemoval, BreaksWithItsKindOnce) {
    const Break b = GetParam();
    PlayEnv play;
    PlayLayer* layer = play.start(b.level);
    const auto at = pointOnlyOn(*layer, {b.piece}, 20);
    ASSERT_TRUE(at.has_value());
    play.tap(*at);
    EXPECT_TRUE(taken(layer->state().piece_sprite[b.piece - 1]));
    EXPECT_EQ(playtest::brokeAs(*layer), b.material);
    EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 1);
    EXPECT_EQ(debrisCount(play), 5);
    EXPECT_EQ(play.spritesWithTexture(perch::levels::material(b.material)->debris).size(), 5u);
    EXPECT_FALSE(play.logCount("wood") || play.logCount("ice"));

    const int more = static_cast<int>(wouldTake(*layer, *at).size());
    play.tap(*at);
    EXPECT_TRUE(taken(layer->state().piece_sprite[b.piece - 1]));
    EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 1 + more);
    EXPECT_EQ(debrisCount(play), 5 + 5 * more);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LateTapRemoval,
                         ::testing::Values(Break{41, 4, "ice"}, Break{41, 6, "shaped"}, Break{41, 7, "wood"},
                                           Break{42, 1, "shaped"}, Break{42, 3, "ice"}, Break{43, 11, "wood"},
                                           Break{44, 2, "ice"}, Break{48, 14, "ice"}, Break{49, 7, "shaped"},
                                           Break{50, 4, "ice"}, Break{50, 6, "wood"}),
                         [](const auto& info) { return name(info.param.level, info.param.piece); });

class LatePieces : public ::testing::TestWithParam<int> {};

// Nothing in these levels is fixed: one piece after the other, a tap where
// the piece is now takes it away.
TEST_P(LatePieces, CanBeTappedAway) {
    const int level = GetParam();
    PlayEnv play;
    PlayLayer* layer = play.start(level);
    for (size_t i = 0; i < layer->state().piece_sprite.size(); ++i) {
        eng::Sprite* piece = layer->state().piece_sprite[i];
        if (taken(piece)) continue;  // went with an earlier tap
        play.tap(piece->getBoundingBox().origin + eng::Vec2{piece->getBoundingBox().size.width / 2.f,
                                                              piece->getBoundingBox().size.height / 2.f});
        EXPECT_TRUE(taken(piece)) << "piece " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LatePieces, ::testing::Values(43, 44, 46, 47, 48, 49, 50),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// The left ball lies in the crook of the cross under it: their boxes
// overlap, what is drawn of them does not. Each is taken alone, and no tap
// where the boxes overlap takes both.
TEST(Level42, TheBallInTheCrossAndTheCrossAreTakenAlone) {
    for (int number : {1, 3}) {
        SCOPED_TRACE(number);
        PlayEnv play;
        PlayLayer* layer = play.start(42);
        const eng::Rect cross = layer->state().piece_sprite[0]->getBoundingBox();
        const eng::Rect ball = layer->state().piece_sprite[2]->getBoundingBox();
        ASSERT_TRUE(cross.intersectsRect(ball)) << "the left ball no longer lies in the cross";
        const float x0 = std::max(cross.getMinX(), ball.getMinX());
        const float x1 = std::min(cross.getMaxX(), ball.getMaxX());
        const float y0 = std::max(cross.getMinY(), ball.getMinY());
        const float y1 = std::min(cross.getMaxY(), ball.getMaxY());
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j)
                EXPECT_LE(wouldTake(*layer, {x0 + (x1 - x0) * i / 20, y0 + (y1 - y0) * j / 20}).size(), 1u);
        const auto at = pointOnlyOn(*layer, {number}, 20);
        ASSERT_TRUE(at.has_value());
        play.tap(*at);
        EXPECT_EQ(taken(layer->state().piece_sprite[0]), number == 1);
        EXPECT_EQ(taken(layer->state().piece_sprite[2]), number == 3);
        EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 1);
    }
}

// Level 45's stone is drawn turned a quarter round, its body turned by its
// offset on top of the sprite's turn: the picture is square, so the tap box
// is the picture and the body's box lies on it.
TEST(Level45, TheStoneIsTurnedAndSoIsItsBox) {
    PlayEnv play;
    PlayLayer* layer = play.start(45);
    eng::Sprite* stone = layer->state().piece_sprite[10];
    ASSERT_EQ(stone->getTextureName(), "square_ston26.png");
    const eng::Size image = stone->getContentSize();
    EXPECT_FLOAT_EQ(image.width, image.height);
    // Turned, then come to rest on its plank (a moving piece: it may settle
    // a shade off its quarter turn).
    EXPECT_NEAR(stone->getRotation(), 90.f, 0.5f);
    const eng::Rect box = stone->getBoundingBox();
    EXPECT_NEAR(box.size.width, image.height, 1.f);
    EXPECT_NEAR(box.size.height, image.width, 1.f);
    eng::PhysicsBody* body = layer->state().piece_body[10];
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->getRotationOffset(), 90.f);
    for (const auto& shape : body->getShapes()) {
        for (eng::Vec2 p : shape->getWorldPoints()) {
            EXPECT_GE(p.x, box.getMinX() - 1.f);
            EXPECT_LE(p.x, box.getMaxX() + 1.f);
            EXPECT_GE(p.y, box.getMinY() - 1.f);
            EXPECT_LE(p.y, box.getMaxY() + 1.f);
        }
    }
}

}  // namespace

// The piece model: how the one builder turns a table into sprites and
// bodies, the test order, and the named rules (the chick's box body, the
// conditional push of the stone-and-long-box bomb, the returning stone).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "levels/break_effects.h"
#include "physics/my_body_parser.h"
#include "play/play_test_support.h"

using namespace playtest;
using perch::levels::BodySpec;
using perch::levels::kRemovalPoint;
using perch::levels::Settings;

namespace {

// Adds up every shape, so a body made of several polygons still gives one figure to compare. A
// body without shapes gives 0.
float shapeArea(const eng::PhysicsBody* body) {
    float a = 0.f;
    for (const auto& s : body->getShapes()) a += s->getArea();
    return a;
}

// The chick on a fixed shelf at the left, out of the way.
LevelDef withShelf(int n) {
    // The shelf goes in as the first piece, so in piece_sprite and piece_body it holds index 0 and
    // a test's own pieces start at 1. Settings that number pieces from 1, such as wrap_piece, see
    // the shelf as 1 and the first added piece as 2.
    LevelDef def = fixtureOn(n);
    const eng::Size shelf = imageSize("fx_shelf.png");
    const eng::Size chick = imageSize("nrml_chick.png");
    // The chick's centre sits half the shelf plus half the chick above the shelf's centre, with 2
    // design units of air, so the two pictures do not overlap at the start.
    def.chick = {120, 450 + shelf.height / 2 + chick.height / 2 + 2};
    def.pieces.push_back(piece("fx_shelf.png", 120, 450, perch::levels::box(), {.is_static = true}));
    return def;
}

}  // namespace

TEST(PieceModel, BodySizesFollowTheImageAndOnlyTheScaledParts) {
    struct Kind {
        const char* name;
        BodySpec body;
    };
    const Kind kinds[] = {
        {"box", perch::levels::box()},
        {"box, height unscaled", perch::levels::box_height_unscaled()},
        {"box less 30 x 20", perch::levels::box_less(30, 20)},
        {"circle", perch::levels::circle()},
        {"circle less 4", perch::levels::circle(4)},
    };
    // A screen that scales x and y differently shows which one each size uses.
    for (eng::Size frame : {eng::Size{768, 1024}, eng::Size{1024, 2048}}) {
        PlayEnv play(frame);
        LevelDef def = withShelf(12);
        for (const Kind& k : kinds) def.pieces.push_back(piece("fx_stone.png", 500, 700, k.body, {.is_static = true}));
        PlayLayer* layer = play.start(12, &def);
        const float sx = layer->state().designScaleX, sy = layer->state().designScaleY;
        const eng::Size img = imageSize("fx_stone.png");
        ASSERT_GT(img.width, 0.f);
        const float w = img.width, h = img.height;
        const float expected[] = {
            (w * sx) * (h * sy),
            (w * sx) * h,
            (w * sx - 30) * (h * sy - 20),
            std::numbers::pi_v<float> * (w / 2) * (w / 2),
            std::numbers::pi_v<float> * (w / 2 - 4) * (w / 2 - 4),
        };
        for (size_t i = 0; i < std::size(kinds); ++i) {
            SCOPED_TRACE(testing::Message() << kinds[i].name << " at " << frame.width);
            eng::PhysicsBody* body = layer->state().piece_body[i + 1];
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body, layer->state().piece_sprite[i + 1]->getPhysicsBody());
            EXPECT_NEAR(shapeArea(body), expected[i], expected[i] * 0.01f);
            // Pieces keep the engine's bitmasks (their category's) and material.
            EXPECT_EQ(body->getCategoryBitmask(), 0xFFFFFFFFu);
            EXPECT_EQ(body->getContactTestBitmask(), perch::rules::kPiece.contact_test);
            EXPECT_EQ(body->getCollisionBitmask(), perch::rules::kPiece.collision);
        }
    }
}

// An outline is given in units of its picture's width from the picture's
// bottom-left corner, counter-clockwise: the body has one polygon a part,
// fitted to the sprite's anchor and the screen, in the order given. A piece
// whose outline the level lacks is left without a body, where it was put.
TEST(PieceModel, OutlineBodiesAreTheirOutlinesFittedToTheSprite) {
    PlayEnv play({1536, 2048});
    LevelDef def = withShelf(3);
    // fx_wood.png is 80 x 50: a box of its lower half and a triangle on it.
    def.outlines["fx_wood.png"] = {{{0, 0}, {1, 0}, {1, 0.3125}, {0, 0.3125}}, {{0.25, 0.3125}, {0.75, 0.3125}, {0.5, 0.625}}};
    def.pieces.push_back(piece("fx_wood.png", 384, 500, perch::levels::outline("fx_wood.png"), {.is_static = true}, "shaped"));
    def.pieces.push_back(piece("fx_wood.png", 600, 500, perch::levels::outline("no_such_outline.png"),
                               {.is_static = true}, "shaped"));
    PlayLayer* layer = play.start(3, &def);
    eng::PhysicsBody* body = layer->state().piece_body[1];
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->getShapes().size(), 2u);
    const eng::Vec2 at = layer->state().piece_sprite[1]->getPosition();
    // Scale 2: the picture is 160 x 100 points about its centre.
    const std::vector<std::vector<eng::Vec2>> expected = {
        {{-80, -50}, {80, -50}, {80, 0}, {-80, 0}}, {{-40, 0}, {40, 0}, {0, 50}}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::vector<eng::Vec2> points = body->getShapes()[i]->getWorldPoints();
        ASSERT_EQ(points.size(), expected[i].size());
        // (the physics may start a polygon at another of its corners)
        for (eng::Vec2 e : expected[i])
            EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                                    [&](eng::Vec2 p) { return (p - at - e).length() < 0.01f; }))
                << "polygon " << i << " has no corner at " << e.x << ", " << e.y;
    }
    EXPECT_EQ(layer->state().piece_body[2], nullptr);
    EXPECT_EQ(layer->state().piece_sprite[2]->getPhysicsBody(), nullptr);
    EXPECT_TRUE(play.env().logged("piece fx_wood.png: no outline \"no_such_outline.png\", left without a body"));
    play.run(1.f);
    EXPECT_EQ(layer->state().piece_sprite[2]->getPosition(), (eng::Vec2{1200, 1000}));
}

TEST(PieceModel, SettingsAreAppliedAroundAttaching) {
    PlayEnv play({1536, 2048});
    LevelDef def = withShelf(22);
    def.pieces.push_back(piece("fx_stone.png", 300, 700, perch::levels::box(), {.rotation_locked = true}));
    def.pieces.push_back(piece("fx_wood.png", 66, 547, perch::levels::box_less(30, 20),
                               {.is_static = true, .position_offset = eng::Vec2{0, -7}}));
    def.pieces.push_back(piece("fx_shelf.png", 500, 800, perch::levels::box(),
                               {.is_static = true, .rotation_offset = -7.f}));
    def.pieces.push_back(piece("fx_shelf.png", 386, 774, perch::levels::box(), {.mass = 1000.f}));
    // Turned sprite, body turned before it is attached.
    def.pieces.push_back(piece("fx_stone.png", 384, 640, perch::levels::box(),
                               {.rotation_offset = 90.f, .rotation_offset_first = true,
                                .sprite_rotation = 90.f}));
    PlayLayer* layer = play.start(22, &def);
    auto& b = layer->state().piece_body;
    EXPECT_TRUE(b[1]->isDynamic());
    EXPECT_FALSE(b[1]->isRotationEnabled());
    EXPECT_FALSE(b[2]->isDynamic());
    EXPECT_EQ(b[2]->getPositionOffset(), (eng::Vec2{0, -14}));  // design units, scaled
    EXPECT_FLOAT_EQ(b[3]->getRotationOffset(), -7.f);
    EXPECT_FALSE(b[3]->isDynamic());
    EXPECT_NEAR(b[4]->getMass(), 1000.f, 0.01f);
    EXPECT_TRUE(b[4]->isRotationEnabled());
    // Turned, then come to rest (a moving piece may settle a hair off it).
    EXPECT_NEAR(layer->state().piece_sprite[5]->getRotation(), 90.f, 0.01f);
    EXPECT_FLOAT_EQ(b[5]->getRotationOffset(), 90.f);
    EXPECT_NEAR(std::fmod(b[5]->getRotation() + 360.f, 360.f), 180.f, 0.01f);
    // A body without a mass setting keeps what its material gives it.
    EXPECT_NE(b[1]->getMass(), 1000.f);
}

TEST(PieceModel, PiecesAreMadeInTableOrderAtScaledPlaces) {
    PlayEnv play({1536, 2048});
    LevelDef def = withShelf(14);
    def.pieces.push_back(piece("fx_ice.png", 300, 700, perch::levels::box(), {.is_static = true}, "ice"));
    def.pieces.push_back(piece("fx_stone.png", 310, 700, perch::levels::box(), {.is_static = true}));
    PlayLayer* layer = play.start(14, &def);
    ASSERT_EQ(layer->state().piece_sprite.size(), 3u);
    // The chick has come down onto its shelf, straight.
    EXPECT_NEAR(layer->state().chick_sprite->getPositionX(), 240.f, 0.1f);
    EXPECT_EQ(layer->state().piece_sprite[1]->getPosition(), (eng::Vec2{600, 1400}));
    EXPECT_FLOAT_EQ(layer->state().piece_sprite[1]->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(layer->state().piece_sprite[1]->getScaleY(), 2.f);
    int last = -1;
    for (eng::Sprite* s : layer->state().piece_sprite) {
        EXPECT_EQ(s->getLocalZOrder(), 0);
        int index = 0;
        for (const auto& c : layer->getChildren()) {
            if (c.get() == s) break;
            ++index;
        }
        EXPECT_GT(index, last);
        last = index;
    }
}

TEST(PieceModel, TestSequenceIsTheListOrTheTouchablePiecesInTableOrder) {
    LevelDef def;
    def.pieces = {piece("a.png", 0, 0, perch::levels::box(), {}, "wood"),
                  piece("b.png", 0, 0, perch::levels::box()),
                  piece("c.png", 0, 0, perch::levels::box(), {}, "bomb"),
                  piece("d.png", 0, 0, perch::levels::box(), {}, "shaped")};
    EXPECT_EQ(perch::levels::test_sequence(def), (std::vector<int>{1, 3, 4}));
    def.test_order = {4, 1, 3};
    EXPECT_EQ(perch::levels::test_sequence(def), (std::vector<int>{4, 1, 3}));
}

TEST(PieceModel, AMissingImageGivesAPieceWithoutBodyAndALogLine) {
    PlayEnv play;
    LevelDef def = withShelf(15);
    def.pieces.push_back(piece("no_such_piece.png", 400, 600, perch::levels::box(), {}, "wood"));
    PlayLayer* layer = play.start(15, &def);
    EXPECT_EQ(layer->state().piece_body[1], nullptr);
    EXPECT_TRUE(play.env().logged("piece no_such_piece.png: no image size, left without a body"));
    play.frames(10);
    EXPECT_EQ(layer->outcome(), perch::Outcome::Playing);
}

namespace {

// Mirrors the stone-and-long-box level: stone (1), box (2), long box (3),
// ice cube (4), bomb (5), all fixed so that only the bomb moves them.
LevelDef pushLevel() {
    LevelDef def = withShelf(18);
    def.pieces.clear();
    const eng::Size shelf = imageSize("fx_shelf.png");
    const eng::Size chick = imageSize("nrml_chick.png");
    def.pieces.push_back(piece("fx_stone.png", 446, 295, perch::levels::box(), {.is_static = true}));
    def.pieces.push_back(piece("fx_shelf.png", 250, 500, perch::levels::box(), {.is_static = true}, "wood"));
    def.pieces.push_back(piece("fx_shelf.png", 444, 459, perch::levels::box(), {.is_static = true}, "wood"));
    def.pieces.push_back(piece("fx_ice.png", 250, 700, perch::levels::box(), {.is_static = true}, "ice"));
    def.pieces.push_back(piece("fx_bomb.png", 600, 700, perch::levels::box(), {.is_static = true}, "bomb"));
    def.pieces.push_back(piece("fx_shelf.png", 120, 300, perch::levels::box(), {.is_static = true}));
    def.chick = {120, 300 + shelf.height / 2 + chick.height / 2 + 2};
    def.test_order = {2, 4, 3, 5};
    def.after_bomb = perch::levels::level18_bomb_push;
    return def;
}

}  // namespace

TEST(SpecialRules, ATapOnBoxIceAndBombTogetherCountsThemAsGone) {
    PlayEnv play;
    LevelDef def = pushLevel();
    // Box, ice and bomb stacked in one place.
    def.pieces[1].x = def.pieces[3].x = def.pieces[4].x = 600;
    // Indexes 1, 3 and 4 are pieces 2, 4 and 5. The long box, piece 3, keeps its own place and is
    // not under the tap.
    def.pieces[1].y = def.pieces[3].y = def.pieces[4].y = 700;
    PlayLayer* layer = play.start(18, &def);
    // Read before the tap, as the push is measured from here.
    const eng::Vec2 stone = layer->state().piece_sprite[0]->getPosition();
    play.tap({600, 700});
    play.run(1.05f);
    // The stone must end 768 units to the right, one full design width, although box and ice went
    // in the very tap that set off the bomb.
    EXPECT_NEAR(layer->state().piece_sprite[0]->getPositionX(), stone.x + 768.f, 0.5f);
}

// The box is the bounds of the chick's polygon, not of its picture: it ends
// at the toes, 22 design units below the centre, as the polygon does.
TEST(SpecialRules, TheBoxChickReplacesThePolygonBody) {
    for (eng::Size frame : {eng::Size{768, 1024}, eng::Size{1536, 2048}}) {
        PlayEnv play(frame);
        LevelDef def = fixtureOn(25);
        def.chick = {384, (groundTop(136) + 22.f + 3.f)};
        def.before_chick = perch::levels::box_chick_body;
        PlayLayer* layer = play.start(25, &def);
        ASSERT_NE(layer->state().chick_body, nullptr);
        EXPECT_EQ(layer->state().chick_body, layer->state().chick_sprite->getPhysicsBody());
        ASSERT_EQ(layer->state().chick_body->getShapes().size(), 1u);
        const float sy = layer->state().designScaleY;

        MyBodyParser* parser = MyBodyParser::getInstance();
        ASSERT_TRUE(parser->parseJsonFile("chickenscene.json"));
        std::vector<std::vector<eng::Vec2>> outline;
        ASSERT_TRUE(parser->polygonsFor(layer->state().chick_sprite, "angry", outline));
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const auto& poly : outline)
            for (eng::Vec2 p : poly) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
        EXPECT_NEAR(y0, -22.f * sy, 0.5f * sy) << "the outline ends at the toes";
        const eng::Size img = imageSize("nrml_chick.png");
        EXPECT_LT(y1 - y0, img.height * sy * 0.6f) << "far smaller than the picture";

        const eng::Vec2 at = layer->state().chick_sprite->getPosition();
        float bx0 = 1e9f, bx1 = -1e9f, by0 = 1e9f, by1 = -1e9f;
        for (eng::Vec2 p : layer->state().chick_body->getShapes()[0]->getWorldPoints()) {
            bx0 = std::min(bx0, p.x - at.x), bx1 = std::max(bx1, p.x - at.x);
            by0 = std::min(by0, p.y - at.y), by1 = std::max(by1, p.y - at.y);
        }
        EXPECT_NEAR(bx0, x0, 0.5f);
        EXPECT_NEAR(bx1, x1, 0.5f);
        EXPECT_NEAR(by0, y0, 0.5f);
        EXPECT_NEAR(by1, y1, 0.5f);
        EXPECT_EQ(layer->state().chick_body->getCollisionBitmask(), perch::rules::kChick.collision);
        EXPECT_EQ(layer->state().chick_body->getContactTestBitmask(),
                  perch::rules::kChick.contact_test);
        EXPECT_EQ(layer->state().chick_body->getName(), "chick");
        // No mass is set: the box weighs what its material gives it.
        EXPECT_NEAR(layer->state().chick_body->getMass(), 0.1f * (x1 - x0) * (y1 - y0), 1.f);
        // It lands on its toes and is noticed.
        play.runUntil([&] { return layer->state().contact_done == 1; }, 2.f);
        EXPECT_EQ(layer->state().contact_done, 1);
        play.run(1.f);
        EXPECT_NEAR(layer->state().chick_sprite->getPositionY(), groundTop(136, sy) + 22.f * sy, 1.5f * sy);
    }
}

TEST(SpecialRules, TheStoneComesBackOnceAtTheRightEdge) {
    for (eng::Size frame : {eng::Size{768, 1024}, eng::Size{1536, 2048}}) {
        PlayEnv play(frame);
        LevelDef def = withShelf(25);
        // Static, so only the test's own setPosition calls and the wrap rule move the stone.
        def.pieces.push_back(piece("fx_stone.png", 300, 800, perch::levels::box(), {.is_static = true}));
        // Counted from 1 with the shelf first, so 2 is the stone, found below at index 1.
        def.wrap_piece = 2;
        def.wrap_to = {768, 488};
        PlayLayer* layer = play.start(25, &def);
        eng::Sprite* stone = layer->state().piece_sprite[1];
        // Half the unscaled width, on both screens: the limit for leaving at the left does not
        // grow with the screen scale.
        const float half = stone->getContentSize().width / 2.f;
        const float s = layer->state().designScaleX;
        stone->setPosition(-half + 1.f, 500);  // not out yet
        play.frame();
        EXPECT_EQ(layer->state().stone_wrapped, 0);
        // The limit itself counts as out. For a stone 100 wide, -49 stays and -50 comes back.
        stone->setPosition(-half, 500);
        play.frame();
        EXPECT_EQ(layer->state().stone_wrapped, 1);
        EXPECT_EQ(stone->getPosition(), (eng::Vec2{768 * s, 488 * s}));
        // Further out than the first time, yet it must stay there: the rule works once per level.
        stone->setPosition(-half - 50, 500);
        play.frames(3);
        EXPECT_EQ(stone->getPosition(), (eng::Vec2{-half - 50, 500}));
    }
}

// Touch dispatch and the touch rules on small fixture levels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "levels/break_effects.h"
#include "play_test_support.h"

using namespace playtest;
using perch::levels::kChick;
using perch::levels::kRemovalPoint;

namespace {

// The chick on a fixed shelf at the left; two fixed pieces overlapping at
// (450, 500) — piece 1 of wood, piece 2 of ice — tested 2
// first; a fixed stone a tap never takes at (650, 350).
LevelDef overlapLevel(int n) {
    LevelDef def = fixtureOn(n);
    const eng::Size shelf = imageSize("fx_shelf.png");
    const eng::Size chick = imageSize("nrml_chick.png");
    def.chick = {150, 450 + shelf.height / 2 + chick.height / 2 + 2};
    def.pieces.push_back(piece("fx_wood.png", 450, 500, perch::levels::box(), {.is_static = true},
                               "wood"));
    def.pieces.push_back(piece("fx_ice.png", 450, 500, perch::levels::box(), {.is_static = true},
                               "ice"));
    def.pieces.push_back(piece("fx_stone.png", 650, 350, perch::levels::box(), {.is_static = true}));
    def.pieces.push_back(piece("fx_shelf.png", 150, 450, perch::levels::box(), {.is_static = true}));
    def.test_order = {2, 1};
    return def;
}

// A box overlapping a bomb; the bomb throws the box, lifts and turns the
// stone and makes the chick jump.
LevelDef bombLevel(int n) {
    LevelDef def = fixtureOn(n);
    const eng::Size shelf = imageSize("fx_shelf.png");
    const eng::Size chick = imageSize("nrml_chick.png");
    def.chick = {150, 450 + shelf.height / 2 + chick.height / 2 + 2};
    def.pieces.push_back(piece("fx_wood.png", 500, 500, perch::levels::box(), {.is_static = true},
                               "wood"));
    def.pieces.push_back(piece("fx_bomb.png", 500, 500, perch::levels::box(), {.is_static = true},
                               "bomb"));
    def.pieces.push_back(piece("fx_stone.png", 600, 300, perch::levels::box(), {.is_static = true}));
    def.pieces.push_back(piece("fx_shelf.png", 150, 450, perch::levels::box(), {.is_static = true}));
    def.test_order = {1, 2};
    def.bomb_actions = {
        perch::levels::move_to(1, -150, 0),
        perch::levels::turning(perch::levels::move_to(3, 150, 100), 180, 1.f),
        perch::levels::jump_to(kChick, 0, 200, 50),
    };
    return def;
}

int debrisCount(PlayEnv& play, int kind) {
    return static_cast<int>(play.spritesWithTexture("p" + std::to_string(kind) + ".png").size());
}

}  // namespace

TEST(TouchRules, OverlappingPiecesGoInTestOrderWithTwoBursts) {
    struct Case {
        int level;
        std::vector<std::string> logs;  // break logs in order
    };
    // The day levels log the ice first (piece 2 is tested first); the later
    // levels log nothing.
    for (const Case& c : {Case{3, {"ice", "wood"}}, Case{33, {}}}) {
        SCOPED_TRACE(c.level);
        PlayEnv play;
        const LevelDef def = overlapLevel(c.level);
        PlayLayer* layer = play.start(c.level, &def);
        eng::logsink::clear();
        play.tap({450, 500});

        EXPECT_EQ(layer->state().piece_sprite[0]->getPosition(), kRemovalPoint);
        EXPECT_EQ(layer->state().piece_sprite[1]->getPosition(), kRemovalPoint);
        EXPECT_EQ(layer->state().piece_sprite[2]->getPosition(), (eng::Vec2{650, 350}));
        // The later rule in test order is piece 1, kind 1.
        EXPECT_EQ(playtest::brokeAs(*layer), "wood");
        EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 2);
        EXPECT_EQ(debrisCount(play, 1), 5);
        EXPECT_EQ(debrisCount(play, 2), 5);
        std::vector<std::string> breaks;
        for (const auto& line : eng::logsink::lines())
            if (line == "ice" || line == "wood") breaks.push_back(line);
        EXPECT_EQ(breaks, c.logs);
        // Debris draws over the pieces, at twice the design scale.
        for (eng::Sprite* chip : play.spritesWithTexture("p1.png")) {
            EXPECT_EQ(chip->getLocalZOrder(), 4);
            EXPECT_FLOAT_EQ(chip->getScaleX(), 2.f);
        }
    }
}

TEST(TouchRules, MutedRemovalIsSilentButStillBreaks) {
    for (int level : {3, 33}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = overlapLevel(level);
        PlayLayer* layer = play.start(level, &def);
        MUSIC = 1;
        eng::logsink::clear();
        play.tap({450, 500});
        EXPECT_TRUE(play.env().audio().effects().empty());
        EXPECT_EQ(play.logCount("wood") + play.logCount("ice"), 0);
        EXPECT_EQ(layer->state().piece_sprite[0]->getPosition(), kRemovalPoint);
        EXPECT_EQ(layer->state().piece_sprite[1]->getPosition(), kRemovalPoint);
        EXPECT_EQ(debrisCount(play, 1) + debrisCount(play, 2), 10);
    }
}

TEST(TouchRules, SecondTapOnARemovedPiecesPlaceDoesNothing) {
    PlayEnv play;
    const LevelDef def = overlapLevel(4);
    PlayLayer* layer = play.start(4, &def);
    play.tap({450, 500});
    const size_t children = layer->getChildrenCount();
    const size_t effects = play.env().audio().effects().size();
    const std::string broke = playtest::brokeAs(*layer);
    play.tap({450, 500});
    EXPECT_EQ(layer->getChildrenCount(), children);
    EXPECT_EQ(play.env().audio().effects().size(), effects);
    EXPECT_EQ(playtest::brokeAs(*layer), broke);
    EXPECT_EQ(layer->state().piece_sprite[0]->getPosition(), kRemovalPoint);
}

// The fixed stone answers a tap with its knock and takes nothing; the sky
// says nothing at all.
TEST(TouchRules, TapsOnEmptySpaceOrAStoneTakeNothing) {
    PlayEnv play;
    const LevelDef def = overlapLevel(5);
    PlayLayer* layer = play.start(5, &def);
    const size_t children = layer->getChildrenCount();
    play.tap({700, 950});  // sky
    EXPECT_TRUE(play.env().audio().effects().empty());
    play.tap({650, 350});  // the stone
    EXPECT_EQ(play.env().audio().effects().size(), 1u);
    EXPECT_EQ(play.env().audio().effectCount("knock.mp3"), 1);
    EXPECT_EQ(layer->getChildrenCount(), children);
    EXPECT_EQ(layer->state().piece_sprite[2]->getPosition(), (eng::Vec2{650, 350}));
    EXPECT_FALSE(taken(layer->state().piece_sprite[0]));
    EXPECT_FALSE(taken(layer->state().piece_sprite[1]));
    EXPECT_EQ(playtest::brokeAs(*layer), "");
}

TEST(TouchRules, BombThrowsPiecesFromWhereTheyAreAndARemovedOneStaysAway) {
    for (int music : {0, 1}) {
        SCOPED_TRACE(music);
        PlayEnv play;
        const LevelDef def = bombLevel(7);
        PlayLayer* layer = play.start(7, &def);
        MUSIC = music;
        const eng::Vec2 chick0 = layer->state().chick_sprite->getPosition();
        play.tap({500, 500});
        // The box went first (tested first) with its debris; the bomb has none.
        EXPECT_EQ(debrisCount(play, 1), 5);
        EXPECT_EQ(layer->state().piece_sprite[1]->getPosition(), kRemovalPoint);
        EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), music == 0 ? 1 : 0);
        auto dust = play.childrenOfType<eng::ParticleSystem>();
        ASSERT_EQ(dust.size(), 2u);  // the sun and the dust
        EXPECT_EQ(dust[1]->getPosition(), (eng::Vec2{500, 500}));

        play.run(0.2f);
        // Thrown 150 to the left of the removal point: still far off screen.
        EXPECT_NEAR(layer->state().piece_sprite[0]->getPositionX(), kRemovalPoint.x - 150.f, 0.5f);
        EXPECT_NEAR(layer->state().piece_sprite[0]->getPositionY(), kRemovalPoint.y, 0.5f);
        EXPECT_TRUE(offScreen(layer->state().piece_sprite[0], layer->state().visible_size));
        // The stone moves by raw points and turns at the same time.
        EXPECT_NEAR(layer->state().piece_sprite[2]->getPositionX(), 750.f, 0.5f);
        EXPECT_NEAR(layer->state().piece_sprite[2]->getPositionY(), 400.f, 0.5f);
        EXPECT_GT(layer->state().piece_sprite[2]->getRotation(), 0.f);
        // The chick jumped straight up.
        EXPECT_NEAR(layer->state().chick_sprite->getPositionX(), chick0.x, 2.f);
        EXPECT_NEAR(layer->state().chick_sprite->getPositionY(), chick0.y + 200.f, 10.f);
        play.run(1.f);
        EXPECT_NEAR(layer->state().piece_sprite[2]->getRotation(), 180.f, 0.5f);
    }
}

TEST(TouchRules, APieceTappedWhileTheBombThrowsItStaysRemoved) {
    for (int level : {7, 35}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = bombLevel(level);
        PlayLayer* layer = play.start(level, &def);
        // Inside the bomb, just above the box: only the bomb goes off.
        play.tap({500, 528});
        ASSERT_EQ(layer->state().piece_sprite[1]->getPosition(), kRemovalPoint);
        ASSERT_EQ(layer->state().piece_sprite[0]->getPositionY(), 500.f);
        // Halfway through its 0.2 s throw the box is tapped where it is now.
        play.frames(5);
        const eng::Vec2 flying = layer->state().piece_sprite[0]->getPosition();
        ASSERT_LT(flying.x, 490.f);
        ASSERT_GT(flying.x, 360.f);
        play.tap(flying);
        EXPECT_EQ(debrisCount(play, 1), 5);
        // The rest of the throw does not bring it back.
        play.run(0.5f);
        EXPECT_TRUE(taken(layer->state().piece_sprite[0]));
        const size_t effects = play.env().audio().effects().size();
        play.tap({350, 500});
        EXPECT_EQ(play.env().audio().effects().size(), effects);
    }
}

TEST(TouchRules, DebrisHopsAndDropsToTheBottomEdge) {
    for (eng::Size frame : {eng::Size{768, 1024}, eng::Size{1536, 2048}}) {
        SCOPED_TRACE(frame.width);
        PlayEnv play(frame);
        const LevelDef def = overlapLevel(8);
        PlayLayer* layer = play.start(8, &def);
        const PlayLayer::State& st = layer->state();
        std::array<eng::Sprite*, 5> burst{};
        perch::levels::debris_burst(*layer, {450, 500}, "p3.png", st.designScaleX, st.designScaleY, burst);
        // Offsets are raw points, the sprites twice the design scale.
        const eng::Vec2 start[5] = {{450, 500}, {470, 520}, {490, 500}, {410, 500}, {450, 550}};
        const float rotation[5] = {0, 20, 0, -20, -60};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(burst[i]->getTextureName(), "p3.png");
            EXPECT_EQ(burst[i]->getPosition(), start[i]);
            EXPECT_FLOAT_EQ(burst[i]->getRotation(), rotation[i]);
            EXPECT_FLOAT_EQ(burst[i]->getScaleY(), 2.f * st.designScaleY);
        }
        play.run(2.1f);
        for (int i = 0; i < 5; ++i) {
            const float h = burst[i]->getContentSize().height;
            EXPECT_NEAR(burst[i]->getPositionY(), -h, 0.01f);
            const float d = burst[i]->getPositionX() - start[i].x;
            EXPECT_GE(d, -100.f);
            EXPECT_LE(d, 100.f);
            EXPECT_EQ(d, std::round(d));
            // Turned to 180 degrees (the short way round: -180 is the same).
            EXPECT_NEAR(std::fabs(burst[i]->getRotation()), 180.f, 0.01f);
        }
    }
}

TEST(TouchRules, DebrisOffsetsCoverTheWholeRange) {
    PlayEnv play;
    const LevelDef def = overlapLevel(8);
    PlayLayer* layer = play.start(8, &def);
    const float start_x[5] = {400, 420, 440, 360, 400};
    bool low = false, high = false;
    std::array<eng::Sprite*, 5> chips{};
    for (int burst = 0; burst < 300 && !(low && high); ++burst) {
        perch::levels::debris_burst(*layer, {400, 600}, "p1.png", 1.f, 1.f, chips);
        play.run(0.2f);  // the hop is over: x is the start plus the offset from now on
        for (int i = 0; i < 5; ++i) {
            const float d = chips[i]->getPositionX() - start_x[i];
            EXPECT_GE(d, -100.f);
            EXPECT_LE(d, 100.f);
            low = low || d == -100.f;
            high = high || d == 100.f;
        }
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

// A finger is wider than a thin plank: a touch in open sky takes the piece
// whose drawn shape is nearest, within a finger's reach (in design units, so
// the same on every screen), exactly as if it had been hit.
TEST(TouchReach, ATapBesideLevel1sPlankTakesItWithinAFingersReach) {
    struct Case {
        float beside;  // design units right of the plank's box
        bool takes;
    };
    for (eng::Size frame : {eng::Size{768, 1024}, eng::Size{1536, 2048}}) {
        // The pile lies where it came to rest, off whole points: the reach is
        // tried a hundredth inside its end.
        for (const Case c : {Case{10.f, true}, Case{perch::levels::kFingerReach - 0.01f, true},
                             Case{perch::levels::kFingerReach + 1.f, false}}) {
            SCOPED_TRACE(std::to_string(frame.width) + " " + std::to_string(c.beside));
            PlayEnv play(frame);
            PlayLayer* layer = play.start(1);
            ASSERT_EQ(layer->state().def->pieces[1].image, "wood1_2.png");  // the plank
            eng::Sprite* plank = layer->state().piece_sprite[1];
            const eng::Rect box = plank->getBoundingBox();
            const eng::Vec2 at{box.getMaxX() + c.beside * layer->state().designScaleX, box.getMidY()};
            for (eng::Sprite* s : layer->state().piece_sprite) ASSERT_FALSE(s->getBoundingBox().containsPoint(at));
            play.tap(at);
            EXPECT_EQ(taken(plank), c.takes);
            EXPECT_FALSE(taken(layer->state().piece_sprite[0]));
            EXPECT_FALSE(taken(layer->state().piece_sprite[2]));
            EXPECT_EQ(playtest::brokeAs(*layer), c.takes ? "wood" : "");
            EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), c.takes ? 1 : 0);
            EXPECT_EQ(debrisCount(play, 1), c.takes ? 5 : 0);
        }
    }
}

// Two fixed pieces with a gap of 50 between them (piece 1 from 360 to 440,
// piece 2 from 490 to 550), piece 2 tested first: a tap in the gap takes the
// nearer one only, and at equal distance the one tested first.
TEST(TouchReach, ATapInAGapTakesOnlyTheNearerPieceOrTheFirstInTestOrder) {
    struct Case {
        float x;
        int taken;  // piece number
    };
    for (const Case c : {Case{455, 1}, Case{465, 2}, Case{475, 2}}) {
        SCOPED_TRACE(c.x);
        PlayEnv play;
        LevelDef def = overlapLevel(6);
        def.pieces[0].x = 400;
        def.pieces[1].x = 520;
        PlayLayer* layer = play.start(6, &def);
        play.tap({c.x, 500});
        EXPECT_EQ(taken(layer->state().piece_sprite[0]), c.taken == 1);
        EXPECT_EQ(taken(layer->state().piece_sprite[1]), c.taken == 2);
        EXPECT_EQ(playtest::brokeAs(*layer), c.taken == 1 ? "wood" : "ice");
        EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), 1);
        EXPECT_EQ(debrisCount(play, 1) + debrisCount(play, 2), 5);
    }
}

// The top buttons keep their own boxes, and a finger's reach around them: a
// touch on the levels button 10 units below a piece is the button's, one 10
// units beside the piece but within reach of the button takes nothing, and
// one 15 units above the piece, beyond the button's reach, takes it.
TEST(TouchReach, ATapNearATopButtonReachesForNoPiece) {
    struct Case {
        eng::Vec2 at;
        bool button;
        bool takes;
    };
    // The levels button (at b) spans b.x - 42..b.x + 42 x b.y - 42..b.y + 42;
    // the piece b.x - 40..b.x + 40 x b.y + 45..b.y + 95.
    const eng::Vec2 b = perch::play::kLevelsButtonAt;
    for (const Case c :
         {Case{b + eng::Vec2{0, 35}, true, false}, Case{b + eng::Vec2{-50, 70}, false, false},
          Case{b + eng::Vec2{0, 110}, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y);
        PlayEnv play;
        LevelDef def = overlapLevel(9);
        def.pieces.push_back(piece("fx_wood.png", b.x, b.y + 70, perch::levels::box(),
                                   {.is_static = true}, "shaped"));
        def.test_order = {2, 1, 5};
        PlayLayer* layer = play.start(9, &def);
        ASSERT_EQ(layer->state().levels_btn->getBoundingBox().containsPoint(c.at), c.button);
        play.tap(c.at);
        EXPECT_EQ(play.env().audio().effectCount("Button.mp3"), c.button ? 1 : 0);
        EXPECT_EQ(taken(layer->state().piece_sprite[4]), c.takes);
        EXPECT_EQ(debrisCount(play, 3), c.takes ? 5 : 0);
        play.frame();
        EXPECT_EQ(play.env().runningScene()->isTransition(), c.button);
    }
}

TEST(TouchDispatch, TopButtonsAndAPieceShareOneTouch) {
    PlayEnv play;
    LevelDef def = overlapLevel(9);
    // A breakable piece right under the levels button.
    const eng::Vec2 button = perch::play::kLevelsButtonAt;
    def.pieces.push_back(piece("fx_ice.png", button.x, button.y, perch::levels::box(),
                               {.is_static = true}, "ice"));
    def.test_order = {2, 1, 5};
    PlayLayer* layer = play.start(9, &def);
    play.env().tap(button);
    play.frame();
    EXPECT_EQ(play.env().audio().effectCount("Button.mp3"), 1);
    EXPECT_EQ(layer->state().piece_sprite[4]->getPosition(), kRemovalPoint);
    EXPECT_EQ(lvl, 9);
    // The level select takes over with the next frame, through a fade.
    play.frame();
    eng::Scene* running = play.env().runningScene();
    ASSERT_TRUE(running->isTransition());
    EXPECT_NE(dynamic_cast<eng::TransitionFade*>(running), nullptr);
}

TEST(TouchDispatch, RefreshReplaysTheSameLevelWithATileFade) {
    for (int level : {9, 29}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = overlapLevel(level);
        PlayLayer* layer = play.start(level, &def);
        play.tap({450, 500});
        play.run(2.f);
        ASSERT_EQ(layer->state().piece_sprite[0]->getPosition(), kRemovalPoint);
        play.tap(perch::play::kRestartButtonAt);
        EXPECT_EQ(play.env().audio().effectCount("Button.mp3"), 1);
        play.frame();
        ASSERT_NE(dynamic_cast<eng::TransitionFadeDown*>(play.env().runningScene()), nullptr);
        play.run(1.1f);
        PlayLayer* again = play.currentLayer();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(lvl, level);
        EXPECT_EQ(again->state().level, level);
        // A new attempt: the full pile and a full bar.
        EXPECT_EQ(again->state().piece_sprite[0]->getPosition(), (eng::Vec2{450, 500}));
        EXPECT_EQ(again->state().time_left, 100);
    }
}

TEST(TouchDispatch, DraggingLogsThePointAndRemovesNothing) {
    PlayEnv play;
    const LevelDef def = overlapLevel(10);
    PlayLayer* layer = play.start(10, &def);
    play.env().touchBegan({300, 900});
    play.frame();
    eng::logsink::clear();
    play.env().touchMoved({450, 500});
    play.frame();
    play.env().touchMoved({451, 501});
    play.frame();
    play.env().touchEnded({451, 501});
    play.frame();
    EXPECT_TRUE(play.env().logged("450.000000 500.000000"));
    EXPECT_TRUE(play.env().logged("451.000000 501.000000"));
    EXPECT_EQ(layer->state().piece_sprite[0]->getPosition(), (eng::Vec2{450, 500}));
    EXPECT_EQ(layer->state().touch_point, (eng::Vec2{451, 501}));
}

// ---- the touch rule on the piles at rest -------------------------------------------

// Taps a new player gave the piles at rest, 4.997 s in (design units; the
// default screen is in design units too). Under the old rule each of the
// first ones took a piece whose box held the point, or one a finger's reach
// from it; a tap takes what the finger is on, and nothing else.
TEST(TouchRule, ATapOnThePileAtRestTakesWhatTheFingerIsOn) {
    using perch::levels::Landing;
    struct Case {
        const char* what;
        int level;
        eng::Vec2 at;
        Landing landing;
        std::vector<int> takes;
        int box = 0;  // a touchable piece whose box holds the point
    };
    const Case cases[] = {
        {"the middle of the chick, a finger's reach above the glass triangle", 35, {385, 751}, Landing::Chick, {}},
        {"a fixed stone beside the bomb box", 35, {350.9f, 345.9f}, Landing::FixedPiece, {}},
        {"a fixed stone beside the bomb", 26, {310, 251}, Landing::FixedPiece, {}},
        {"the soil under a beam", 11, {107, 165}, Landing::Ground, {}},
        {"4 units beside the restart button", 47, {226, 810}, Landing::NearButton, {}},
        {"4 units beside the restart button", 49, {156, 736}, Landing::NearButton, {}},
        {"the middle of crate 2, inside two T pieces' boxes", 30, {384.8f, 331.f}, Landing::Pieces, {2}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.what);
        PlayEnv play;
        PlayLayer* layer = play.start(c.level);
        play.frames(300);  // the first frame that starts at or after 4.997 s
        const auto& sprites = layer->state().piece_sprite;
        if (c.box) {
            EXPECT_TRUE(sprites[c.box - 1]->getBoundingBox().containsPoint(c.at)) << "piece " << c.box;
        }
        perch::levels::Touch touch;
        wouldTake(*layer, c.at, &touch);
        EXPECT_EQ(touch.landing, c.landing);
        std::vector<eng::Vec2> before;
        for (eng::Sprite* s : sprites) before.push_back(s->getPosition());
        play.tap(c.at);
        for (size_t i = 0; i < sprites.size(); ++i) {
            const bool meant = std::count(c.takes.begin(), c.takes.end(), static_cast<int>(i) + 1) > 0;
            EXPECT_EQ(taken(sprites[i]), meant) << "piece " << i + 1;
        }
        EXPECT_EQ(play.env().audio().effectCount("ice_break.mp3"), static_cast<int>(c.takes.size()));
        EXPECT_EQ(play.env().audio().effectCount("blast.mp3"), 0);
        EXPECT_EQ(play.env().audio().effectCount("knock.mp3"), c.landing == Landing::FixedPiece ? 1 : 0);
    }
}

// A T's box is wider than the T: its lower corners, beside the stem and
// under the bar, are open sky beyond a finger's reach, and a tap there takes
// nothing.
TEST(TouchRule, TheEmptyCornersOfATPiecesBoxTakeNothing) {
    struct Case {
        int level;
        int piece;
    };
    for (const Case c : {Case{16, 5}, Case{22, 4}, Case{42, 7}}) {
        for (int side : {-1, 1}) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << " side " << side);
            PlayEnv play;
            PlayLayer* layer = play.start(c.level);
            eng::Sprite* t = layer->state().piece_sprite[c.piece - 1];
            ASSERT_NE(t->getTextureName().find("shape"), std::string::npos);
            play.frames(300);
            const eng::Rect box = t->getBoundingBox();
            const eng::Vec2 corner{side < 0 ? box.getMinX() + 2.f : box.getMaxX() - 2.f, box.getMinY() + 2.f};
            EXPECT_TRUE(wouldTake(*layer, corner).empty());
            play.tap(corner);
            EXPECT_FALSE(taken(t));
            EXPECT_TRUE(play.env().audio().effects().empty());
        }
    }
}

// A fixed piece answers a tap: its knock, once, when the sound is on, and
// its picture shakes for a moment in its place while its body stays still.
// The pile goes on exactly as if nobody had tapped.
TEST(TouchRule, AFixedPieceKnocksOnceAndMovesNothing) {
    struct Case {
        int level;
        int piece;  // the fixed piece
        int music;
    };
    for (const Case c : {Case{41, 8, 0}, Case{21, 9, 0}, Case{21, 9, 1}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " music " << c.music);
        auto track = [&](bool tapped) {
            PlayEnv play;
            PlayLayer* layer = play.start(c.level);
            MUSIC = c.music;
            play.frames(120);
            eng::Sprite* fixed = layer->state().piece_sprite[c.piece - 1];
            if (tapped) {
                EXPECT_FALSE(perch::levels::touchable(layer->state().def->pieces[c.piece - 1]));
                const auto at = pointOnlyOn(*layer, {c.piece}, 20);
                EXPECT_TRUE(at.has_value());
                if (at) play.tap(*at);
                EXPECT_EQ(play.env().audio().effectCount("knock.mp3"), c.music == 0 ? 1 : 0);
                EXPECT_EQ(play.env().audio().effects().size(), c.music == 0 ? 1u : 0u);
                // The picture shaking is a stand-in: the piece's own is hidden meanwhile.
                EXPECT_EQ(fixed->getOpacity(), 0);
                EXPECT_EQ(fixed->getChildrenCount(), 1u);
            }
            std::vector<eng::Vec2> seen;
            for (int f = 0; f < 60; ++f) {
                play.frame();
                for (eng::Sprite* s : layer->state().piece_sprite) seen.push_back(s->getPosition());
                seen.push_back(layer->state().chick_sprite->getPosition());
            }
            EXPECT_EQ(fixed->getOpacity(), 255);
            EXPECT_EQ(fixed->getChildrenCount(), 0u);
            EXPECT_EQ(play.env().audio().effectCount("knock.mp3"), tapped && c.music == 0 ? 1 : 0);
            EXPECT_EQ(layer->outcome(), perch::Outcome::Playing);
            return seen;
        };
        const std::vector<eng::Vec2> untouched = track(false);
        const std::vector<eng::Vec2> knocked = track(true);
        ASSERT_EQ(untouched.size(), knocked.size());
        for (size_t i = 0; i < untouched.size(); ++i) ASSERT_EQ(untouched[i], knocked[i]) << i;
    }
}

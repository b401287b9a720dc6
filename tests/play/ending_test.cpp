// How an attempt ends: the countdown, the fall watch, the completion check,
// the stars and the saved progress, and what still answers afterwards.

#include <algorithm>
#include <map>

#include "app/game_app.h"
#include "app/replay.h"
#include "play_test_support.h"
#include "scenes/select/level_screen.h"

using namespace playtest;
using perch::levels::kRemovalPoint;
using Panel = perch::play::ResultPanel;

namespace {

float chickHalf() { return imageSize("nrml_chick.png").height / 2.f; }

// The chick on a fixed shelf in mid-air: it never reaches the ground.
LevelDef shelfLevel(int n) {
    LevelDef def = fixtureOn(n);
    const eng::Size shelf = imageSize("fx_shelf.png");
    def.pieces.push_back(piece("fx_shelf.png", 384, 600, perch::levels::box(), {.is_static = true}));
    def.pieces.push_back(piece("fx_ice.png", 600, 400, perch::levels::box(), {.is_static = true},
                               "ice"));
    def.chick = {384, 600 + shelf.height / 2 + chickHalf() + 2};
    return def;
}

// The chick just above the ground: it lands within the first frames.
LevelDef groundLevel(int n) {
    LevelDef def = fixtureOn(n);
    def.chick = {384, groundTop(def.frame.ground_y) + chickHalf() + 2};
    return def;
}

// The chick on a thin fixed support just above the ground; tapping the
// support (at `supportTap`) drops it a few points onto the ground.
LevelDef supportLevel(int n) {
    LevelDef def = fixtureOn(n);
    const eng::Size s = imageSize("fx_shelf.png");
    const float top = groundTop(136);
    // A 6-point body, 3 points above the ground.
    def.pieces.push_back(piece("fx_shelf.png", 384, top + 6, perch::levels::box_less(0, s.height - 6),
                               {.is_static = true}, "wood"));
    def.chick = {384, top + 9 + chickHalf() + 1};
    return def;
}

eng::Vec2 supportTap() { return {384 + imageSize("fx_shelf.png").width / 2 - 2, groundTop(136) + 6}; }

// Steps until the countdown shows `value` (ticks every half second).
void runToTimeLeft(PlayEnv& play, int value) {
    play.runUntil([&] { return play.layer()->state().time_left == value; }, 45.f);
    ASSERT_EQ(play.layer()->state().time_left, value);
}

// The chick as drawn: the box of its picture's visible pixels, turned and
// placed as the chick is, in scene points.
eng::Rect drawnChick(const PlayLayer& layer) {
    eng::Sprite* chick = layer.state().chick_sprite;
    auto tex = eng::TextureCache::getInstance()->addImage(chick->getTextureName());
    if (!tex) return chick->getBoundingBox();
    const int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
    const auto& px = tex->rgba();
    const eng::Affine to_layer = chick->getNodeToParentTransform();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            if (px[(static_cast<size_t>(row) * w + x) * 4 + 3] <= 16) continue;
            // the pixel's centre, rows from the bottom in the node's space
            const eng::Vec2 p = to_layer.apply({x + 0.5f, h - row - 0.5f});
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

void expectAt(const eng::Node* node, eng::Vec2 design, const PlayLayer::State& st) {
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->getPositionX(), design.x * st.designScaleX, 0.01f);
    EXPECT_NEAR(node->getPositionY(), design.y * st.designScaleY, 0.01f);
}

// The panel's centre in design units (x is always the panel's Panel::kX).
float panelY(const PlayEnv& play) {
    const PlayLayer::State& st = play.layer()->state();
    eng::Sprite* panel = play.sprite("panel.png");
    EXPECT_NEAR(panel->getPositionX(), Panel::kX * st.designScaleX, 0.01f);
    return panel->getPositionY() / st.designScaleY;
}

// The panel of either ending: wholly on screen, and the chick as drawn wholly
// on screen beside it, not under it.
void expectPanelOnScreenAndChickInView(const PlayEnv& play) {
    const PlayLayer::State& st = play.layer()->state();
    const eng::Rect panel = play.sprite("panel.png")->getBoundingBox();
    const eng::Rect chick = drawnChick(*play.layer());
    const eng::Rect screen{0, 0, st.visible_size.width, st.visible_size.height};
    for (const eng::Rect& r : {panel, chick}) {
        EXPECT_GE(r.getMinX(), screen.getMinX() - 0.01f);
        EXPECT_LE(r.getMaxX(), screen.getMaxX() + 0.01f);
        EXPECT_GE(r.getMinY(), screen.getMinY() - 0.01f);
        EXPECT_LE(r.getMaxY(), screen.getMaxY() + 0.01f);
    }
    EXPECT_FALSE(overlap(panel, chick)) << "the panel (" << panel.getMinY() << " to " << panel.getMaxY()
                                        << ") covers the chick (" << chick.getMinY() << " to "
                                        << chick.getMaxY() << ")";
}

// The loss panel: its title, under it the line that says why (`reason`,
// "lost_time.png" or "lost_fall.png"), then replay and levels side by side.
void expectGameOverPanel(const PlayEnv& play, const std::string& reason) {
    const PlayLayer::State& st = play.layer()->state();
    const float y = panelY(play);
    expectAt(play.sprite("go_text.png"), {Panel::kX, y + Panel::kTitleDY}, st);
    eng::Sprite* why = play.sprite(reason);
    ASSERT_NE(why, nullptr);
    expectAt(why, {Panel::kX, y + Panel::kRowDY}, st);
    EXPECT_TRUE(why->isVisible());
    EXPECT_EQ(why->getLocalZOrder(), 5);
    expectAt(play.menu("replay.png"), {Panel::kX + Panel::kLeftButtonDX, y + Panel::kButtonsDY},
             st);
    expectAt(play.menu("level.png"), {Panel::kX + Panel::kRightButtonDX, y + Panel::kButtonsDY},
             st);
    EXPECT_TRUE(offScreen(play.menu("Next.png"), st.visible_size));
    for (eng::Sprite* holder : play.starHolders()) EXPECT_TRUE(offScreen(holder, st.visible_size));
    EXPECT_TRUE(play.spritesWithTexture("score0.png").empty());
    EXPECT_EQ(st.chick_sprite->getTextureName(), "sad_chick.png");
    EXPECT_EQ(st.levels_btn->getOpacity(), 100);
    EXPECT_EQ(st.refresh_btn->getOpacity(), 100);
    EXPECT_TRUE(play.layer()->isPaused());
    expectPanelOnScreenAndChickInView(play);
}

// After a fall the chick lies on the soil: its lowest point on the top of the
// ground's body, and it stays there while the world goes on.
void expectLyingOnTheSoil(PlayEnv& play) {
    const PlayLayer::State& st = play.layer()->state();
    float lowest = 1e9f;
    for (const auto& shape : st.chick_body->getShapes())
        for (eng::Vec2 p : shape->getWorldPoints()) lowest = std::min(lowest, p.y);
    EXPECT_NEAR(lowest, groundTop(st.def->frame.ground_y, st.designScaleY), 0.05f);
    EXPECT_FALSE(st.chick_body->isDynamic());
    EXPECT_EQ(st.chick_body->getCollisionBitmask(), 0u) << "the chick shown after its fall stops no piece";
    const eng::Vec2 shown = st.chick_sprite->getPosition();
    play.run(1.f);
    EXPECT_EQ(st.chick_sprite->getPosition(), shown);
}

// The digits of the score on the win panel, left to right.
std::string shownScore(const PlayEnv& play) {
    std::vector<std::pair<float, char>> digits;
    for (char d = '0'; d <= '9'; ++d)
        for (eng::Sprite* s : play.spritesWithTexture(std::string("score") + d + ".png"))
            digits.push_back({s->getPositionX(), d});
    std::sort(digits.begin(), digits.end());
    std::string out;
    for (const auto& [x, d] : digits) out += d;
    return out;
}

// The win panel: its title; one row of the stars and the score beside them,
// centred; next and levels. The chick, jumping for joy, stays in view.
void expectWinPanel(PlayEnv& play) {
    const PlayLayer::State& st = play.layer()->state();
    const float y = panelY(play);
    expectAt(play.sprite("lo_text.png"), {Panel::kX, y + Panel::kTitleDY}, st);
    expectAt(play.menu("Next.png"), {Panel::kX + Panel::kLeftButtonDX, y + Panel::kButtonsDY}, st);
    expectAt(play.menu("level.png"), {Panel::kX + Panel::kRightButtonDX, y + Panel::kButtonsDY},
             st);
    EXPECT_TRUE(offScreen(play.menu("replay.png"), st.visible_size));
    EXPECT_TRUE(offScreen(play.sprite("lost_time.png"), st.visible_size));  // no "why" after a win
    const std::vector<eng::Sprite*> holders = play.starHolders();
    ASSERT_EQ(holders.size(), 3u);
    EXPECT_EQ(shownScore(play), std::to_string(st.time_left));
    std::vector<eng::Sprite*> digits;
    for (char d = '0'; d <= '9'; ++d)
        for (eng::Sprite* s : play.spritesWithTexture(std::string("score") + d + ".png")) digits.push_back(s);
    ASSERT_FALSE(digits.empty());
    float row_x0 = 1e9f, row_x1 = -1e9f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(holders[i]->getPositionY(), (y + Panel::kRowDY) * st.designScaleY, 0.01f);
        if (i > 0) {
            EXPECT_NEAR(holders[i]->getPositionX() - holders[i - 1]->getPositionX(),
                        Panel::kStarSpacing * st.designScaleX, 0.01f);
        }
        row_x0 = std::min(row_x0, holders[i]->getBoundingBox().getMinX());
    }
    const eng::Rect panel = play.sprite("panel.png")->getBoundingBox();
    for (eng::Sprite* d : digits) {
        EXPECT_NEAR(d->getPositionY(), (y + Panel::kRowDY) * st.designScaleY, 0.01f);
        EXPECT_GT(d->getBoundingBox().getMinX(), holders[2]->getBoundingBox().getMaxX()) << "beside the stars";
        EXPECT_LT(d->getBoundingBox().getMaxX(), panel.getMaxX());
        EXPECT_EQ(d->getLocalZOrder(), 5);
        row_x1 = std::max(row_x1, d->getBoundingBox().getMaxX());
    }
    EXPECT_NEAR((row_x0 + row_x1) / 2.f, Panel::kX * st.designScaleX, 0.5f) << "the row is centred";
    // Through the chick's jumps.
    for (int i = 0; i < 90; ++i) {
        expectPanelOnScreenAndChickInView(play);
        play.frame();
    }
}

// Wins level n from the ground fixture (checked 5 s after landing).
PlayLayer* winQuickly(PlayEnv& play, int n, const LevelDef& def) {
    PlayLayer* layer = play.start(n, &def);
    play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
    return layer;
}

}  // namespace

TEST(Countdown, DoingNothingLosesAtFortyAndAHalfSeconds) {
    for (int level : {5, 35}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = shelfLevel(level);
        PlayLayer* layer = play.start(level, &def);
        play.run(40.f);
        eng::ProgressTimer* bar = play.childrenOfType<eng::ProgressTimer>().at(0);
        EXPECT_EQ(layer->state().time_left, 20);
        EXPECT_FLOAT_EQ(bar->getPercentage(), 20.f);
        EXPECT_EQ(layer->outcome(), perch::Outcome::Playing);
        play.frames(29);
        EXPECT_EQ(layer->outcome(), perch::Outcome::Playing);
        play.frame();  // 40.5 s
        EXPECT_EQ(layer->outcome(), perch::Outcome::LostTime);
        EXPECT_FLOAT_EQ(bar->getPercentage(), 0.f) << "no time is left";
        EXPECT_EQ(play.env().audio().effectCount("gameover.mp3"), 1);
        expectGameOverPanel(play, "lost_time.png");
        auto particles = play.childrenOfType<eng::ParticleSystem>();
        ASSERT_FALSE(particles.empty());
        EXPECT_EQ(particles.back()->getLocalZOrder(), 3);  // the feathers
        EXPECT_EQ(particles.back()->getPosition(), layer->state().chick_sprite->getPosition());

        // Nothing more happens, nothing is saved.
        play.run(10.f);
        EXPECT_EQ(layer->state().time_left, 20);
        EXPECT_FLOAT_EQ(bar->getPercentage(), 0.f);
        EXPECT_EQ(play.env().audio().effectCount("gameover.mp3"), 1);
        EXPECT_EQ(play.env().store().flushCount(), 0);
        EXPECT_TRUE(play.env().store().values().empty());
    }
}

TEST(FallWatch, HeightsAreRawPointsAndLevelTwentyIsLower) {
    struct Case {
        int level;
        eng::Size frame;
        float y;
        bool lost;
    };
    const Case cases[] = {
        {20, {768, 1024}, 150, false}, {20, {768, 1024}, 100, true}, {5, {768, 1024}, 150, true},
        {5, {768, 1024}, 201, false},  {5, {1536, 2048}, 201, false}, {5, {1536, 2048}, 200, true},
        {25, {768, 1024}, 200, true},  {25, {768, 1024}, 230, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.frame.width << " " << c.y);
        PlayEnv play(c.frame);
        const LevelDef def = shelfLevel(c.level);
        PlayLayer* layer = play.start(c.level, &def);
        // Held still at that height.
        layer->state().chick_body->setDynamic(false);
        layer->state().chick_sprite->setPosition(300.f * layer->state().designScaleX, c.y);
        play.frames(2);
        EXPECT_EQ(layer->outcome(),
                  c.lost ? perch::Outcome::LostFall : perch::Outcome::Playing);
        if (c.lost) {
            expectGameOverPanel(play, "lost_fall.png");
            expectLyingOnTheSoil(play);
            EXPECT_EQ(play.env().audio().effectCount("gameover.mp3"), 1);
            // The bar shows the time that was left.
            EXPECT_FLOAT_EQ(play.childrenOfType<eng::ProgressTimer>().at(0)->getPercentage(),
                            static_cast<float>(layer->state().time_left));
        }
    }
}

// A chick whose centre leaves the screen at a side has fallen at that
// moment, however high it is: it can no more come down on the pile than one
// below the fall height. (One carried out at the side once scored a win.)
TEST(FallWatch, AChickWhoseCentreLeavesTheScreenAtASideHasFallen) {
    struct Case {
        eng::Size frame;
        float x;  // design units
        bool lost;
    };
    const Case cases[] = {{{768, 1024}, -0.5f, true}, {{768, 1024}, 0.5f, false}, {{768, 1024}, 767.5f, false},
                          {{768, 1024}, 768.5f, true}, {{1536, 2048}, 768.5f, true}, {{1536, 2048}, 767.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << " " << c.x);
        PlayEnv play(c.frame);
        const LevelDef def = shelfLevel(5);
        PlayLayer* layer = play.start(5, &def);
        // Held still above the win height.
        layer->state().chick_body->setDynamic(false);
        layer->state().chick_sprite->setPosition(c.x * layer->state().designScaleX, 600.f);
        play.frames(2);
        EXPECT_EQ(layer->outcome(), c.lost ? perch::Outcome::LostFall : perch::Outcome::Playing);
        if (c.lost) expectGameOverPanel(play, "lost_fall.png");
    }
}

// Level 5's chick, its right plus taken, rides the pile down to the right
// and leaves the screen at about 326, above the win height: the fall, not a
// win.
TEST(FallWatch, Level5sChickCarriedOffTheSideHasFallen) {
    PlayEnv play;
    std::vector<perch::ScriptTap> taps;
    std::string error;
    ASSERT_TRUE(perch::parseTapScript("0.5 514.55 307\n", "level5.txt", taps, error)) << error;
    const perch::ReplayResult result = perch::playTapScript(5, taps, 45.f);
    EXPECT_EQ(perch::describe(result), "lost fall");
}

// A chick that rolled off the end of the ground is held where it left, its
// box just inside the visible frame, lying on the soil's surface, and stays
// there while the world goes on, in the way of no piece; the panel says it
// fell. One that fell on screen lies on the soil where it went down.
TEST(FallWatch, AFallenChickLiesOnTheSoilInView) {
    struct Case {
        eng::Size frame;
        float x;  // design units, where the chick is when it falls
        int edge;  // -1 held at the left edge, 1 at the right, 0 where it is
    };
    const Case cases[] = {{{768, 1024}, -60, -1}, {{768, 1024}, 820, 1}, {{1536, 2048}, 800, 1},
                          {{768, 1024}, 300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << " " << c.x);
        PlayEnv play(c.frame);
        const LevelDef def = shelfLevel(5);
        PlayLayer* layer = play.start(5, &def);
        const float sx = layer->state().designScaleX;
        // Falling past the ground's end, just below the fall height.
        layer->state().chick_sprite->setPosition(c.x * sx, 190.f);
        layer->state().chick_body->setVelocity({0.f, -300.f});
        play.frame();
        ASSERT_EQ(layer->outcome(), perch::Outcome::LostFall);
        expectGameOverPanel(play, "lost_fall.png");
        const eng::Rect box = layer->state().chick_sprite->getBoundingBox();
        const eng::Vec2 held = layer->state().chick_sprite->getPosition();
        if (c.edge == 0) {
            EXPECT_FLOAT_EQ(held.x, c.x * sx);
        } else {
            EXPECT_NEAR(c.edge < 0 ? box.getMinX() : box.getMaxX(), c.edge < 0 ? 0.f : c.frame.width, 0.01f);
        }
        // The feathers fly where the chick is shown.
        EXPECT_EQ(play.childrenOfType<eng::ParticleSystem>().back()->getPosition(), held);
        expectLyingOnTheSoil(play);
    }
}

// Wherever the chick stands when the time is up, the panel leaves it in
// view: at its usual place when the chick is clear of it, else under the
// chick or over it, whichever is nearer and leaves the bar in sight.
TEST(TimeUp, ThePanelKeepsClearOfTheChick) {
    struct Case {
        eng::Size frame;
        float chick_y;  // design units, the chick's centre
        int side;       // 0 the usual place, -1 under the chick, 1 over it
    };
    const Case cases[] = {{{768, 1024}, 900, 0},  {{768, 1024}, 640, -1}, {{768, 1024}, 450, -1},
                          {{768, 1024}, 300, 1},  {{1536, 2048}, 640, -1}, {{1536, 2048}, 300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << " " << c.chick_y);
        PlayEnv play(c.frame);
        const LevelDef def = shelfLevel(5);
        PlayLayer* layer = play.start(5, &def);
        const PlayLayer::State& st = layer->state();
        st.chick_body->setDynamic(false);
        st.chick_sprite->setPosition(384 * st.designScaleX, c.chick_y * st.designScaleY);
        play.run(40.6f);
        ASSERT_EQ(layer->outcome(), perch::Outcome::LostTime);
        expectGameOverPanel(play, "lost_time.png");
        const eng::Rect panel = play.sprite("panel.png")->getBoundingBox();
        const eng::Rect chick = drawnChick(*layer);
        if (c.side == 0) {
            EXPECT_FLOAT_EQ(panelY(play), Panel::kY);
        } else if (c.side < 0) {
            EXPECT_LT(panel.getMaxY(), chick.getMinY());
        } else {
            EXPECT_GT(panel.getMinY(), chick.getMaxY());
        }
        EXPECT_LE(panel.getMaxY(), play.sprite("progress.png")->getBoundingBox().getMinY());
    }
}

// Every level left alone ends at "Time is up" with the bar empty and the
// chick in view beside the panel, and stays so while the world goes on.
TEST(TimeUp, EveryLevelLeftAloneShowsAnEmptyBarAndTheChick) {
    for (int level : playtest::levelNumbers()) {
        SCOPED_TRACE(level);
        PlayEnv play;
        PlayLayer* layer = play.start(level);
        ASSERT_NE(layer, nullptr);
        play.run(40.6f);
        ASSERT_EQ(layer->outcome(), perch::Outcome::LostTime);
        EXPECT_FLOAT_EQ(play.childrenOfType<eng::ProgressTimer>().at(0)->getPercentage(), 0.f);
        expectGameOverPanel(play, "lost_time.png");
        // The bar stays in sight above the panel.
        EXPECT_LE(play.sprite("panel.png")->getBoundingBox().getMaxY(),
                  play.sprite("progress.png")->getBoundingBox().getMinY());
        play.run(2.f);
        expectPanelOnScreenAndChickInView(play);
    }
}

TEST(Completion, LandingAtEightyFiveAndCheckingAtSeventyFiveGivesTwoStars) {
    for (int level : {5, 36}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = supportLevel(level);
        PlayLayer* layer = play.start(level, &def);
        runToTimeLeft(play, 85);
        EXPECT_EQ(layer->state().contact_done, 0);
        play.tap(supportTap());
        ASSERT_EQ(layer->state().piece_sprite[0]->getPosition(), kRemovalPoint);
        play.runUntil([&] { return layer->state().contact_done == 1; }, 0.45f);
        ASSERT_EQ(layer->state().contact_done, 1);
        EXPECT_EQ(layer->state().time_left, 85);
        EXPECT_EQ(play.logCount("done"), level <= 20 ? 1 : 0);

        play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 6.f);
        ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
        EXPECT_EQ(layer->state().time_left, 75);
        EXPECT_EQ(play.env().audio().effectCount("levelddone.mp3"), 1);
        const std::vector<eng::Sprite*> holders = play.starHolders();
        ASSERT_EQ(holders.size(), 3u);
        const char* textures[3] = {"star.png", "star.png", "back_star.png"};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(holders[i]->getTextureName(), textures[i]);
        EXPECT_EQ(shownScore(play), "75");
        EXPECT_TRUE(layer->isPaused());
        EXPECT_EQ(prt[level], 75);
        EXPECT_EQ(play.env().store().getIntegerForKey(perch::progress::scoreKey(level), -1), 75);
        EXPECT_GE(play.env().store().flushCount(), 1);
        expectWinPanel(play);

        // The countdown and the fall watch have stopped with the win.
        play.run(45.f);
        EXPECT_EQ(layer->state().time_left, 75);
        EXPECT_EQ(layer->outcome(), perch::Outcome::Won);
        EXPECT_EQ(play.env().audio().effectCount("gameover.mp3"), 0);
    }
}

// The support goes when the countdown shows ten more than the score under
// test: the chick lands before the next tick, and the check ten ticks later
// finds the score.
TEST(Completion, StarsFromTimeLeftAndTheStaggeredPulses) {
    struct Case {
        int time_left;
        int stars;
    };
    for (Case c : {Case{80, 3}, Case{79, 2}, Case{50, 2}, Case{49, 1}, Case{20, 1}}) {
        SCOPED_TRACE(c.time_left);
        PlayEnv play;
        const LevelDef def = supportLevel(9);
        PlayLayer* layer = play.start(9, &def);
        runToTimeLeft(play, c.time_left + 10);
        play.tap(supportTap());
        play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 6.f);
        ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
        ASSERT_EQ(layer->state().time_left, c.time_left);
        EXPECT_EQ(prt[9], c.time_left);
        const int stars = c.stars;
        const std::vector<eng::Sprite*> holder = play.starHolders();
        ASSERT_EQ(holder.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(holder[i]->getTextureName(), i < stars ? "star.png" : "back_star.png");
        EXPECT_EQ(shownScore(play), std::to_string(c.time_left));
        // Holder 1 pulses at once, 2 after 0.7 s, 3 after 1.4 s.
        play.run(0.3f);
        EXPECT_NEAR(holder[0]->getScaleX(), 1.3f, 0.02f);
        EXPECT_NEAR(holder[1]->getScaleX(), 1.f, 0.001f);
        play.run(0.7f);
        EXPECT_NEAR(holder[1]->getScaleX(), stars >= 2 ? 1.3f : 1.f, 0.02f);
        EXPECT_NEAR(holder[2]->getScaleX(), 1.f, 0.001f);
        play.run(0.7f);
        EXPECT_NEAR(holder[2]->getScaleX(), stars >= 3 ? 1.3f : 1.f, 0.02f);
    }
}

TEST(Completion, TheChickLooksHappyForTheFirstFifthOfEverySecond) {
    for (int level : {9, 39}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = groundLevel(level);
        PlayLayer* layer = play.start(level, &def);
        play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
        ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
        EXPECT_FLOAT_EQ(layer->state().chick_body->getRotationOffset(), 0.f);
        struct Moment {
            float at;  // seconds after the win
            const char* texture;
        };
        const Moment moments[] = {{0.05f, "hpy1_chick.png"}, {0.15f, "hpy1_chick.png"},
                                  {0.3f, "nrml_chick.png"},  {0.9f, "nrml_chick.png"},
                                  {1.05f, "hpy1_chick.png"}, {1.3f, "nrml_chick.png"},
                                  {2.1f, "hpy1_chick.png"},  {2.5f, "nrml_chick.png"}};
        float now = 0.f;
        for (const Moment& m : moments) {
            SCOPED_TRACE(m.at);
            play.run(m.at - now);
            now = m.at;
            EXPECT_EQ(layer->state().chick_sprite->getTextureName(), m.texture);
        }
    }
}

TEST(Completion, BestScoreOnlyRises) {
    struct Case {
        int before;
        int after;
    };
    // Every attempt here takes the support when the countdown shows 95 and
    // lands before the next tick: the check ten ticks later finds 85.
    for (Case c : {Case{0, 85}, Case{85, 85}, Case{95, 95}, Case{60, 85}}) {
        SCOPED_TRACE(c.before);
        PlayEnv play;
        prt[11] = c.before;
        if (c.before) play.env().store().setIntegerForKey("prt_11", c.before);
        const LevelDef def = supportLevel(11);
        PlayLayer* layer = play.start(11, &def);
        runToTimeLeft(play, 95);
        play.tap(supportTap());
        play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 6.f);
        ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
        ASSERT_EQ(layer->state().time_left, 85);
        EXPECT_EQ(prt[11], c.after);
        EXPECT_EQ(play.env().store().getIntegerForKey("prt_11", -1), c.after);
        EXPECT_EQ(play.env().store().flushCount(), 1);
    }
}

TEST(Completion, AWorseReplayKeepsTheBetterScore) {
    PlayEnv play;
    const LevelDef def = supportLevel(16);
    // First attempt: the support goes at once, a quick landing and a high score.
    PlayLayer* layer = play.start(16, &def);
    play.tap(supportTap());
    play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
    ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
    const int best = layer->state().time_left;
    EXPECT_EQ(prt[16], best);
    // The next attempt waits ten seconds before tapping.
    layer = play.start(16, &def);
    play.run(10.f);
    play.tap(supportTap());
    play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
    ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
    EXPECT_LT(layer->state().time_left, best);
    EXPECT_EQ(prt[16], best);
    EXPECT_EQ(play.env().store().getIntegerForKey("prt_16", -1), best);
}

TEST(Completion, UnlockOnlyWhenTheFrontierIsWon) {
    struct Case {
        int level;
        int frontier;
        int after;
    };
    for (Case c : {Case{3, 7, 7}, Case{12, 12, 13}, Case{27, 27, 28}, Case{50, 50, 51}}) {
        SCOPED_TRACE(c.level);
        PlayEnv play;
        CURRENT_LEVEL = DEFAULT_LEVEL = c.frontier;
        const LevelDef def = groundLevel(c.level);
        PlayLayer* layer = winQuickly(play, c.level, def);
        ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
        EXPECT_EQ(DEFAULT_LEVEL, c.after);
        EXPECT_EQ(CURRENT_LEVEL, c.after);
        const auto& values = play.env().store().values();
        if (c.after == c.frontier) {
            EXPECT_EQ(values.count("DEFAULT"), 0u);
            EXPECT_EQ(values.count("CURRENT"), 0u);
            EXPECT_EQ(play.env().store().flushCount(), 1);  // the score's flush only
        } else {
            EXPECT_EQ(play.env().store().getIntegerForKey("DEFAULT", -1), c.after);
            EXPECT_EQ(play.env().store().getIntegerForKey("CURRENT", -1), c.after);
            EXPECT_EQ(play.env().store().flushCount(), 1);  // score and unlock together
        }
    }
}

TEST(Completion, ABestScoreBelowTheFrontierIsOnDiskRightAfterTheWin) {
    eng::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.file("progress.json");
    PlayEnv play;
    eng::KeyValueStore::setInstance(std::make_unique<eng::FileStore>(file));
    CURRENT_LEVEL = DEFAULT_LEVEL = 40;  // level 31 is below the frontier: no unlock flush
    const LevelDef def = groundLevel(31);
    PlayLayer* layer = winQuickly(play, 31, def);
    ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
    // Read back by another store, as the next launch would after a kill.
    eng::FileStore disk(file);
    EXPECT_EQ(disk.getIntegerForKey("prt_31", -1), layer->state().time_left);
    EXPECT_EQ(disk.getIntegerForKey("DEFAULT", -1), -1);
}

// Every flush of a win holds the score and both unlock keys together, so a
// kill at any moment cannot leave "CURRENT" behind "DEFAULT" or an unlock
// without its score.
TEST(Completion, EveryFlushOfAFrontierWinHoldsTheScoreAndBothUnlockKeys) {
    class SnapshotStore : public eng::MemoryStore {
    public:
        void flush() override {
            MemoryStore::flush();
            flushed.push_back(values());
        }
        std::vector<std::map<std::string, eng::StoreValue>> flushed;
    };
    for (int level : {12, 27}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        auto owned = std::make_unique<SnapshotStore>();
        SnapshotStore* store = owned.get();
        eng::KeyValueStore::setInstance(std::move(owned));
        CURRENT_LEVEL = DEFAULT_LEVEL = level;
        const LevelDef def = groundLevel(level);
        PlayLayer* layer = winQuickly(play, level, def);
        ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
        ASSERT_FALSE(store->flushed.empty());
        for (const auto& disk : store->flushed) {
            EXPECT_EQ(store->getIntegerForKey("CURRENT", -1), level + 1);
            ASSERT_EQ(disk.count("CURRENT"), 1u);
            ASSERT_EQ(disk.count("DEFAULT"), 1u);
            EXPECT_EQ(disk.at("CURRENT"), eng::StoreValue{level + 1});
            EXPECT_EQ(disk.at("DEFAULT"), eng::StoreValue{level + 1});
            EXPECT_EQ(disk.count(perch::progress::scoreKey(level)), 1u);
        }
    }
}

// Copy A of the game starts and stays open; copy B wins level 1 with more and
// level 2; then A wins level 1 with less. What B saved stays, on disk and in
// A's globals (so A's level select shows it too).
TEST(Completion, ACopyLeftRunningNeverLowersWhatAnotherCopySaved) {
    eng::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.file("progress.json");
    PlayEnv play;
    eng::KeyValueStore::setInstance(std::make_unique<eng::FileStore>(file));
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());  // copy A: the first launch
    ASSERT_EQ(DEFAULT_LEVEL, 1);
    {
        eng::FileStore b(file);
        b.setIntegerForKey("prt_1", 100);
        b.setIntegerForKey("prt_2", 70);
        b.setIntegerForKey("DEFAULT", 3);
        b.setIntegerForKey("CURRENT", 3);
        b.flush();
    }
    const LevelDef def = groundLevel(1);
    PlayLayer* layer = winQuickly(play, 1, def);
    ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
    ASSERT_LT(layer->state().time_left, 100);
    eng::FileStore disk(file);
    EXPECT_EQ(disk.getIntegerForKey("prt_1", -1), 100);
    EXPECT_EQ(disk.getIntegerForKey("prt_2", -1), 70);
    EXPECT_EQ(disk.getIntegerForKey("DEFAULT", -1), 3);
    EXPECT_EQ(disk.getIntegerForKey("CURRENT", -1), 3);
    EXPECT_EQ(prt_1, 100);
    EXPECT_EQ(prt_2, 70);
    EXPECT_EQ(DEFAULT_LEVEL, 3);
    EXPECT_EQ(CURRENT_LEVEL, 3);
}

TEST(Completion, TooLowAtTheCheckChangesNothingAndNeverChecksAgain) {
    for (int level : {5, 45}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = groundLevel(level);
        PlayLayer* layer = play.start(level, &def);
        play.runUntil([&] { return layer->state().contact_done == 1; }, 2.f);
        ASSERT_EQ(layer->state().contact_done, 1);
        // Held at 215: not high enough to win, not low enough to have fallen.
        layer->state().chick_body->setDynamic(false);
        layer->state().chick_sprite->setPosition(384, 215);
        play.run(5.2f);
        EXPECT_EQ(layer->outcome(), perch::Outcome::Playing);
        EXPECT_FALSE(layer->isPaused());
        EXPECT_TRUE(offScreen(play.sprite("panel.png"), layer->state().visible_size));
        EXPECT_EQ(prt[level], 0);
        EXPECT_TRUE(play.env().store().values().empty());
        EXPECT_FALSE(layer->isScheduled("level_complete"));

        // Up high again and landing once more: no second check comes.
        layer->state().chick_body->setDynamic(true);
        layer->state().chick_sprite->setPosition(384, groundTop(136) + chickHalf() + 30);
        play.run(8.f);
        EXPECT_FALSE(layer->isScheduled("level_complete"));
        EXPECT_EQ(layer->outcome(), perch::Outcome::Playing);
        EXPECT_EQ(play.env().audio().effectCount("levelddone.mp3"), 0);
        // Only the countdown can end it now.
        play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 40.f);
        EXPECT_EQ(layer->outcome(), perch::Outcome::LostTime);
    }
}

TEST(Completion, WinHeightIsRawPointsAndLowerOnLevelTwenty) {
    struct Case {
        int level;
        eng::Size frame;
        float y;  // the chick's height at the check, in scene points
        bool won;
    };
    const Case cases[] = {
        {20, {768, 1024}, 150, true},   {20, {768, 1024}, 130, true},
        {20, {768, 1024}, 129, false},  {5, {768, 1024}, 230, true},
        {5, {768, 1024}, 229, false},   {5, {1536, 2048}, 230, true},
        {5, {1536, 2048}, 229, false},  {45, {768, 1024}, 230, true},
        {45, {768, 1024}, 229, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.frame.width << " " << c.y);
        PlayEnv play(c.frame);
        const LevelDef def = groundLevel(c.level);
        PlayLayer* layer = play.start(c.level, &def);
        play.runUntil([&] { return layer->state().contact_done == 1; }, 2.f);
        ASSERT_EQ(layer->state().contact_done, 1);
        // Held at the height under test until the check has run.
        layer->state().chick_body->setDynamic(false);
        layer->state().chick_sprite->setPosition(384.f * layer->state().designScaleX, c.y);
        play.run(5.2f);
        EXPECT_EQ(layer->outcome(), c.won ? perch::Outcome::Won : perch::Outcome::Playing);
        EXPECT_EQ(play.env().audio().effectCount("levelddone.mp3"), c.won ? 1 : 0);
        EXPECT_EQ(prt[c.level] > 0, c.won);
    }
}

TEST(Completion, AFallDuringTheWaitLosesAndTheCheckNeverRuns) {
    PlayEnv play;
    const LevelDef def = groundLevel(6);
    PlayLayer* layer = play.start(6, &def);
    play.runUntil([&] { return layer->state().contact_done == 1; }, 2.f);
    ASSERT_EQ(layer->state().contact_done, 1);
    play.run(1.f);
    layer->state().chick_body->setDynamic(false);
    layer->state().chick_sprite->setPosition(384, 150);
    play.frame();
    EXPECT_EQ(layer->outcome(), perch::Outcome::LostFall);
    layer->state().chick_sprite->setPosition(384, 400);  // high enough, were the check to run
    play.run(6.f);
    EXPECT_EQ(layer->outcome(), perch::Outcome::LostFall);
    EXPECT_EQ(play.env().audio().effectCount("levelddone.mp3"), 0);
    EXPECT_EQ(prt[6], 0);
}

TEST(AfterTheEnd, LayerTapsAreIgnoredWhileThePanelAnswers) {
    struct Case {
        int level;
        bool win;
        eng::Size frame;
    };
    const Case cases[] = {{7, false, {768, 1024}},  {7, true, {768, 1024}},
                          {37, false, {768, 1024}}, {37, true, {768, 1024}},
                          {7, false, {1536, 2048}}, {37, true, {1536, 2048}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << (c.win ? " won " : " lost ") << c.frame.width);
        PlayEnv play(c.frame);
        const float s = c.frame.width / 768.f;
        LevelDef def = c.win ? groundLevel(c.level) : shelfLevel(c.level);
        // A breakable piece away from the panel's buttons.
        def.pieces.push_back(piece("fx_ice.png", 650, 850, perch::levels::box(),
                                   {.is_static = true}, "ice"));
        PlayLayer* layer = play.start(c.level, &def);
        if (c.win) {
            play.runUntil([&] { return layer->outcome() != perch::Outcome::Playing; }, 8.f);
            ASSERT_EQ(layer->outcome(), perch::Outcome::Won);
        } else {
            play.run(40.6f);
            ASSERT_EQ(layer->outcome(), perch::Outcome::LostTime);
        }
        play.env().audio().clear();
        eng::Sprite* loose = layer->state().piece_sprite.back();
        play.tap({650 * s, 850 * s});
        play.tap(layer->state().levels_btn->getPosition());
        play.tap(layer->state().refresh_btn->getPosition());
        play.frame();
        EXPECT_EQ(loose->getPosition(), (eng::Vec2{650 * s, 850 * s}));
        EXPECT_TRUE(play.env().audio().effects().empty());
        EXPECT_FALSE(play.env().runningScene()->isTransition());
        EXPECT_EQ(play.currentLayer(), layer);

        // The panel's button leads on: replay after a loss, next after a win.
        // The tap lies towards the button's right end, inside it only at its
        // scaled size.
        const int before = lvl;
        eng::Menu* menu = play.menu(c.win ? "Next.png" : "replay.png");
        ASSERT_NE(menu, nullptr);
        eng::MenuItemImage* item = menu->items().at(0);
        const eng::Vec2 centre = menu->getPosition();
        play.tap({centre.x + 0.4f * item->getContentSize().width * s, centre.y});
        play.frame();
        ASSERT_TRUE(play.env().runningScene()->isTransition());
        EXPECT_EQ(lvl, c.win ? before + 1 : before);
        EXPECT_TRUE(play.env().audio().effects().empty());  // the panel makes no sound
        play.run(1.1f);
        ASSERT_NE(play.currentLayer(), nullptr);
    }
}

TEST(Navigation, NextOpensTheFollowingLevelOrTheLevelSelect) {
    struct Case {
        int level;
        int next;  // the level opened, or the level select after the last
    };
    // The last level of the level list; "next" on it goes to the level select.
    const int last = static_cast<int>(playtest::levelNumbers().size());
    const Case cases[] = {{5, 6}, {20, 21}, {21, 22}, {last - 1, last}, {last, last + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        PlayEnv play;
        const LevelDef def = shelfLevel(c.level);
        PlayLayer* layer = play.start(c.level, &def);
        layer->next_method();
        EXPECT_EQ(lvl, c.next);
        play.frame();
        ASSERT_NE(dynamic_cast<eng::TransitionFade*>(play.env().runningScene()), nullptr);
        play.run(1.1f);
        eng::Scene* scene = play.env().runningScene();
        ASSERT_FALSE(scene->getChildren().empty());
        eng::Node* top = scene->getChildren().front().get();
        if (c.next <= last) {
            auto* opened = dynamic_cast<PlayLayer*>(top);
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->state().level, c.next);
        } else {
            EXPECT_NE(dynamic_cast<Level_screen*>(top), nullptr);
        }
    }
}

TEST(Navigation, LevelsGoesToTheLevelSelectAndKeepsTheLevel) {
    PlayEnv play;
    const LevelDef def = shelfLevel(14);
    PlayLayer* layer = play.start(14, &def);
    layer->levels_method();
    play.frame();
    ASSERT_NE(dynamic_cast<eng::TransitionFade*>(play.env().runningScene()), nullptr);
    play.run(1.1f);
    EXPECT_EQ(lvl, 14);
    EXPECT_NE(dynamic_cast<Level_screen*>(play.env().runningScene()->getChildren().front().get()),
              nullptr);
}

// The gameplay frame: what init builds around a level, from the level's frame.
#include <cmath>

#include "play_test_support.h"
#include "scenes/select/level_screen.h"

using namespace playtest;
using Panel = perch::play::ResultPanel;

namespace {

// A chick on a fixed shelf in mid-air and one loose piece: the frame is
// seen with a level that has pieces but never ends on its own.
LevelDef shelfLevel(int n) {
    // A PlayEnv must already be alive here: its constructor writes the fx_ images and adds their
    // folder to the search path. Without it imageSize gives a zero size, and the heights used
    // below would drop out of the chick's place.
    LevelDef def = fixtureOn(n);
    const eng::Size shelf = imageSize("fx_shelf.png");
    const eng::Size chick = imageSize("nrml_chick.png");
    def.pieces.push_back(piece("fx_shelf.png", 384, 600, perch::levels::box(), {.is_static = true}));
    def.pieces.push_back(piece("fx_ice.png", 600, 400, perch::levels::box(), {}, "ice"));
    // The shelf is 30 high and centred on 600, so its top is at 615. The chick's lower edge starts
    // at 617, a gap of 2 that keeps the two from overlapping at the start.
    def.chick = {384, 600 + shelf.height / 2 + chick.height / 2 + 2};
    return def;
}

}  // namespace

// Levels 19 and 21 pin the exception to one level: the ground is at 136 on both and at 36 on the
// level between them. Levels 1 and 50 check the far ends. No fixture is passed, so these are the
// real level tables.
TEST(Frame, GroundSitsLowerOnlyOnLevelTwenty) {
    struct Case {
        int level;
        float y;
    };
    for (Case c : {Case{1, 136}, Case{19, 136}, Case{20, 36}, Case{21, 136}, Case{50, 136}}) {
        SCOPED_TRACE(c.level);
        PlayEnv play;
        ASSERT_NE(play.start(c.level), nullptr);
        eng::Sprite* ground = play.sprite("bgground.png");
        ASSERT_NE(ground, nullptr);
        EXPECT_FLOAT_EQ(ground->getPositionX(), perch::play::kGroundX);
        EXPECT_FLOAT_EQ(ground->getPositionY(), c.y);
        EXPECT_EQ(ground->getLocalZOrder(), 1);
    }
}

// The cases take both ends of every range of ten, so a boundary that slips by one level shows up,
// for example 10 with bg.png against 11 with bg1.png. Levels from 31 on expect neither the day nor
// the night objects.
TEST(Frame, BackgroundAndSkyFollowTheLevelRange) {
    struct Case {
        int level;
        const char* background;
        bool day;    // sun, its particles and three clouds
        bool night;  // moon and six stars
    };
    const Case cases[] = {
        {1, "bg.png", true, false},    {10, "bg.png", true, false},   {11, "bg1.png", true, false},
        {20, "bg1.png", true, false},  {21, "bg2.png", false, true},  {30, "bg2.png", false, true},
        {31, "bg3.png", false, false}, {40, "bg3.png", false, false}, {41, "bg4.png", false, false},
        {50, "bg4.png", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        PlayEnv play;
        ASSERT_NE(play.start(c.level), nullptr);
        eng::Sprite* backdrop = play.sprite(c.background);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->getPosition(), perch::play::kBackdropAt);
        EXPECT_EQ(play.spritesWithTexture("bgsun.png").size(), c.day ? 1u : 0u);
        const auto clouds = play.spritesWithTexture("bgcloud.png");
        EXPECT_EQ(clouds.size(), c.day ? 3u : 0u);
        // This counts all the particle systems among the layer's children, so another emitter
        // present at the start of a day level would fail here too.
        const auto glow = play.childrenOfType<eng::ParticleSystem>();
        EXPECT_EQ(glow.size(), c.day ? 1u : 0u);
        EXPECT_EQ(play.spritesWithTexture("moon.png").size(), c.night ? 1u : 0u);
        const auto stars = play.spritesWithTexture("main_star.png");
        EXPECT_EQ(stars.size(), c.night ? 6u : 0u);
        // The EXPECT checks above don't stop the test, so the sizes are tested again before
        // indexing. Index 2 pairs the third cloud sprite with the third row of kClouds, which
        // holds only while the sprites are added in table order.
        if (c.day && glow.size() == 1 && clouds.size() == 3) {
            EXPECT_EQ(glow[0]->getPosition(), perch::play::kSkyLightAt);
            const perch::play::Cloud& low = perch::play::kClouds[2];
            EXPECT_EQ(clouds[2]->getPosition(), (eng::Vec2{low.x, low.y}));
        }
        // As with the clouds, sprite 3 is compared with row 3 of the table, so the stars too must
        // be added in table order. The moon shares kSkyLightAt with the glow of the day levels.
        if (c.night && stars.size() == 6) {
            const perch::play::NightStar& star = perch::play::kNightStars[3];
            EXPECT_EQ(stars[3]->getPosition(), (eng::Vec2{star.x, star.y}));
            EXPECT_EQ(play.sprite("moon.png")->getPosition(), perch::play::kSkyLightAt);
        }
    }
}

TEST(Frame, PanelStarHoldersAndBarAfterInit) {
    for (int level : {4, 34}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = shelfLevel(level);
        PlayLayer* layer = play.start(level, &def);
        const eng::Size visible = layer->state().visible_size;
        // The panel waits off screen with its title, the line that says why a
        // level was lost and its three buttons.
        for (eng::Node* n : {static_cast<eng::Node*>(play.sprite("panel.png")),
                             static_cast<eng::Node*>(play.sprite("go_text.png")),
                             static_cast<eng::Node*>(play.sprite("lost_time.png")),
                             static_cast<eng::Node*>(play.menu("replay.png")),
                             static_cast<eng::Node*>(play.menu("level.png")),
                             static_cast<eng::Node*>(play.menu("Next.png"))}) {
            ASSERT_NE(n, nullptr);
            EXPECT_FLOAT_EQ(n->getPositionX(), Panel::kWaitX);
            // offScreen looks at the node's position alone, not at its box, so this holds as soon
            // as the centre lies beyond an edge of the visible size.
            EXPECT_TRUE(offScreen(n, visible));
            EXPECT_EQ(n->getLocalZOrder(), 5);
        }
        const std::vector<eng::Sprite*> holders = play.starHolders();
        ASSERT_EQ(holders.size(), 3u);
        // 10000 right of their places in a centred row on a panel at its usual place.
        for (int i = 0; i < 3; ++i) {
            // The middle holder (i = 1) gets no spacing, the outer two get one spacing to the left
            // or right. starHolders sorts by x, so index 0 is the leftmost whatever order they
            // were added in.
            EXPECT_FLOAT_EQ(
                holders[i]->getPositionX(),
                Panel::kStarsAway + Panel::kX + static_cast<float>(i - 1) * Panel::kStarSpacing);
            EXPECT_FLOAT_EQ(holders[i]->getPositionY(), Panel::kY + Panel::kRowDY);
            // starHolders also returns sprites showing star.png, so the picture has to be checked
            // as well: right after init no star is earned.
            EXPECT_EQ(holders[i]->getTextureName(), "back_star.png");
        }
        const auto bars = play.childrenOfType<eng::ProgressTimer>();
        ASSERT_EQ(bars.size(), 1u);
        eng::ProgressTimer* bar = bars[0];
        EXPECT_FLOAT_EQ(bar->getPercentage(), 100.f);
        EXPECT_EQ(bar->getType(), eng::ProgressTimer::Type::Bar);
        // With a change rate of (1, 0) only the width varies, and a midpoint at x 0 keeps the left
        // end in place, so the bar shortens towards the left.
        EXPECT_EQ(bar->getMidpoint(), (eng::Vec2{0, 0}));
        EXPECT_EQ(bar->getBarChangeRate(), (eng::Vec2{1, 0}));
        EXPECT_EQ(layer->state().time_left, 100);
        EXPECT_EQ(layer->state().contact_done, 0);

        // The countdown ticks every half second.
        play.frames(30);
        // 30 frames at 60 a second are half a second, so exactly one tick has passed: 100 becomes
        // 99. The bar shows the same number as a percentage, and the full countdown of 100 ticks
        // lasts 50 seconds.
        EXPECT_EQ(layer->state().time_left, 99);
        EXPECT_FLOAT_EQ(bar->getPercentage(), 99.f);
    }
}

TEST(Frame, ScaleFactorsScalePositionsButNotRawPoints) {
    struct Case {
        eng::Size frame;
        float s;
    };
    // The design size is 768 x 1024, so a frame of 1536 x 2048 gives 2 on both axes. Level 3 is a
    // day level, which the particle system and the clouds looked up below depend on.
    for (Case c : {Case{{768, 1024}, 1.f}, Case{{1536, 2048}, 2.f}}) {
        SCOPED_TRACE(c.s);
        PlayEnv play(c.frame);
        const LevelDef def = shelfLevel(3);
        const PlayLayer::State& st = play.start(3, &def)->state();
        EXPECT_FLOAT_EQ(st.designScaleX, c.s);
        EXPECT_FLOAT_EQ(st.designScaleY, c.s);
        EXPECT_EQ(st.levels_btn->getPosition(), perch::play::kLevelsButtonAt * c.s);
        EXPECT_EQ(st.refresh_btn->getPosition(), perch::play::kRestartButtonAt * c.s);
        EXPECT_FLOAT_EQ(st.levels_btn->getScaleX(), c.s);
        EXPECT_FLOAT_EQ(st.chick_sprite->getScaleY(), c.s);
        EXPECT_EQ(play.sprite("panel.png")->getPosition(),
                  (eng::Vec2{Panel::kWaitX, Panel::kY} * c.s));
        // The scale is carried by the button inside the menu, so the item is checked and not the
        // menu node.
        EXPECT_FLOAT_EQ(play.menu("replay.png")->items().at(0)->getScaleX(), c.s);
        eng::ProgressTimer* bar = play.childrenOfType<eng::ProgressTimer>().at(0);
        EXPECT_EQ(bar->getPosition(), perch::play::kBarAt * c.s);
        // the fill is scaled like its frame, so that it fills it on every screen
        EXPECT_FLOAT_EQ(bar->getScaleX(), c.s);
        EXPECT_FLOAT_EQ(play.childrenOfType<eng::ParticleSystem>().at(0)->getScaleX(), c.s);
        EXPECT_FLOAT_EQ(play.sprite("progress.png")->getScaleX(), c.s);

        eng::Scene* scene = play.env().runningScene();
        ASSERT_NE(scene->getPhysicsWorld(), nullptr);
        // Gravity is compared without the factor: it has the same value in points on both screens,
        // unlike the positions above.
        EXPECT_EQ(scene->getPhysicsWorld()->getGravity(), perch::rules::kGravity);

        // The ground box loses 20 raw points of width and sits 15 units low.
        eng::Sprite* ground = play.sprite("bgground.png");
        const eng::Size g = ground->getContentSize();
        eng::PhysicsBody* ground_body = ground->getPhysicsBody();
        ASSERT_NE(ground_body, nullptr);
        ASSERT_EQ(ground_body->getShapes().size(), 1u);
        // The 20 comes off after scaling: at scale 2 the box is 2 * width - 20 wide, not 2 * width
        // - 40. The height is scaled in full. The tolerance allows for float rounding in an area
        // this large.
        EXPECT_NEAR(ground_body->getShapes()[0]->getArea(), (c.s * g.width - 20.f) * (c.s * g.height), 0.5f);
        EXPECT_EQ(ground_body->getPositionOffset(), (eng::Vec2{0, -15 * c.s}));

        // Clouds drift 20 and 5 design units a second: they cross the sky in
        // the same time on every screen.
        const auto clouds = play.spritesWithTexture("bgcloud.png");
        ASSERT_EQ(clouds.size(), 3u);
        const float x0 = clouds[0]->getPositionX();
        const float x2 = clouds[2]->getPositionX();
        play.run(1.f);
        // Clouds move left, so the later x is subtracted from the earlier one. In one second cloud
        // 0 covers 20 points at scale 1 and 40 at scale 2.
        EXPECT_NEAR(x0 - clouds[0]->getPositionX(), 20.f * c.s, 0.01f);
        EXPECT_NEAR(x2 - clouds[2]->getPositionX(), 5.f * c.s, 0.01f);
    }
}

TEST(Frame, OnlyTheGroundAndTheChickAskForContacts) {
    for (int level : {2, 22}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = shelfLevel(level);
        const PlayLayer::State& st = play.start(level, &def)->state();
        eng::PhysicsBody* chick = st.chick_body;
        eng::PhysicsBody* ground = play.sprite("bgground.png")->getPhysicsBody();
        ASSERT_NE(chick, nullptr);
        ASSERT_NE(ground, nullptr);
        // Both pieces must have bodies in the world, or the count of two below would prove nothing
        // about pieces.
        ASSERT_EQ(st.piece_body.size(), 2u);
        std::vector<eng::PhysicsBody*> asking;
        for (eng::PhysicsBody* b : play.env().runningScene()->getPhysicsWorld()->getBodies())
            if (b->getContactTestBitmask() != 0) asking.push_back(b);
        // With exactly two bodies asking, and those being the ground and the chick, both pieces
        // must have a contact mask of 0. The order of the world's body list is left open, so
        // either order passes.
        ASSERT_EQ(asking.size(), 2u);
        EXPECT_TRUE((asking[0] == ground && asking[1] == chick) || (asking[1] == ground && asking[0] == chick));

        EXPECT_EQ(ground->getContactTestBitmask(), perch::rules::kGround.contact_test);
        EXPECT_EQ(ground->getCollisionBitmask(), perch::rules::kGround.collision);
        EXPECT_EQ(ground->getCategoryBitmask(), 0xFFFFFFFFu);
        EXPECT_FALSE(ground->isDynamic());
        EXPECT_FALSE(ground->isRotationEnabled());
        EXPECT_EQ(chick->getContactTestBitmask(), perch::rules::kChick.contact_test);
        EXPECT_EQ(chick->getCollisionBitmask(), perch::rules::kChick.collision);
        EXPECT_NEAR(chick->getMass(), 1000.f, 0.01f);
        EXPECT_EQ(st.chick_sprite->getLocalZOrder(), 1);
    }
}

// Levels 6 and 26 stand for the two sides of the change after level 20. Up to there the order
// added is button, piece, bar; later the piece comes after both.
TEST(Frame, PiecesDrawUnderTheBarOnTheDayLevelsAndOverItLater) {
    for (int level : {6, 26}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = shelfLevel(level);
        PlayLayer* layer = play.start(level, &def);
        // Children of equal z draw in the order added.
        auto indexOf = [&](const eng::Node* n) {
            const auto& kids = layer->getChildren();
            for (size_t i = 0; i < kids.size(); ++i)
                if (kids[i].get() == n) return static_cast<int>(i);
            // A node that isn't a child of the layer gives -1, which would compare as lower than
            // everything, so the piece's index is checked before the comparisons.
            return -1;
        };
        const int piece = indexOf(layer->state().piece_sprite[0]);
        const int bar = indexOf(play.sprite("progress.png"));
        const int button = indexOf(layer->state().refresh_btn);
        ASSERT_GE(piece, 0);
        if (level <= 20) {
            EXPECT_LT(piece, bar);
            EXPECT_GT(piece, button);
        } else {
            EXPECT_GT(piece, bar);
            EXPECT_GT(piece, button);
        }
    }
}

// Levels are numbered 1 to N, the level list's length: another number
// makes no level at all, and the level select comes instead.
TEST(Frame, ANumberThatIsNoLevelMakesNoLayer) {
    const int last = static_cast<int>(playtest::levelNumbers().size());
    // 0 and N + 1 are the nearest numbers outside the list at either end, so a range check that is
    // off by one at either end fails.
    for (int n : {0, last + 1}) {
        SCOPED_TRACE(n);
        PlayEnv play;
        // The log outlives a single case, so it is emptied first; otherwise a line left by an
        // earlier run could satisfy the check at the end.
        eng::logsink::clear();
        auto scene = perch::createLevelScene(n);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(perch::findPlayLayer(*scene), nullptr);
        // This has to be an ASSERT, because front() on an empty list is undefined.
        ASSERT_FALSE(scene->getChildren().empty());
        EXPECT_NE(dynamic_cast<Level_screen*>(scene->getChildren().front().get()), nullptr);
        EXPECT_TRUE(eng::logsink::contains("level " + std::to_string(n) + ": no such level"));
    }
}

TEST(Frame, ACloudGoneOutOnTheLeftComesBackOnTheRightAndDriftsOn) {
    struct Case {
        eng::Size frame;
        int cloud;
        float s;  // the design scale
    };
    // Clouds 0 and 1 drift 20 design units a second; they leave within the countdown.
    for (Case c : {Case{{768, 1024}, 0, 1.f}, Case{{768, 1024}, 1, 1.f}, Case{{1536, 2048}, 0, 2.f}}) {
        SCOPED_TRACE(testing::Message() << c.frame.width << " cloud " << c.cloud);
        PlayEnv play(c.frame);
        const LevelDef def = shelfLevel(8);
        PlayLayer* layer = play.start(8, &def);
        eng::Sprite* cloud = play.spritesWithTexture("bgcloud.png").at(static_cast<size_t>(c.cloud));
        // Widths are the image's own, whatever the screen's scale.
        const float half = cloud->getContentSize().width / 2.f;
        ASSERT_GT(half, 0.f);
        const float y = cloud->getPositionY();
        float before = cloud->getPositionX();
        bool back = false;
        // The limit of 40 seconds is enough for 800 design units of drift, more than the 768 of
        // the screen's width, and stays below the 50 seconds of the countdown.
        for (int f = 0; f < 40 * eng::kFramesPerSecond && !back; ++f) {
            play.frame();
            // Drift only lowers x, so a rise of more than one point in a frame means the cloud was
            // moved to the right. `before` is not updated then and keeps the last place on the
            // left.
            back = cloud->getPositionX() > before + 1.f;
            if (!back) before = cloud->getPositionX();
        }
        ASSERT_TRUE(back);
        // The level must still be running, so that the return is seen in normal play and not after
        // an end.
        ASSERT_EQ(layer->outcome(), perch::Outcome::Playing);
        // Out by less than a frame's drift, in again at the right edge.
        const float drift = 20.f * c.s / 60.f;
        EXPECT_LT(before, -half);
        EXPECT_GT(before, -half - drift);
        EXPECT_NEAR(cloud->getPositionX(), layer->state().visible_size.width + half, drift + 0.01f);
        EXPECT_FLOAT_EQ(cloud->getPositionY(), y);
        // A second more of drift at the usual speed shows that the cloud goes on after its return
        // and doesn't stay at the edge.
        const float in = cloud->getPositionX();
        play.run(1.f);
        EXPECT_NEAR(in - cloud->getPositionX(), 20.f * c.s, 0.01f);
    }
}

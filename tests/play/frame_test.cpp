// The gameplay frame: what init builds around a level, for both classes.
#include <cmath>

#include "play_test_support.h"

using namespace playtest;

namespace {

// A chick on a fixed shelf in mid-air and one loose piece: the frame is
// seen with a level that has pieces but never ends on its own.
LevelDef shelfLevel(int n) {
    LevelDef def;
    def.number = n;
    const eng::Size shelf = imageSize("fx_shelf.png");
    const eng::Size chick = imageSize("nrml_chick.png");
    def.pieces.push_back(piece("fx_shelf.png", 384, 600, perch::levels::box(), {.is_static = true}));
    def.pieces.push_back(piece("fx_ice.png", 600, 400, perch::levels::box(), {}, Tap::Break2));
    def.chick = {384, 600 + shelf.height / 2 + chick.height / 2 + 2};
    return def;
}

}  // namespace

TEST(Frame, GroundSitsLowerOnlyOnLevelTwenty) {
    struct Case {
        int level;
        float y;
    };
    for (Case c : {Case{1, 136}, Case{19, 136}, Case{20, 36}, Case{21, 136}, Case{50, 136}}) {
        SCOPED_TRACE(c.level);
        PlayEnv play;
        PlayLayer* layer = play.start(c.level);
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(layer->ground_sprite->getPositionX(), 384.f);
        EXPECT_FLOAT_EQ(layer->ground_sprite->getPositionY(), c.y);
        EXPECT_EQ(layer->ground_sprite->getLocalZOrder(), 1);
    }
}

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
        PlayLayer* layer = play.start(c.level);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->bg_sprite->getTextureName(), c.background);
        EXPECT_FLOAT_EQ(layer->bg_sprite->getPositionX(), 384.f);
        EXPECT_FLOAT_EQ(layer->bg_sprite->getPositionY(), 512.f);
        EXPECT_EQ(play.spritesWithTexture("bgsun.png").size(), c.day ? 1u : 0u);
        EXPECT_EQ(play.spritesWithTexture("bgcloud.png").size(), c.day ? 3u : 0u);
        EXPECT_EQ(play.childrenOfType<eng::ParticleSystem>().size(), c.day ? 1u : 0u);
        EXPECT_EQ(play.spritesWithTexture("moon.png").size(), c.night ? 1u : 0u);
        EXPECT_EQ(play.spritesWithTexture("main_star.png").size(), c.night ? 6u : 0u);
        if (c.day) {
            EXPECT_EQ(layer->sun_particle->getPosition(), (eng::Vec2{645, 825}));
            EXPECT_EQ(layer->cloud_sprite[2]->getPosition(), (eng::Vec2{383, 695}));
        }
        if (c.night) {
            EXPECT_EQ(layer->night_star[3]->getPosition(), (eng::Vec2{74, 658}));
            EXPECT_EQ(layer->moon_sprite->getPosition(), (eng::Vec2{645, 825}));
        }
    }
}

TEST(Frame, PanelStarHoldersAndBarAfterInit) {
    for (int level : {4, 34}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = shelfLevel(level);
        PlayLayer* layer = play.start(level, &def);
        const eng::Size visible = layer->visible_size;
        for (eng::Node* n : {static_cast<eng::Node*>(layer->panel_sprite),
                             static_cast<eng::Node*>(layer->panel_title),
                             static_cast<eng::Node*>(layer->panel_reason),
                             static_cast<eng::Node*>(layer->replay_menu),
                             static_cast<eng::Node*>(layer->levels_menu),
                             static_cast<eng::Node*>(layer->next_menu)}) {
            EXPECT_FLOAT_EQ(n->getPositionX(), 1384.f);
            EXPECT_TRUE(offScreen(n, visible));
            EXPECT_EQ(n->getLocalZOrder(), 5);
        }
        const float holders[3] = {10270, 10390, 10510};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(layer->star_holder[i]->getPosition(), (eng::Vec2{holders[i], 517}));
            EXPECT_EQ(layer->star_holder[i]->getTextureName(), "back_star.png");
        }
        EXPECT_EQ(layer->panel_title->getTextureName(), "go_text.png");
        ASSERT_NE(layer->bar_timer, nullptr);
        EXPECT_FLOAT_EQ(layer->bar_timer->getPercentage(), 100.f);
        EXPECT_EQ(layer->bar_timer->getType(), eng::ProgressTimer::Type::Bar);
        EXPECT_EQ(layer->bar_timer->getMidpoint(), (eng::Vec2{0, 0}));
        EXPECT_EQ(layer->bar_timer->getBarChangeRate(), (eng::Vec2{1, 0}));
        EXPECT_EQ(layer->time_left, 100);
        EXPECT_EQ(layer->contact_done, 0);

        // The countdown ticks every half second.
        play.frames(30);
        EXPECT_EQ(layer->time_left, 99);
        EXPECT_FLOAT_EQ(layer->bar_timer->getPercentage(), 99.f);
    }
}

TEST(Frame, ScaleFactorsScalePositionsButNotRawPoints) {
    struct Case {
        eng::Size frame;
        float s;
    };
    for (Case c : {Case{{768, 1024}, 1.f}, Case{{1536, 2048}, 2.f}}) {
        SCOPED_TRACE(c.s);
        PlayEnv play(c.frame);
        const LevelDef def = shelfLevel(3);
        PlayLayer* layer = play.start(3, &def);
        EXPECT_FLOAT_EQ(layer->designScaleX, c.s);
        EXPECT_FLOAT_EQ(layer->designScaleY, c.s);
        EXPECT_EQ(layer->levels_btn->getPosition(), (eng::Vec2{80 * c.s, 780 * c.s}));
        EXPECT_EQ(layer->refresh_btn->getPosition(), (eng::Vec2{180 * c.s, 780 * c.s}));
        EXPECT_FLOAT_EQ(layer->levels_btn->getScaleX(), c.s);
        EXPECT_FLOAT_EQ(layer->chick_sprite->getScaleY(), c.s);
        EXPECT_EQ(layer->panel_sprite->getPosition(), (eng::Vec2{1384 * c.s, 512 * c.s}));
        EXPECT_FLOAT_EQ(layer->replay_item->getScaleX(), c.s);
        EXPECT_EQ(layer->bar_timer->getPosition(), (eng::Vec2{134 * c.s, 860 * c.s}));
        // the fill is scaled like its frame, so that it fills it on every screen
        EXPECT_FLOAT_EQ(layer->bar_timer->getScaleX(), c.s);
        EXPECT_FLOAT_EQ(layer->sun_particle->getScaleX(), c.s);
        EXPECT_FLOAT_EQ(layer->bar_frame->getScaleX(), c.s);

        eng::Scene* scene = play.env().runningScene();
        ASSERT_NE(scene->getPhysicsWorld(), nullptr);
        EXPECT_EQ(scene->getPhysicsWorld()->getGravity(), (eng::Vec2{0, -150}));

        // The ground box loses 20 raw points of width and sits 15 units low.
        const eng::Size g = layer->ground_sprite->getContentSize();
        ASSERT_EQ(layer->ground_body->getShapes().size(), 1u);
        EXPECT_NEAR(layer->ground_body->getShapes()[0]->getArea(),
                    (c.s * g.width - 20.f) * (c.s * g.height), 0.5f);
        EXPECT_EQ(layer->ground_body->getPositionOffset(), (eng::Vec2{0, -15 * c.s}));

        // Clouds drift 20 and 5 raw points a second on any screen.
        const float x0 = layer->cloud_sprite[0]->getPositionX();
        const float x2 = layer->cloud_sprite[2]->getPositionX();
        play.run(1.f);
        EXPECT_NEAR(x0 - layer->cloud_sprite[0]->getPositionX(), 20.f, 0.01f);
        EXPECT_NEAR(x2 - layer->cloud_sprite[2]->getPositionX(), 5.f, 0.01f);
    }
}

TEST(Frame, OnlyTheGroundAndTheChickAskForContacts) {
    for (int level : {2, 22}) {
        SCOPED_TRACE(level);
        PlayEnv play;
        const LevelDef def = shelfLevel(level);
        PlayLayer* layer = play.start(level, &def);
        ASSERT_NE(layer->chick_body, nullptr);
        ASSERT_EQ(layer->piece_body.size(), 2u);
        std::vector<eng::PhysicsBody*> asking;
        for (eng::PhysicsBody* b : play.env().runningScene()->getPhysicsWorld()->getBodies())
            if (b->getContactTestBitmask() != 0) asking.push_back(b);
        ASSERT_EQ(asking.size(), 2u);
        EXPECT_TRUE((asking[0] == layer->ground_body && asking[1] == layer->chick_body) ||
                    (asking[1] == layer->ground_body && asking[0] == layer->chick_body));

        EXPECT_EQ(layer->ground_body->getContactTestBitmask(), 1u);
        EXPECT_EQ(layer->ground_body->getCollisionBitmask(), 1u);
        EXPECT_EQ(layer->ground_body->getCategoryBitmask(), 0xFFFFFFFFu);
        EXPECT_FALSE(layer->ground_body->isDynamic());
        EXPECT_FALSE(layer->ground_body->isRotationEnabled());
        EXPECT_EQ(layer->chick_body->getContactTestBitmask(), 1u);
        EXPECT_EQ(layer->chick_body->getCollisionBitmask(), 2u);
        EXPECT_NEAR(layer->chick_body->getMass(), 1000.f, 0.01f);
        EXPECT_EQ(layer->chick_sprite->getLocalZOrder(), 1);
    }
}

TEST(Frame, PiecesComeBeforeTheBarInLevel1AndAfterItInLevel2) {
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
            return -1;
        };
        const int piece = indexOf(layer->piece_sprite[0]);
        const int bar = indexOf(layer->bar_frame);
        const int button = indexOf(layer->refresh_btn);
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

TEST(Frame, LevelWithoutTableDropsTheChickOnTheBareGround) {
    PlayEnv play;
    perch::levels::set_level_def_override(13, nullptr);  // as if level 13 had no table
    PlayLayer* layer = play.start(13);
    EXPECT_TRUE(layer->piece_sprite.empty());
    EXPECT_EQ(layer->chick_sprite->getPosition(), (eng::Vec2{384, 700}));
    const float landed = play.runUntil([&] { return layer->contact_done == 1; }, 5.f);
    EXPECT_LT(landed, 5.f);
    EXPECT_TRUE(play.env().logged("done"));
}

TEST(Frame, ACloudGoneOutOnTheLeftComesBackOnTheRightAndDriftsOn) {
    struct Case {
        eng::Size frame;
        int cloud;
    };
    // Clouds 0 and 1 drift 20 points a second; they leave within the countdown.
    for (Case c : {Case{{768, 1024}, 0}, Case{{768, 1024}, 1}, Case{{1536, 2048}, 0}}) {
        SCOPED_TRACE(testing::Message() << c.frame.width << " cloud " << c.cloud);
        PlayEnv play(c.frame);
        const LevelDef def = shelfLevel(8);
        PlayLayer* layer = play.start(8, &def);
        eng::Sprite* cloud = layer->cloud_sprite[c.cloud];
        // Widths are the image's own, whatever the screen's scale.
        const float half = cloud->getContentSize().width / 2.f;
        ASSERT_GT(half, 0.f);
        const float y = cloud->getPositionY();
        float before = cloud->getPositionX();
        bool back = false;
        for (int f = 0; f < 40 * 60 && !back; ++f) {
            play.frame();
            back = cloud->getPositionX() > before + 1.f;
            if (!back) before = cloud->getPositionX();
        }
        ASSERT_TRUE(back);
        ASSERT_EQ(layer->outcome(), PlayLayer::Outcome::Playing);
        // Out by less than a frame's drift, in again at the right edge.
        EXPECT_LT(before, -half);
        EXPECT_GT(before, -half - 0.5f);
        EXPECT_NEAR(cloud->getPositionX(), layer->visible_size.width + half, 0.5f);
        EXPECT_FLOAT_EQ(cloud->getPositionY(), y);
        const float in = cloud->getPositionX();
        play.run(1.f);
        EXPECT_NEAR(in - cloud->getPositionX(), 20.f, 0.01f);
    }
}

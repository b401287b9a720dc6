// The title scene: its props and bodies, the play button, the sound toggle,
// the way to the level select, and the tableau settling.
#include "scenes/menu/hello_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "app/progress.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "scenes/select/level_screen.h"

namespace eng {
// Screen sizes print as 768x1024 in test names.
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }
}  // namespace eng

namespace {

// Gives the expected area of the round stone: a circle whose diameter is the sprite's scaled width
// has the area kPi * w * w / 4.
constexpr float kPi = 3.14159265f;

// Builds a new menu scene, makes it the running one and returns its first child as the menu layer.
// The pointer is borrowed from the scene. Null means no running scene, an empty one, or a first
// child of another type, so callers that use the layer must check it first.
HelloWorld* runMenu() {
    eng::Director::getInstance()->runWithScene(HelloWorld::createScene());
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<HelloWorld*>(scene->getChildren().front().get());
}

// The screen layer under the running scene (the incoming one during a fade).
template <class T>
T* runningLayer() {
    // While a transition runs, the result is null, even if a screen of type T is part of the fade.
    // The play test relies on this to count the frames until the level select runs on its own.
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->isTransition() || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().front().get());
}

// Runs each test below once per screen size. Positions and sizes are written in the units of a
// 768x1024 design and scaled by sx and sy before they are compared or tapped.
class Menu : public ::testing::TestWithParam<eng::Size> {
protected:
    void SetUp() override {
        // Progress and log are cleared before the menu is built, so that what the tests find in
        // the log comes from this build. Clearing the log afterwards would lose the banner line
        // that one test counts.
        perch::progress::reset();
        eng::logsink::clear();
        layer = runMenu();
        ASSERT_NE(layer, nullptr);
        // A screen of 1536x2048 gives sx = 1536 / 768 = 2 and sy = 2048 / 1024 = 2; the smaller
        // one gives 1 and 1.
        sx = GetParam().width / 768.f;
        sy = GetParam().height / 1024.f;
    }
    // Turns a design point into a screen point: (100, 950) becomes (200, 1900) on the 1536x2048
    // screen.
    eng::Vec2 design(float x, float y) const { return {x * sx, y * sy}; }

    eng::testing::HeadlessEnv env{GetParam()};
    HelloWorld* layer = nullptr;
    float sx = 1.f, sy = 1.f;
};

// What a prop has to carry: None means the sprite's physics body must be null, the other two are
// told apart by isDynamic().
enum class Body { None, Static, Dynamic };

// One row of the expected scene. The sprite is named by a pointer to member, so the table doesn't
// depend on a particular layer; the test applies it to the current one. Position is in design
// units.
struct Prop {
    const char* image;
    eng::Sprite* HelloWorld::*sprite;
    float x, y;
    int z;
    Body body;
    // Expected area of the body's one shape from the sprite's scaled content
    // size (w, h); null for the polygon bodies.
    std::function<float(float w, float h)> area;
};

TEST_P(Menu, BuildsEveryPropAtItsPlaceWithItsBody) {
    // The rows with z 0 must stay in the order the scene adds its sprites, because the draw order
    // below is taken from them. The constants in the area functions are in screen pixels and don't
    // grow with the screen: a 100 high ground1 image would give a height of 100 - 45 = 55 on the
    // small screen and 200 - 45 = 155 on the large one.
    const std::vector<Prop> props = {
        {"bg.png", &HelloWorld::bg_sprite, 384, 512, 0, Body::None, nullptr},
        {"main_bomb_box.png", &HelloWorld::bomb_box_sprite, 542, 288, 0, Body::Static,
         [](float w, float h) { return w * h; }},
        {"main_box.png", &HelloWorld::box_sprite, 385, 427, 0, Body::Dynamic,
         [](float w, float h) { return w * h; }},
        {"main_copy.png", &HelloWorld::copy_sprite, 384, 530, 0, Body::None, nullptr},
        {"main_Play.png", &HelloWorld::play_sprite, 390, 525, 0, Body::None, nullptr},
        {"main_ground1.png", &HelloWorld::ground1_sprite, 382, 134, 1, Body::Static,
         [](float w, float h) { return w * (h - 45); }},
        {"main_ground2.png", &HelloWorld::ground2_sprite, -30, 477, 1, Body::Static,
         [](float w, float h) { return (w - 30) * (h - 20); }},
        {"main_plus.png", &HelloWorld::plus_sprite, 386, 337, 0, Body::Dynamic, nullptr},
        {"main_round_ston.png", &HelloWorld::stone_sprite, 0, 565, 0, Body::Dynamic,
         [](float w, float) { return kPi * w * w / 4; }},
        {"main_sound.png", &HelloWorld::sound_sprite, 718, 42, 0, Body::None, nullptr},
        {"main_tringle_ice_2.png", &HelloWorld::ice_sprite, 239, 299, 0, Body::Dynamic, nullptr},
        {"Tazzo_txt.png", &HelloWorld::word3_sprite, 186, 804, 0, Body::None, nullptr},
        {"Plorm_txt.png", &HelloWorld::word1_sprite, 567, 798, 0, Body::None, nullptr},
        {"Vesk_txt.png", &HelloWorld::word2_sprite, 384, 690, 0, Body::Static,
         [](float w, float h) { return (w - 30) * (h - 20); }},
        {"tazzo.png", &HelloWorld::drop_sprite, 362, 1224, 0, Body::Dynamic,
         [](float w, float h) { return w * (h - 30); }},
    };

    // Draw order: z 0 in the order made, then the two ground pieces.
    std::vector<const char*> drawOrder;
    for (const Prop& p : props)
        if (p.z == 0) drawOrder.push_back(p.image);
    drawOrder.push_back("main_ground1.png");
    drawOrder.push_back("main_ground2.png");
    const auto& children = layer->getChildren();
    // Equal counts also rule out a child that the table doesn't list. This has to stop the test,
    // since the loop below indexes drawOrder by child.
    ASSERT_EQ(children.size(), drawOrder.size());
    for (size_t i = 0; i < children.size(); ++i) {
        auto* s = dynamic_cast<eng::Sprite*>(children[i].get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTextureName(), drawOrder[i]) << "draw slot " << i;
    }

    for (const Prop& p : props) {
        SCOPED_TRACE(p.image);
        eng::Sprite* s = layer->*p.sprite;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTextureName(), p.image);
        EXPECT_FLOAT_EQ(s->getPositionX(), p.x * sx);
        EXPECT_FLOAT_EQ(s->getPositionY(), p.y * sy);
        EXPECT_FLOAT_EQ(s->getScaleX(), sx);
        EXPECT_FLOAT_EQ(s->getScaleY(), sy);
        EXPECT_EQ(s->getLocalZOrder(), p.z);
        eng::PhysicsBody* body = s->getPhysicsBody();
        if (p.body == Body::None) {
            EXPECT_EQ(body, nullptr);
            continue;
        }
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->isDynamic(), p.body == Body::Dynamic);
        ASSERT_FALSE(body->getShapes().empty());
        // The tolerance is a thousandth of the expected area, so it stays equally strict for small
        // and large props. Polygon bodies have no area function and are just required to have a
        // shape.
        if (p.area) {
            const eng::Size c = s->getContentSize();
            ASSERT_EQ(body->getShapes().size(), 1u);
            EXPECT_NEAR(body->getShapes()[0]->getArea(), p.area(c.width * sx, c.height * sy),
                        1e-3f * p.area(c.width * sx, c.height * sy));
        }
    }

    // The stone takes the chick's masks and the ice the ground's, from the same rules table, while
    // the box collides with all categories.
    EXPECT_EQ(layer->stone_body->getContactTestBitmask(), perch::rules::kChick.contact_test);
    EXPECT_EQ(layer->stone_body->getCollisionBitmask(), perch::rules::kChick.collision);
    EXPECT_EQ(layer->ice_body->getContactTestBitmask(), perch::rules::kGround.contact_test);
    EXPECT_EQ(layer->ice_body->getCollisionBitmask(), perch::rules::kGround.collision);
    EXPECT_EQ(layer->box_body->getCollisionBitmask(), 0xFFFFFFFFu);
    // The tilt is an angle and is the same on both screens. The offsets below are lengths and
    // scale: -5 becomes -10 and -25 becomes -50 on the large screen.
    EXPECT_FLOAT_EQ(layer->ground2_body->getRotationOffset(), 1.f);
    EXPECT_EQ(layer->ground2_body->getPositionOffset(), (eng::Vec2{0.f, -5.f * sy}));
    EXPECT_EQ(layer->word2_body->getPositionOffset(), (eng::Vec2{0.f, -25.f * sy}));
    EXPECT_EQ(layer->plus_sprite->getPhysicsBody(), layer->plus_body);
    EXPECT_EQ(layer->ice_sprite->getPhysicsBody(), layer->ice_body);
}

TEST_P(Menu, AsksForTheBannerOncePerBuild) {
    EXPECT_EQ(eng::logsink::count("banner advertisement (position 1)"), 1);
    // Emptying the log first makes the second count belong to the second build alone; otherwise
    // the two builds would add up to 2.
    eng::logsink::clear();
    layer = runMenu();
    EXPECT_EQ(eng::logsink::count("banner advertisement (position 1)"), 1);
}

TEST_P(Menu, PlayPulsesClicksAndOpensTheLevelSelectThroughAOneSecondFade) {
    env.tap(layer->play_sprite->getPosition());
    env.frames(1);
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 1);
    // The pulse runs beside the idle wiggle, which goes on.
    EXPECT_EQ(layer->play_sprite->getNumberOfRunningActions(), 2u);
    // The pulse peaks 0.1 s after the tap and is over by 0.25 s. Both readings fall within the
    // wiggle's opening 1 s wait, so the scale seen here comes from the pulse.
    env.run(0.1f);
    EXPECT_NEAR(layer->play_sprite->getScaleX(), 1.1f * sx, 0.02f * sx);
    EXPECT_NEAR(layer->play_sprite->getScaleY(), 1.1f * sy, 0.02f * sy);
    env.run(0.15f);
    EXPECT_NEAR(layer->play_sprite->getScaleX(), sx, 1e-4f);

    // Frames since the tap was handled (0.1 s + 0.15 s so far) until the
    // fade is running, then until the level select runs on its own.
    int framesToFade = 6 + 9;
    // The fade is due 0.7 s after the tap, about 42 frames, of which 15 have passed. The limit of
    // 120 ends the loop if no fade comes, and the check after it then fails.
    while (!eng::Director::getInstance()->getRunningScene()->isTransition() && framesToFade < 120) {
        env.frames(1);
        ++framesToFade;
    }
    EXPECT_NEAR(framesToFade * eng::kFrameSeconds, 0.7f, 2.5f * eng::kFrameSeconds);
    int fadeFrames = 0;
    while (!runningLayer<Level_screen>() && fadeFrames < 200) {
        env.frames(1);
        ++fadeFrames;
    }
    EXPECT_NEAR(fadeFrames * eng::kFrameSeconds, 1.0f, 2.5f * eng::kFrameSeconds);
    ASSERT_NE(runningLayer<Level_screen>(), nullptr);
}

TEST_P(Menu, WhenMutedPlayIsSilentAndTheToggleShowsMute) {
    // Set before the scene is built, since the mute picture must show without a tap on the toggle.
    MUSIC = 1;
    auto scene = HelloWorld::createScene();
    // Taken before the scene is moved into the director. The move hands over ownership but leaves
    // the layer where it is, so the pointer can still be compared and used.
    auto* muted = dynamic_cast<HelloWorld*>(scene->getChildren().front().get());
    ASSERT_NE(muted, nullptr);
    eng::Director::getInstance()->replaceScene(std::move(scene));
    env.frames(1);
    ASSERT_EQ(runningLayer<HelloWorld>(), muted);
    EXPECT_EQ(muted->sound_sprite->getTextureName(), "main_mute.png");
    env.tap(muted->play_sprite->getPosition());
    env.run(0.5f);
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 0);
    // The scene change waits 0.7 s after the tap, so at 0.5 s it must still be pending: muting
    // silences the click but not the button.
    EXPECT_TRUE(muted->isScheduled("start"));
}

TEST_P(Menu, TheToggleFlipsTextureVolumeAndSwitchSilently) {
    EXPECT_EQ(layer->sound_sprite->getTextureName(), "main_sound.png");
    env.tap(layer->sound_sprite->getPosition());
    env.frames(1);
    EXPECT_EQ(MUSIC, 1);
    EXPECT_EQ(layer->sound_sprite->getTextureName(), "main_mute.png");
    EXPECT_EQ(env.audio().music().volume, 0.f);
    env.run(0.1f);
    EXPECT_NEAR(layer->sound_sprite->getScaleX(), 1.1f * sx, 0.02f * sx);

    env.run(0.5f);
    env.tap(layer->sound_sprite->getPosition());
    env.frames(1);
    EXPECT_EQ(MUSIC, 0);
    EXPECT_EQ(layer->sound_sprite->getTextureName(), "main_sound.png");
    EXPECT_EQ(env.audio().music().volume, 1.f);
    EXPECT_TRUE(env.audio().effects().empty());
    // The toggle neither leaves the scene nor saves anything.
    env.run(2.f);
    // Two seconds outlast the 0.7 s delay and 1 s fade of the play button, so a scene change set
    // off by the toggle would have shown by now.
    EXPECT_EQ(runningLayer<HelloWorld>(), layer);
    EXPECT_TRUE(env.store().values().empty());
}

TEST_P(Menu, ATapElsewhereDoesNothing) {
    // A point near the upper left corner, far from the play button at (390, 525) and the sound
    // toggle at (718, 42).
    env.tap(design(100, 950));
    env.run(2.f);
    EXPECT_TRUE(env.audio().effects().empty());
    EXPECT_EQ(MUSIC, 0);
    EXPECT_EQ(runningLayer<HelloWorld>(), layer);
}

TEST_P(Menu, ThePlayButtonWigglesEveryTwoPointEightSecondsAndKeepsItsSize) {
    // 1 s wait, then 5 degrees at 1.1 s, -5 at 1.3 s, swell to 1.1 at 1.6 s,
    // back to the screen scale at 1.8 s.
    env.run(1.1f);
    EXPECT_NEAR(layer->play_sprite->getRotation(), 5.f, 0.6f);
    env.run(0.2f);
    EXPECT_NEAR(layer->play_sprite->getRotation(), -5.f, 0.6f);
    env.run(0.3f);
    EXPECT_NEAR(layer->play_sprite->getScaleX(), 1.1f * sx, 0.02f * sx);
    EXPECT_NEAR(layer->play_sprite->getScaleY(), 1.1f * sy, 0.02f * sy);
    EXPECT_NEAR(layer->play_sprite->getRotation(), 0.f, 1e-3f);
    env.run(0.3f);
    EXPECT_NEAR(layer->play_sprite->getScaleX(), sx, 1e-3f);
    EXPECT_NEAR(layer->play_sprite->getScaleY(), sy, 1e-3f);
    // The samples so far add up to 1.9 s. This step of 2.0 s leads to 3.9 s = 2.8 + 1.1, the same
    // moment of the second round, where the tilt must again be 5 degrees.
    env.run(2.8f - 1.9f + 1.1f);
    EXPECT_NEAR(layer->play_sprite->getRotation(), 5.f, 0.6f);
}

TEST_P(Menu, TheDropFigureFallsIntoViewOntoTheSecondWord) {
    const float top = GetParam().height;
    auto bottomEdge = [&] { return layer->drop_sprite->getBoundingBox().getMinY(); };
    EXPECT_GT(bottomEdge(), top) << "starts out of sight";
    const float start = layer->drop_sprite->getPositionY();
    float last = start;
    bool seen = false;
    // Follows the fall frame by frame until the lower edge of the figure drops below the top of
    // the screen. Height may stay equal between frames but must not rise; the limit of 240 frames
    // keeps a figure that hangs from looping forever.
    for (int frame = 0; frame < 240 && !seen; ++frame) {
        env.frames(1);
        const float y = layer->drop_sprite->getPositionY();
        EXPECT_LE(y, last) << "frame " << frame;
        last = y;
        seen = bottomEdge() < top;
    }
    EXPECT_TRUE(seen);
    EXPECT_LT(last, start);
    // It lands on the word and stays there, straight below where it started.
    env.run(8.f);
    const eng::Vec2 landed = layer->drop_sprite->getPosition();
    env.run(1.f);
    EXPECT_LT((layer->drop_sprite->getPosition() - landed).length(), 1.f * sx);
    const eng::Rect word = layer->word2_sprite->getBoundingBox();
    EXPECT_GT(landed.y, word.getMidY());
    // The two pictures overlap at rest because the word's body is 20 lower in height than its
    // picture and sits 25 further down: on the small screen its top is 10 + 25 = 35 below the
    // picture's top.
    EXPECT_LT(layer->drop_sprite->getBoundingBox().getMinY(), word.getMaxY());
    EXPECT_NEAR(landed.x, 362 * sx, 2 * sx);
    EXPECT_NEAR(layer->drop_sprite->getRotation(), 0.f, 1.f);
}

// A snapshot of where a prop lies, to compare with its state ten seconds later.
struct Pose {
    eng::Vec2 position;
    float rotation;
};

TEST_P(Menu, ThePileComesToRestWithinThreeSecondsClearOfThePlayButton) {
    // The loose props apart from the drop figure, whose fall and landing have a test of their own.
    eng::Sprite* pile[] = {layer->box_sprite, layer->plus_sprite, layer->stone_sprite,
                           layer->ice_sprite};
    env.run(3.f);
    std::vector<Pose> settled;
    for (eng::Sprite* s : pile) settled.push_back({s->getPosition(), s->getRotation()});
    // Still in place ten seconds later: nothing creeps or rolls away.
    env.run(10.f);
    const eng::Rect play = layer->play_sprite->getBoundingBox();
    const eng::Rect screen(0, 0, GetParam().width, GetParam().height);
    for (size_t i = 0; i < std::size(pile); ++i) {
        eng::Sprite* s = pile[i];
        SCOPED_TRACE(s->getTextureName());
        EXPECT_LT((s->getPosition() - settled[i].position).length(), 2.f * sx);
        EXPECT_NEAR(s->getRotation(), settled[i].rotation, 1.f);
        // Touching the screen is enough: the stone starts centred on the left edge, so it need not
        // be wholly inside.
        EXPECT_TRUE(screen.intersectsRect(s->getBoundingBox()));
        EXPECT_FALSE(play.intersectsRect(s->getBoundingBox()));
    }
    // The box stands on the plus, the plus and the ice on the ground, the
    // stone on the ledge.
    auto bottom = [](eng::Sprite* s) { return s->getBoundingBox().getMinY(); };
    auto top = [](eng::Sprite* s) { return s->getBoundingBox().getMaxY(); };
    // Resting contact is read from the bounding boxes, with 3 design units of slack. The plus and
    // the ice share one ground, so their lower edges must agree.
    EXPECT_NEAR(bottom(layer->box_sprite), top(layer->plus_sprite), 3.f * sy);
    EXPECT_NEAR(bottom(layer->plus_sprite), bottom(layer->ice_sprite), 3.f * sy);
    EXPECT_GT(bottom(layer->stone_sprite), layer->ground2_sprite->getPositionY());
}

TEST_P(Menu, WithoutItsImagesAndShapeFilesTheMenuStillRuns) {
    eng::testing::TempDir empty;
    // The empty folder becomes the sole search path, and the texture cache is emptied too, because
    // the menu from SetUp has already loaded the pictures and they could be served from memory.
    eng::FileUtils::getInstance()->setSearchPaths({empty.path()});
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::logsink::clear();
    auto scene = HelloWorld::createScene();
    auto* bare = dynamic_cast<HelloWorld*>(scene->getChildren().front().get());
    ASSERT_NE(bare, nullptr);
    eng::Director::getInstance()->replaceScene(std::move(scene));
    env.run(3.f);
    // Two pictures and two shape files stand for the rest. Each name has to occur somewhere in the
    // log lines written since the clear, in whatever wording.
    for (const char* file : {"main_plus.png", "scene17.json", "scene15.json", "tazzo.png"}) {
        bool named = false;
        for (const std::string& line : eng::logsink::lines())
            named = named || line.find(file) != std::string::npos;
        EXPECT_TRUE(named) << file;
    }
    // The toggle must still answer at its place although its picture could not be loaded.
    env.tap(bare->sound_sprite->getPosition());
    env.frames(1);
    EXPECT_EQ(MUSIC, 1);
}

TEST_P(Menu, TouchMovesAreLogged) {
    const eng::Vec2 p = design(300, 400);
    // The touch begins away from both buttons, and each event gets its own frame, so the move is
    // handled apart from the press.
    eng::Director::getInstance()->queueTouchBegan(1, design(100, 950));
    env.frames(1);
    eng::Director::getInstance()->queueTouchMoved(1, p);
    env.frames(1);
    char line[64];
    // Must use the format of the logged line exactly, since the count looks for this text. The
    // point is already scaled: (300, 400) is logged as 600 and 800 on the large screen.
    std::snprintf(line, sizeof line, "%f %f", p.x, p.y);
    EXPECT_EQ(eng::logsink::count(line), 1);
    EXPECT_EQ(layer->touch_point, p);
    eng::Director::getInstance()->queueTouchEnded(1, p);
    env.frames(1);
}

INSTANTIATE_TEST_SUITE_P(Screens, Menu,
                         ::testing::Values(eng::Size{768, 1024}, eng::Size{1536, 2048}),
                         [](const auto& info) {
                             // The cast to int keeps the decimal point of a float out of the name,
                             // which the test framework doesn't accept there.
                             return std::to_string(int(info.param.width)) + "x" +
                                    std::to_string(int(info.param.height));
                         });

}  // namespace

/*
 * Sends simulated touches at a menu with one image button and checks when its callback runs, which
 * image shows and which touches get through to the layer below. The fixture hands the nodes over
 * to the scene and keeps raw pointers to them, which are good while that scene lives. Two counters
 * carry the results: fired is raised by the button's callback and layerTouches by the layer's own
 * listener. A test touches through env, runs a frame and then compares them.
 */
#include <gtest/gtest.h>

#include "draw_recorder.h"
#include "engine/director.h"
#include "engine/input/event_listener.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"
#include "engine/ui/menu.h"

using eng::Vec2;
using perch_test::ScratchDir;

namespace {

class MenuTest : public ::testing::Test {
protected:
    // Must stay above dir: members are built in this order, and ScratchDir needs the environment
    // for its search path.
    eng::testing::HeadlessEnv env;
    ScratchDir dir{"menu"};
    eng::Layer* layer = nullptr;
    eng::Menu* menu = nullptr;
    eng::MenuItemImage* item = nullptr;
    int fired = 0;
    int layerTouches = 0;

    // A 100 x 40 button in a menu moved to (200, 300), on a layer that
    // listens for touches underneath it.
    void SetUp() override {
        dir.png("btn.png", 100, 40);
        dir.png("btn_on.png", 100, 40, 0xff0000ffu);
        auto scene = eng::Scene::create();
        layer = scene->addChild(eng::Layer::create());
        auto l = eng::EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](eng::Touch*, eng::Event*) {
            ++layerTouches;
            return true;
        };
        layer->addEventListener(std::move(l));
        auto it = eng::MenuItemImage::create("btn.png", "btn_on.png", [this](eng::Node*) { ++fired; });
        // The scale makes the drawn button differ from its 100 x 40 content size, so a hit test
        // that forgets it fails.
        it->setScale(1.5f);
        // Taken before the move below, which leaves the smart pointer empty.
        item = it.get();
        menu = layer->addChild(eng::Menu::createWithItem(std::move(it)), 5);
        menu->setPosition(200, 300);
        env.runScene(std::move(scene));
    }
};

}  // namespace

TEST_F(MenuTest, ItemTakesTheNormalImageSizeAndSitsAtTheMenuOrigin) {
    EXPECT_EQ(item->getContentSize(), eng::Size(100, 40));
    EXPECT_EQ(item->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_FALSE(item->getSelectedImage()->isVisible());
    // A menu that is given no position starts at (384, 512) and not at the origin, which is why
    // the fixture moves its own.
    eng::Menu* centred = layer->addChild(eng::Menu::create({}));
    EXPECT_EQ(centred->getPosition(), Vec2(384, 512));
}

struct Press {
    const char* what;
    Vec2 down, up;
    bool fires;
};

// (272, 328) lies 72 and 28 from the centre: inside the scaled half size of 75 x 30, outside the
// unscaled 50 x 20. (290, 300) is 90 away and misses both.
TEST_F(MenuTest, FiresOnReleaseInsideTheItemOnly) {
    // The scaled item covers 150 x 60 around (200, 300).
    std::vector<Press> cases = {
        {"tap in the middle", {200, 300}, {200, 300}, true},
        {"tap near a scaled edge", {272, 328}, {272, 328}, true},
        {"pressed, slid off, released outside", {200, 300}, {400, 300}, false},
        {"pressed outside, released inside", {400, 300}, {200, 300}, false},
        {"tap beside the button", {290, 300}, {290, 300}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fired = 0;
        env.touchBegan(c.down);
        env.frame();
        env.touchMoved(c.up);
        env.touchEnded(c.up);
        env.frame();
        EXPECT_EQ(fired, c.fires ? 1 : 0);
        EXPECT_FALSE(item->isSelected());
    }
}

// Sliding off and back on within one touch selects the item again, and a release there still
// fires.
TEST_F(MenuTest, ShowsTheSelectedImageWhilePressed) {
    env.touchBegan({200, 300});
    env.frame();
    EXPECT_TRUE(item->isSelected());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    env.touchMoved({500, 300});
    env.frame();
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    env.touchMoved({210, 300});
    env.frame();
    EXPECT_TRUE(item->isSelected());
    env.touchEnded({210, 300});
    env.frame();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(item->isSelected());
}

// The layer's listener accepts every touch it is offered, so a count of 0 proves the menu kept the
// first tap to itself.
TEST_F(MenuTest, SwallowsItsHitsButLetsOtherTouchesThrough) {
    env.tap({200, 300});
    env.frame();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(layerTouches, 0);
    env.tap({600, 800});
    env.frame();
    EXPECT_EQ(layerTouches, 1);
}

// The menu is a child of the layer, so this shows that pause() doesn't reach down to children's
// listeners.
TEST_F(MenuTest, PausingTheLayerDoesNotPauseTheMenu) {
    layer->pause();
    env.tap({200, 300});
    env.frame();
    EXPECT_EQ(fired, 1);
    menu->pause();
    env.tap({200, 300});
    env.frame();
    EXPECT_EQ(fired, 1);
}

TEST_F(MenuTest, HiddenOrDisabledItemsDoNotFire) {
    item->setEnabled(false);
    env.tap({200, 300});
    env.frame();
    EXPECT_EQ(fired, 0);
    // Enabled again first, so that the hidden parent layer alone can explain the second miss.
    item->setEnabled(true);
    layer->setVisible(false);
    env.tap({200, 300});
    env.frame();
    EXPECT_EQ(fired, 0);
}

TEST_F(MenuTest, AMenuMovedOffScreenIsNotHitWhereItWas) {
    // The item now spans 1309 to 1459 in x. Moving it back afterwards shows that hits follow the
    // current position.
    menu->setPosition(1384, 300);
    env.tap({200, 300});
    env.frame();
    EXPECT_EQ(fired, 0);
    menu->setPosition(200, 300);
    env.tap({200, 300});
    env.frame();
    EXPECT_EQ(fired, 1);
}

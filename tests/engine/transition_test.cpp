/*
 * Checks how scene transitions behave over time and what they draw, one frame at a time in a
 * headless engine. Two probe scenes count their own ticks and touches. The fixture starts the old
 * one, and each test builds the new one and hands it to the director inside a transition. Some
 * tests compare counters and frame counts, others replay the transition's drawing into a recorder,
 * and the last reads the pixels of a screenshot. Frame sums include the frame on which the
 * transition takes over, so a one-second transition is 60 frames.
 */
#include <gtest/gtest.h>

#include "draw_recorder.h"
#include "engine/director.h"
#include "engine/input/event_listener.h"
#include "engine/physics/physics.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/testing/headless.h"
#include "engine/transition/transition.h"

using eng::Vec2;
using perch_test::RecordingRenderer;

namespace {

// A scene whose layer counts timer ticks and touches, with a falling body and
// a full-screen sprite so that drawing can be told apart.
struct Probe {
    // These pointers own nothing: make() sets them and gives the scene itself to its caller. Until
    // make() has run they are null.
    eng::Scene* scene = nullptr;
    eng::Layer* layer = nullptr;
    eng::Node* faller = nullptr;
    int ticks = 0;
    int touches = 0;

    // The timer and touch callbacks capture `this`, so the Probe must stay at the same address for
    // as long as its scene can call them.
    std::unique_ptr<eng::Scene> make(const std::string& image) {
        auto s = eng::Scene::createWithPhysics();
        scene = s.get();
        layer = s->addChild(eng::Layer::create());
        auto bg = eng::Sprite::create(image);
        bg->setPosition(384, 512);
        layer->addChild(std::move(bg));
        // The ten frames of SetUp last about 0.17 s, longer than this 0.1 s interval, so the old
        // scene has ticked before any test starts.
        layer->schedule([this](float) { ++ticks; }, 0.1f, "tick");
        auto l = eng::EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](eng::Touch*, eng::Event*) {
            ++touches;
            return true;
        };
        layer->addEventListener(std::move(l));
        auto n = eng::Node::create();
        n->setPosition(100, 900);
        n->setPhysicsBody(eng::PhysicsBody::createBox({20, 20}));
        faller = layer->addChild(std::move(n));
        return s;
    }
};

class Transitions : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the other members and destroyed after them.
    eng::testing::HeadlessEnv env;
    perch_test::ScratchDir dir{"transition"};
    Probe oldOne, newOne;

    void SetUp() override {
        // Opaque red for the old scene and opaque blue for the new one: the pixel test tells them
        // apart by these channels. Both images must exist before make() names them.
        dir.png("old.png", 768, 1024, 0xff0000ffu);
        dir.png("new.png", 768, 1024, 0x0000ffffu);
        env.runScene(oldOne.make("old.png"));
        env.frames(10);
    }
    // Replaces the running scene with `t`; returns frames until the new scene runs.
    int framesUntilNewSceneRuns() {
        // Needs newOne.make() to have run, as the scenes are compared by address. The limit of 600
        // turns a transition that never ends into a wrong count instead of an endless loop.
        int n = 0;
        while (eng::Director::getInstance()->getRunningScene() != newOne.scene && n < 600) {
            env.frame();
            ++n;
        }
        return n;
    }
};

}  // namespace

TEST_F(Transitions, FadeLastsOneSecondAndFreezesBothScenes) {
    int oldTicks = oldOne.ticks;
    float oldY = oldOne.faller->getPositionY();
    ASSERT_GT(oldTicks, 0);
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.f, newOne.make("new.png")));
    env.frame();  // the transition takes over
    auto* t = static_cast<eng::TransitionScene*>(eng::Director::getInstance()->getRunningScene());
    ASSERT_TRUE(t->isTransition());
    EXPECT_EQ(t->getOutScene(), oldOne.scene);
    env.frames(30);
    EXPECT_NEAR(t->getElapsed(), 31 * eng::kFrameSeconds, 1e-4f);  // the take-over frame counts
    EXPECT_EQ(oldOne.ticks, oldTicks);
    EXPECT_FLOAT_EQ(oldOne.faller->getPositionY(), oldY);
    EXPECT_EQ(newOne.ticks, 0);
    EXPECT_FLOAT_EQ(newOne.faller->getPositionY(), 900.f);
    int rest = framesUntilNewSceneRuns();
    // Take-over frame, the 30 above and the remainder: 29 more are expected to make 60.
    EXPECT_EQ(1 + 30 + rest, 60);
    // Half a second is enough for several ticks and a visible fall, showing that the new scene was
    // only held back and not dead.
    env.frames(30);
    EXPECT_GT(newOne.ticks, 0);
    EXPECT_LT(newOne.faller->getPositionY(), 900.f);
}

TEST_F(Transitions, TileFadeLastsOneSecondToo) {
    eng::Director::getInstance()->replaceScene(eng::TransitionFadeDown::create(1.f, newOne.make("new.png")));
    env.frame();
    EXPECT_EQ(1 + framesUntilNewSceneRuns(), 60);
}

TEST_F(Transitions, NoSceneGetsTouchesDuringATransition) {
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.f, newOne.make("new.png")));
    env.frame();
    // Counting the env.frame() calls, 1 + 55 = 56 of the 60 frames, so the taps fall inside the
    // transition.
    for (int i = 0; i < 55; ++i) {
        env.tap({300, 300});
        env.frame();
    }
    EXPECT_EQ(oldOne.touches, 0);
    EXPECT_EQ(newOne.touches, 0);
    framesUntilNewSceneRuns();
    // The same tap now has to arrive, otherwise the zeros above would prove nothing.
    env.tap({300, 300});
    env.frame();
    EXPECT_EQ(newOne.touches, 1);
}

TEST_F(Transitions, FadeDrawsTheOldSceneDarkeningThenTheNewOneBrightening) {
    auto fade = eng::TransitionFade::create(1.f, newOne.make("new.png"));
    // Ownership moves to the director on the next line; the raw pointer is kept to draw the
    // transition directly.
    auto* t = fade.get();
    eng::Director::getInstance()->replaceScene(std::move(fade));
    env.frame();
    struct Moment {
        int frames;
        const char* shows;
        float black;
    };
    int done = 0;
    // Frame numbers count from the take-over, which adds one. 14 gives 15/60 = 0.25, halfway to
    // black on the old scene; 44 gives 0.75, halfway back on the new one; 53 gives 0.9, with 0.2
    // of black left.
    for (Moment m : std::vector<Moment>{{14, "old.png", 0.5f}, {44, "new.png", 0.5f}, {53, "new.png", 0.2f}}) {
        SCOPED_TRACE(m.frames);
        env.frames(m.frames - done);
        done = m.frames;
        RecordingRenderer r;
        t->visit(r, eng::Affine::identity());
        ASSERT_FALSE(r.quads.empty());
        for (const auto& q : r.quads) EXPECT_EQ(q.texture, m.shows);
        // The single fill is the black cover over whichever scene is showing.
        ASSERT_EQ(r.fills.size(), 1u);
        EXPECT_NEAR(r.fills[0].color.a, m.black, 1e-3f);
        EXPECT_FLOAT_EQ(r.fills[0].color.r, 0.f);
        EXPECT_FLOAT_EQ(r.fills[0].rect.size.width, 768.f);
    }
}

TEST_F(Transitions, TileFadeTakesTheOldSceneAwayRowByRowFromTheTop) {
    auto down = eng::TransitionFadeDown::create(1.f, newOne.make("new.png"));
    auto* t = down.get();
    eng::Director::getInstance()->replaceScene(std::move(down));
    env.frame();
    // Rows shrink from the top: at any moment a higher row is no larger.
    for (float p : {0.1f, 0.4f, 0.7f})
        for (int k = 1; k < eng::TransitionFadeDown::kRows; ++k)
            EXPECT_LE(eng::TransitionFadeDown::tileScale(k - 1, p), eng::TransitionFadeDown::tileScale(k, p));
    EXPECT_FLOAT_EQ(eng::TransitionFadeDown::tileScale(0, 0.f), 1.f);
    EXPECT_FLOAT_EQ(eng::TransitionFadeDown::tileScale(eng::TransitionFadeDown::kRows - 1, 1.f), 0.f);

    env.frames(30);
    RecordingRenderer r;
    t->visit(r, eng::Affine::identity());
    // The new scene is drawn whole underneath, the old one in pieces on top.
    ASSERT_FALSE(r.quads.empty());
    EXPECT_EQ(r.quads[0].texture, "new.png");
    float oldTop = 0.f, oldBottom = 2000.f, oldArea = 0.f;
    // Starts at 1 because the new scene's background is its only picture and takes quad 0.
    for (size_t i = 1; i < r.quads.size(); ++i) {
        const auto& q = r.quads[i];
        EXPECT_EQ(q.texture, "old.png");
        oldTop = std::max(oldTop, q.tl.y);
        oldBottom = std::min(oldBottom, q.bl.y);
        oldArea += (q.br.x - q.bl.x) * (q.tl.y - q.bl.y);
        // Each piece shows the matching part of the old image.
        EXPECT_NEAR(q.src.origin.x, q.bl.x, 1e-2f);
        // Source rows count down from the image's top while scene y goes up: a piece whose top
        // edge is at y 800 must start at row 224.
        EXPECT_NEAR(q.src.origin.y, 1024.f - q.tl.y, 1e-2f);
    }
    EXPECT_LT(oldTop, 1024.f * 0.75f);     // the top has gone
    EXPECT_FLOAT_EQ(oldBottom, 0.f);      // the bottom is still there
    EXPECT_LT(oldArea, 768.f * 1024.f * 0.75f);
    EXPECT_GT(oldArea, 768.f * 1024.f * 0.25f);
}

// Drawn for real, halfway through: every pixel outside the old scene's live
// tiles shows the new scene, turned pieces of the old one included, and the
// tiles still shrinking are fainter than whole ones.
TEST_F(Transitions, TileFadeShowsNothingOfTheOldSceneWhereATileHasTurned) {
    // Green also fails the new-scene colour test below, and the 30 degree turn makes the sprite's
    // edges cross tile borders at a slant.
    dir.png("turned.png", 300, 120, 0x00ff00ffu);
    auto turned = eng::Sprite::create("turned.png");
    turned->setPosition(384, 600);
    turned->setRotation(30);
    oldOne.layer->addChild(std::move(turned));
    auto down = eng::TransitionFadeDown::create(1.f, newOne.make("new.png"));
    auto* t = down.get();
    eng::Director::getInstance()->replaceScene(std::move(down));
    // 31 frames in all, so p is about 0.52.
    env.frames(31);
    const float p = t->getElapsed() / t->getDuration();
    ASSERT_GT(p, 0.4f);
    ASSERT_LT(p, 0.6f);
    ASSERT_TRUE(env.saveScreenshot(dir.path("mid.png")));
    eng::TextureCache::getInstance()->removeAllTextures();
    auto shot = eng::TextureCache::getInstance()->addImage(dir.path("mid.png"));
    ASSERT_NE(shot, nullptr);
    const int w = shot->getPixelsWide(), h = shot->getPixelsHigh();

    // The live tiles, in scene points (y up), and their scales.
    const int cols = t->columns(), rows = eng::TransitionFadeDown::kRows;
    const float tw = 768.f / cols, th = 1024.f / rows;
    struct Live { eng::Rect box; float scale; };
    std::vector<Live> live;
    for (int k = 0; k < rows; ++k) {
        const float s = eng::TransitionFadeDown::tileScale(k, p);
        // A row shrunk to nothing has no live tiles, so its whole strip must show the new scene.
        if (s <= 0.f) continue;
        for (int c = 0; c < cols; ++c)
            live.push_back({eng::Rect(c * tw + tw * (1 - s) / 2, 1024.f - (k + 1) * th + th * (1 - s) / 2,
                                      tw * s, th * s), s});
    }
    // A positive margin widens each tile and a negative one narrows it. Testing with 1 and then -1
    // leaves out a band along the edges, where a pixel may be a blend.
    auto liveAt = [&](float x, float y, float margin) -> const Live* {
        for (const Live& l : live)
            if (x > l.box.getMinX() - margin && x < l.box.getMaxX() + margin &&
                y > l.box.getMinY() - margin && y < l.box.getMaxY() + margin)
                return &l;
        return nullptr;
    };
    int leftovers = 0, oldSeen = 0, faintSeen = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const uint8_t* q = &shot->rgba()[(static_cast<size_t>(py) * w + px) * 4];
            // Pixel centres, with y flipped: the top image row becomes h - 0.5. One pixel is taken
            // as one scene point.
            const float x = px + 0.5f, y = h - py - 0.5f;
            const bool newOnly = q[0] < 8 && q[1] < 8 && q[2] > 247;
            if (!liveAt(x, y, 1.f)) {
                leftovers += !newOnly;
                continue;
            }
            const Live* l = liveAt(x, y, -1.f);
            if (!l) continue;
            oldSeen += !newOnly;
            // Half faded, half the blue behind shows through.
            if (l->scale < 0.7f && q[2] > 60 && q[2] < 200) ++faintSeen;
        }
    EXPECT_EQ(leftovers, 0) << "pixels of the old scene outside its tiles";
    // At least an eighth of the screen, 98304 pixels, must still show the old scene; without this,
    // drawing none of it would pass the leftover check.
    EXPECT_GT(oldSeen, 768 * 1024 / 8);
    EXPECT_GT(faintSeen, 0);
}

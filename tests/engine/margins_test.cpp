// The margins beyond the picture: the scene's backdrop continued (each
// backdrop sprite's "margin/NAME" picture, or its own), never its props,
// blurred the more the farther out; made once per scene, and during a
// transition taken from the scene the picture shows most of.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "draw_recorder.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/margins.h"
#include "engine/scene/sprite.h"
#include "engine/scene/texture.h"
#include "engine/testing/headless.h"
#include "engine/transition/transition.h"

using namespace eng;

namespace {

struct Rgb {
    int r, g, b;
};

class Margins : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path("margin"));
        dir.png("sky.png", 768, 1024, 0x3080ffffu);
        // the sky's continuation, at half a pixel per unit as the generator
        // draws them: blue above, brown below its middle row
        const int w = kMarginsWide, h = kMarginsHigh;
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                const bool sky = y < h / 2;
                p[0] = sky ? 0 : 120, p[1] = sky ? 0 : 60, p[2] = sky ? 255 : 0, p[3] = 255;
            }
        ASSERT_TRUE(savePng(dir.path("margin/sky.png"), w, h, px));
        dir.png("cloud.png", 200, 100, 0xff0000ffu);
        dir.png("ledge.png", 100, 40, 0x00ff00ffu);
    }

    // A scene of the sky (backdrop), a cloud half out on the left (a prop)
    // and a ledge half out on the right (backdrop, with no continuation).
    std::unique_ptr<Scene> scene(bool withBackdrop = true) {
        auto s = Scene::create();
        Layer* layer = s->addChild(Layer::create());
        auto add = [&](const char* image, Vec2 at, bool backdrop) {
            Sprite* sp = layer->addChild(Sprite::create(image));
            sp->setPosition(at);
            sp->setBackdrop(backdrop && withBackdrop);
        };
        add("sky.png", {384, 512}, true);
        add("cloud.png", {0, 700}, false);
        add("ledge.png", {768, 300}, true);
        return s;
    }

    // The margin picture's pixel at scene point (x, y).
    static Rgb at(const Texture& t, float x, float y) {
        const Rect a = marginsArea({768, 1024});
        const int px = static_cast<int>((x - a.getMinX()) / a.size.width * t.getPixelsWide());
        const int py = static_cast<int>((a.getMaxY() - y) / a.size.height * t.getPixelsHigh());
        const uint8_t* p = &t.rgba()[(static_cast<size_t>(py) * t.getPixelsWide() + px) * 4];
        return {p[0], p[1], p[2]};
    }

    eng::testing::HeadlessEnv env;
    perch_test::ScratchDir dir{"margins"};
};

TEST_F(Margins, ContinueTheBackdropAndLeaveThePropsOut) {
    auto s = scene();
    std::shared_ptr<Texture> m = drawMargins(*s);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getPixelsWide(), kMarginsWide);
    EXPECT_EQ(m->getPixelsHigh(), kMarginsHigh);
    EXPECT_TRUE(m->isOpaque());
    EXPECT_EQ(marginsArea({768, 1024}), (Rect{-768, -512, 2304, 2048}));

    // far above and below the picture: the continuation's sky and soil
    const Rgb high = at(*m, -600, 1450), low = at(*m, 1300, -400);
    EXPECT_LT(high.r, 10);
    EXPECT_GT(high.b, 245);
    EXPECT_NEAR(low.r, 120, 3);
    EXPECT_NEAR(low.g, 60, 3);
    EXPECT_LT(low.b, 10);
    // the ledge goes on past the right edge as it is drawn, a little softened
    const Rgb ledge = at(*m, 790, 300);
    EXPECT_GT(ledge.g, 150);
    EXPECT_LT(ledge.b, 60);
    // the cloud (a prop) is nowhere, not even where it lay beyond the edge
    for (int y = 0; y < m->getPixelsHigh(); ++y)
        for (int x = 0; x < m->getPixelsWide(); ++x) {
            const uint8_t* p = &m->rgba()[(static_cast<size_t>(y) * m->getPixelsWide() + x) * 4];
            ASSERT_FALSE(p[0] > 200 && p[1] < 80 && p[2] < 80) << "red at " << x << ", " << y;
        }
}

// The line between sky and soil at the continuation's middle (scene y 512)
// goes on as drawn just beside the picture and is a broad wash far out.
TEST_F(Margins, AreBlurredTheMoreTheFartherFromThePicture) {
    auto s = scene();
    std::shared_ptr<Texture> m = drawMargins(*s);
    ASSERT_NE(m, nullptr);
    auto blend = [&](float x) {
        // rows (4 design units each) between pure sky and pure soil
        int mixed = 0;
        for (float y = 350; y <= 680; y += 4) {
            const Rgb c = at(*m, x, y);
            mixed += c.b > 20 && c.b < 235;
        }
        return mixed;
    };
    const int near = blend(-10), far = blend(-700);
    EXPECT_LE(near, 1);
    EXPECT_GE(far, 8);
}

TEST_F(Margins, ASceneWithoutBackdropHasNoneAndAScenesOwnAreMadeOnce) {
    auto bare = scene(false);
    EXPECT_EQ(drawMargins(*bare), nullptr);
    EXPECT_EQ(bare->getMargins(), nullptr);
    auto s = scene();
    const std::shared_ptr<Texture>& first = s->getMargins();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s->getMargins().get(), first.get());
}

// A renderer that shows margins, recording what the director hands it.
class MarginRecorder : public perch_test::RecordingRenderer {
public:
    bool showsMargins() const override { return true; }
    void setMargins(std::shared_ptr<Texture> picture) override { given.push_back(picture.get()); }
    std::vector<const Texture*> given;
};

class MarginView : public RenderView {
public:
    explicit MarginView(MarginRecorder* r) : r_(r) {}
    Size getFrameSize() const override { return {768, 1024}; }
    Renderer& renderer() override { return *r_; }
    const std::string& title() const override { return title_; }

private:
    MarginRecorder* r_;
    std::string title_;
};

TEST_F(Margins, ChangeOnceHalfwayThroughATransition) {
    auto recorder = std::make_unique<MarginRecorder>();
    MarginRecorder* r = recorder.get();
    Director* d = Director::getInstance();
    d->setRenderView(std::make_unique<MarginView>(r));
    Scene* before = env.runScene(scene());
    d->render();
    const Texture* old = before->getMargins().get();
    r->given.clear();
    auto next = scene();
    Scene* after = next.get();
    d->replaceScene(TransitionFade::create(1.f, std::move(next)));
    for (int f = 0; f < 70; ++f) {
        d->step(eng::kFrameSeconds);
        d->render();
    }
    EXPECT_EQ(d->getRunningScene(), after);
    const Texture* fresh = after->getMargins().get();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, old);
    // the old scene's until the picture is black, then the new one's, for good
    std::vector<const Texture*> changes;
    for (const Texture* t : r->given)
        if (changes.empty() || changes.back() != t) changes.push_back(t);
    EXPECT_EQ(changes, (std::vector<const Texture*>{old, fresh}));
    const size_t firstNew =
        std::find(r->given.begin(), r->given.end(), fresh) - r->given.begin();
    EXPECT_NEAR(static_cast<double>(firstNew), 30, 1.0);
}

}  // namespace

// `perch_samples --sample physics`: the engine without the game. A pile of boxes,
// planks, wedges and wheels falls onto a ground strip; sparks and a glowing
// ring of particles; two menu buttons (drop one more piece, next stage); a bar
// counting down to the next stage, which comes in with a tile fade or a fade.
// Every image is drawn in code, so the sample needs no asset files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/rules.h"
#include "engine/app/samples.h"
#include "engine/director.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/scene/texture.h"
#include "engine/transition/transition.h"
#include "engine/ui/menu.h"
#include "engine/ui/progress_timer.h"

namespace eng {

namespace {

// A stage's countdown starts here and the bar divides by it, so the bar opens at exactly 100
// percent.
constexpr float kStageSeconds = 6.f;

struct Rgba {
    uint8_t r, g, b, a;
};

// Calls fn once for each pixel and stores the RGBA bytes top row first, while fn sees y growing
// upwards. With h = 64, row 0 is asked for at y = 63.5 and the last row at y = 0.5.
std::shared_ptr<Texture> paint(const std::string& name, int w, int h,
                               const std::function<Rgba(float x, float y)>& fn) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // x, y in pixels from the bottom-left, at the pixel centre.
            Rgba c = fn(x + 0.5f, h - y - 0.5f);
            size_t i = (static_cast<size_t>(y) * w + x) * 4;
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
            px[i + 3] = c.a;
        }
    return std::make_shared<Texture>(name, w, h, std::move(px));
}

Rgba shade(Rgba c, float k) {
    // The clamp comes before the cast because a float outside a byte's range has no defined
    // conversion. The fraction is dropped: 205 at k = 0.55 is 112.75 and becomes 112.
    auto f = [k](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * k, 0.f, 255.f)); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

// A crate: a fill with a darker rim and a diagonal brace.
std::shared_ptr<Texture> crate(int w, int h, Rgba base) {
    return paint("sample_crate", w, h, [=](float x, float y) {
        float rim = std::min({x, y, w - x, h - y});
        if (rim < 4.f) return shade(base, 0.55f);
        // The distance to the bottom-left to top-right diagonal, measured straight up rather than
        // at right angles. Both sides must exceed 60 for a brace, so the 200 x 30 planks and the
        // 60 high ground go without.
        float brace = std::fabs(y - x * static_cast<float>(h) / static_cast<float>(w));
        if (brace < 3.f && w > 60 && h > 60) return shade(base, 0.75f);
        // Soft horizontal bands between 0.8 and 1.0 of the base colour, repeating about every 18
        // pixels.
        return shade(base, 0.9f + 0.1f * std::sin(y * 0.35f));
    });
}

// The outline has to match the triangle that dropPiece gives the body. For 100 x 80 the half width
// runs from 50 at the bottom to 0 at the top.
std::shared_ptr<Texture> wedge(int w, int h, Rgba base) {
    return paint("sample_wedge", w, h, [=](float x, float y) {
        // Apex at the top centre.
        float half = 0.5f * w * (1.f - y / h);
        float d = half - std::fabs(x - 0.5f * w);
        if (d < 0.f) return Rgba{0, 0, 0, 0};
        return d < 3.f || y < 3.f ? shade(base, 0.6f) : base;
    });
}

// The picture is 2r on a side, so its edge is that of a circle body of radius r. The spokes break
// the symmetry and let a rolling wheel be seen to turn.
std::shared_ptr<Texture> wheel(int r, Rgba base) {
    return paint("sample_wheel", 2 * r, 2 * r, [=](float x, float y) {
        float d = std::hypot(x - r, y - r);
        if (d > r) return Rgba{0, 0, 0, 0};
        if (d > r - 5.f || d < 5.f) return shade(base, 0.5f);
        if (std::fabs(x - r) < 2.f || std::fabs(y - r) < 2.f) return shade(base, 0.7f);
        return base;
    });
}

std::shared_ptr<Texture> glow() {
    return paint("sample_glow", 32, 32, [](float x, float y) {
        float d = std::hypot(x - 16.f, y - 16.f) / 16.f;
        float a = std::clamp(1.f - d, 0.f, 1.f);
        // Squaring makes the edge fade softly: halfway out a is 0.5, which gives an alpha of 63
        // rather than 127.
        return Rgba{255, 255, 255, static_cast<uint8_t>(255.f * a * a)};
    });
}

// A rounded button with a glyph: '+' or '>'.
std::shared_ptr<Texture> button(char glyph, bool pressed) {
    const int w = 120, h = 64;
    Rgba face = pressed ? Rgba{250, 190, 60, 255} : Rgba{70, 150, 230, 255};
    return paint(std::string("sample_button_") + glyph + (pressed ? "_on" : ""), w, h, [=](float x, float y) {
        // How far the point lies beyond the centre lines of the rounded corners, 12 pixels in from
        // each edge; zero in between. At (2.5, 2.5) both are 9.5, their hypot is 13.4, and the
        // pixel is cut away.
        float rx = std::max({12.f - x, x - (w - 12.f), 0.f});
        float ry = std::max({12.f - y, y - (h - 12.f), 0.f});
        if (std::hypot(rx, ry) > 12.f) return Rgba{0, 0, 0, 0};
        float cx = x - w * 0.5f, cy = y - h * 0.5f;
        // The plus is two crossed bars, 8 by 36. Any other glyph gets the arrow, whose half height
        // shrinks from 16 at its left side to 0.4 at its tip.
        bool mark = glyph == '+' ? (std::fabs(cx) < 4.f && std::fabs(cy) < 18.f) ||
                                       (std::fabs(cy) < 4.f && std::fabs(cx) < 18.f)
                                 : (cx > -12.f && cx < 14.f && std::fabs(cy) < 16.f - (cx + 12.f) * 0.6f);
        if (mark) return Rgba{255, 255, 255, 255};
        return std::hypot(rx, ry) > 8.f || y < 6.f ? shade(face, 0.7f) : face;
    });
}

// Only 4 x 128 pixels, stretched over the screen by init, whose scale divides by these same two
// numbers.
std::shared_ptr<Texture> gradient(Rgba top, Rgba bottom) {
    return paint("sample_sky", 4, 128, [=](float, float y) {
        float t = y / 128.f;
        auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(b + (a - b) * t); };
        return Rgba{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255};
    });
}

// Sparks rise at about 260 and are pulled back at 300, so a typical one peaks after 0.87 seconds,
// some 113 units up, and fades out on the way down.
const char* const kSparksPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>maxParticles</key><real>120</real>
  <key>duration</key><real>-1</real>
  <key>particleLifespan</key><real>1.6</real><key>particleLifespanVariance</key><real>0.4</real>
  <key>angle</key><real>90</real><key>angleVariance</key><real>18</real>
  <key>speed</key><real>260</real><key>speedVariance</key><real>40</real>
  <key>gravityx</key><real>0</real><key>gravityy</key><real>-300</real>
  <key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.75</real>
  <key>startColorBlue</key><real>0.2</real><key>startColorAlpha</key><real>1</real>
  <key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>0.2</real>
  <key>finishColorBlue</key><real>0.1</real><key>finishColorAlpha</key><real>0</real>
  <key>startParticleSize</key><real>22</real><key>startParticleSizeVariance</key><real>6</real>
  <key>finishParticleSize</key><real>6</real>
  <key>sourcePositionVariancex</key><real>6</real><key>sourcePositionVariancey</key><real>0</real>
  <key>blendFuncSource</key><real>770</real><key>blendFuncDestination</key><real>1</real>
  <key>emitterType</key><real>0</real>
  <key>textureFileName</key><string>sample_glow</string>
</dict></plist>)";

// Particles start anywhere on a circle of radius 70 and spiral in to radius 20, turning 80 degrees
// in their 2 seconds.
const char* const kRingPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>maxParticles</key><real>60</real>
  <key>duration</key><real>-1</real>
  <key>particleLifespan</key><real>2</real>
  <key>angle</key><real>0</real><key>angleVariance</key><real>180</real>
  <key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.95</real>
  <key>startColorBlue</key><real>0.6</real><key>startColorAlpha</key><real>0.9</real>
  <key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>0.6</real>
  <key>finishColorBlue</key><real>0.2</real><key>finishColorAlpha</key><real>0</real>
  <key>startParticleSize</key><real>30</real><key>finishParticleSize</key><real>-1</real>
  <key>blendFuncSource</key><real>770</real><key>blendFuncDestination</key><real>1</real>
  <key>emitterType</key><real>1</real>
  <key>maxRadius</key><real>70</real><key>minRadius</key><real>20</real>
  <key>rotatePerSecond</key><real>40</real>
  <key>textureFileName</key><string>sample_glow</string>
</dict></plist>)";

// Declared early because a layer builds the next stage, and building a stage needs the complete
// layer class below.
std::unique_ptr<Scene> makeStage(int stage);

// One stage of the sample. init builds the picture, the timers and the buttons; the countdown or
// the next button then calls advance, which replaces the whole scene with a new stage, so no state
// but the stage number is carried over.
class SampleLayer : public Layer {
public:
    explicit SampleLayer(int stage) : stage_(stage) {}

    bool init() override {
        if (!Layer::init()) return false;
        // Read first, since addEffects and addControls place everything by it.
        vs_ = Director::getInstance()->getVisibleSize();
        bool odd = stage_ % 2 != 0;
        auto sky = Sprite::create();
        sky->setTexture(odd ? gradient({30, 30, 80, 255}, {120, 80, 140, 255})
                            : gradient({90, 160, 230, 255}, {200, 230, 250, 255}));
        sky->setScale(vs_.width / 4.f, vs_.height / 128.f);
        sky->setPosition(vs_.width * 0.5f, vs_.height * 0.5f);
        addChild(std::move(sky), -1);

        auto ground = Sprite::create();
        ground->setTexture(crate(static_cast<int>(vs_.width - 40.f), 60, {110, 170, 80, 255}));
        ground->setPosition(vs_.width * 0.5f, 100.f);
        // The box takes its size from the sprite, so this must follow setTexture. It is not
        // dynamic: pieces land on it without moving it.
        auto gb = PhysicsBody::createBox(ground->getContentSize());
        gb->setDynamic(false);
        gb->setName("sample ground");
        ground->setPhysicsBody(std::move(gb));
        addChild(std::move(ground));

        addEffects();
        addControls();

        // The pile comes down one piece at a time.
        schedule([this](float) { dropPiece(); }, 0.15f, "drop");
        // From here on update uses bar_, which addControls must have set by now.
        scheduleUpdate();
        return true;
    }

    void update(float dt) override { countDown(dt); }

private:
    // Both systems share one glow picture. A config that fails to parse only leaves its effect
    // out; the stage goes on without it.
    void addEffects() {
        auto tex = glow();
        ParticleConfig sparks, ring;
        if (parseParticleConfig(kSparksPlist, "sample sparks", sparks)) {
            auto ps = ParticleSystem::createWithConfig(sparks, tex);
            // The ground is centred at 100 and is 60 high, so 130 puts the sparks on its top edge.
            ps->setPosition(vs_.width * 0.85f, 130.f);
            addChild(std::move(ps), 2);
        }
        if (parseParticleConfig(kRingPlist, "sample ring", ring)) {
            auto ps = ParticleSystem::createWithConfig(ring, tex);
            ps->setPosition(vs_.width * 0.18f, vs_.height * 0.78f);
            addChild(std::move(ps), 0);
        }
    }

    void addControls() {
        auto drop = MenuItemImage::create(button('+', false), button('+', true),
                                          [this](Node*) { dropPiece(true); });
        // The layer takes ownership and hands back a plain pointer, good for placing the menu
        // afterwards.
        Menu* m1 = addChild(Menu::createWithItem(std::move(drop)), 5);
        m1->setPosition(90.f, vs_.height - 60.f);
        auto next = MenuItemImage::create(button('>', false), button('>', true),
                                          [this](Node*) { advance(); });
        Menu* m2 = addChild(Menu::createWithItem(std::move(next)), 5);
        m2->setPosition(vs_.width - 90.f, vs_.height - 60.f);

        auto frame = Sprite::create();
        // The 4 pixel rim leaves 312 x 28 inside, exactly the size of the fill that shares its
        // centre.
        frame->setTexture(paint("sample_bar_frame", 320, 36, [](float x, float y) {
            float rim = std::min({x, y, 320.f - x, 36.f - y});
            return rim < 4.f ? Rgba{40, 40, 40, 255} : Rgba{0, 0, 0, 90};
        }));
        frame->setPosition(vs_.width * 0.5f, vs_.height - 60.f);
        auto fill = Sprite::create();
        // Red at the left, green at the right. The bar empties towards the left, so its last part
        // is the red one.
        fill->setTexture(paint("sample_bar", 312, 28, [](float x, float) {
            float t = x / 312.f;
            return Rgba{static_cast<uint8_t>(230 - 120 * t), static_cast<uint8_t>(80 + 150 * t), 60, 255};
        }));
        auto bar = ProgressTimer::create(std::move(fill));
        bar->setType(ProgressTimer::Type::Bar);
        // The fixed point is the left edge and only the width changes, so the bar keeps its full
        // height as it shrinks.
        bar->setMidpoint({0.f, 0.f});
        bar->setBarChangeRate({1.f, 0.f});
        bar->setPercentage(100.f);
        bar->setPosition(vs_.width * 0.5f, vs_.height - 60.f);
        // Frame and bar share a z-order, so the frame goes in first to lie beneath.
        addChild(std::move(frame), 4);
        bar_ = addChild(std::move(bar), 4);
    }

    // Called by the timer until 14 pieces are down, and by the button with extra set, which passes
    // the limit. Both use one counter: three presses early on leave the timer only 11 pieces to
    // drop.
    void dropPiece(bool extra = false) {
        if (!extra && dropped_ >= 14) {
            unschedule("drop");
            return;
        }
        // Shape, colour, place and tilt all follow from k, so every stage drops the same sequence.
        int k = dropped_++;
        static const Rgba colours[] = {{205, 150, 90, 255}, {150, 200, 230, 255}, {220, 110, 90, 255},
                                       {170, 170, 175, 255}};
        Rgba c = colours[k % 4];
        // The remainder scatters pieces over the middle of the screen, from 0.3 to 0.7 of its
        // width: k = 0, 1, 2, 3 gives 0.3, 0.46, 0.62, 0.34.
        float x = vs_.width * (0.3f + 0.4f * static_cast<float>((k * 37) % 11) / 10.f);
        float y = vs_.height * 0.9f;
        auto s = Sprite::create();
        std::unique_ptr<PhysicsBody> body;
        switch (k % 4) {
            case 0:
                s->setTexture(crate(90, 90, c));
                body = PhysicsBody::createBox({90.f, 90.f});
                break;
            case 1: {
                s->setTexture(crate(200, 30, c));
                body = PhysicsBody::createBox({200.f, 30.f});
                break;
            }
            case 2: {
                s->setTexture(wedge(100, 80, c));
                body = PhysicsBody::create();
                // The corners of the 100 x 80 wedge picture, measured from its centre; change the
                // two together.
                Vec2 tri[3] = {{-50.f, -40.f}, {50.f, -40.f}, {0.f, 40.f}};
                body->addPolygon(tri, 3);
                break;
            }
            default:
                s->setTexture(wheel(32, c));
                body = PhysicsBody::createCircle(32.f);
                break;
        }
        s->setPosition(x, y);
        // A tilt from -15 to 14 degrees: k = 0 gives -15, k = 1 gives 8, k = 2 gives 1.
        s->setRotation(static_cast<float>((k * 23) % 30 - 15));
        s->setPhysicsBody(std::move(body));
        addChild(std::move(s), 1);
    }

    void countDown(float dt) {
        left_ -= dt;
        // The last frame usually overshoots zero, so the time is clamped for the bar. With 3
        // seconds left it shows 50.
        bar_->setPercentage(100.f * std::max(left_, 0.f) / kStageSeconds);
        if (left_ <= 0.f) advance();
    }

    void advance() {
        // The countdown and the button both lead here; the flag lets only the first of them start
        // a transition.
        if (leaving_) return;
        leaving_ = true;
        // Without this the spent countdown would go on calling in, and pieces could still drop
        // during the transition.
        unscheduleAllCallbacks();
        // Even stages leave with the tile fade, odd ones with the plain fade.
        std::unique_ptr<Scene> t;
        if (stage_ % 2 == 0) t = TransitionFadeDown::create(1.f, makeStage(stage_ + 1));
        else t = TransitionFade::create(1.f, makeStage(stage_ + 1));
        Director::getInstance()->replaceScene(std::move(t));
    }

    int stage_;
    Size vs_;
    int dropped_ = 0;
    float left_ = kStageSeconds;
    bool leaving_ = false;
    // Not owned: the bar belongs to the layer's children. Null until addControls has run.
    ProgressTimer* bar_ = nullptr;
};

// Never returns null: if the layer's init fails, the result is a scene with a physics world and
// nothing in it. The world must exist before gravity is set, hence createWithPhysics.
std::unique_ptr<Scene> makeStage(int stage) {
    auto scene = Scene::createWithPhysics();
    // The game's gravity: its piles behave as the levels' do.
    scene->getPhysicsWorld()->setGravity(perch::rules::kGravity);
    auto layer = std::make_unique<SampleLayer>(stage);
    if (!layer->init()) return scene;
    scene->addChild(std::move(layer));
    return scene;
}

// Registration is a side effect of initialising this constant, which nothing reads afterwards.
// Stage 0 is even, so the sample opens with the light sky.
[[maybe_unused]] const bool registered = registerSample("physics", [] { return makeStage(0); });

}  // namespace
}  // namespace eng

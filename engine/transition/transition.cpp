#include "engine/transition/transition.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/renderer.h"
#include "engine/scene/texture.h"

namespace eng {

namespace {

// Draws through another renderer, keeping only what falls inside `clip`.
// Axis-aligned quads are cut exactly (texture coordinates follow); a turned
// quad is drawn whole under the renderer's own clip, so that nothing of it
// shows outside its tile.
class ClipRenderer : public Renderer {
public:
    explicit ClipRenderer(Renderer& out) : out_(out) {}
    // The tile to draw in and the opacity it is drawn with.
    void setTile(const Rect& r, float alpha = 1.f) {
        clip_ = r;
        alpha_ = alpha;
    }

    void beginFrame(Size) override {}
    void endFrame() override {}

    void drawTexturedQuad(Texture& tex, const Rect& src, Vec2 bl, Vec2 br, Vec2 tr, Vec2 tl,
                          Color4F color, BlendMode blend) override {
        color.a *= alpha_;
        const float eps = 1e-3f;
        bool axisAligned = std::fabs(bl.y - br.y) < eps && std::fabs(bl.x - tl.x) < eps &&
                           std::fabs(br.x - tr.x) < eps && std::fabs(tl.y - tr.y) < eps;
        if (!axisAligned) {
            const float x0 = std::min({bl.x, br.x, tr.x, tl.x}), x1 = std::max({bl.x, br.x, tr.x, tl.x});
            const float y0 = std::min({bl.y, br.y, tr.y, tl.y}), y1 = std::max({bl.y, br.y, tr.y, tl.y});
            if (x1 <= clip_.getMinX() || x0 >= clip_.getMaxX() || y1 <= clip_.getMinY() ||
                y0 >= clip_.getMaxY())
                return;
            out_.setClip(&clip_);
            out_.drawTexturedQuad(tex, src, bl, br, tr, tl, color, blend);
            out_.setClip(nullptr);
            return;
        }
        float dx = br.x - bl.x, dy = tl.y - bl.y;
        if (dx == 0.f || dy == 0.f) return;
        // Parameter ranges (0..1 along bl->br and bl->tl) inside the clip.
        auto range = [](float a, float d, float lo, float hi, float& u0, float& u1) {
            float p = (lo - a) / d, q = (hi - a) / d;
            u0 = std::max(0.f, std::min(p, q));
            u1 = std::min(1.f, std::max(p, q));
            return u1 > u0;
        };
        float u0, u1, v0, v1;
        if (!range(bl.x, dx, clip_.getMinX(), clip_.getMaxX(), u0, u1)) return;
        if (!range(bl.y, dy, clip_.getMinY(), clip_.getMaxY(), v0, v1)) return;
        auto at = [&](float u, float v) { return Vec2{bl.x + u * dx, bl.y + v * dy}; };
        // v = 0 is the bottom edge of the quad, the last texture row.
        Rect s(src.origin.x + u0 * src.size.width, src.origin.y + (1.f - v1) * src.size.height,
               (u1 - u0) * src.size.width, (v1 - v0) * src.size.height);
        out_.drawTexturedQuad(tex, s, at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1), color, blend);
    }

    void fillRect(const Rect& r, Color4F color) override {
        color.a *= alpha_;
        float x0 = std::max(r.getMinX(), clip_.getMinX()), x1 = std::min(r.getMaxX(), clip_.getMaxX());
        float y0 = std::max(r.getMinY(), clip_.getMinY()), y1 = std::min(r.getMaxY(), clip_.getMaxY());
        if (x1 > x0 && y1 > y0) out_.fillRect(Rect(x0, y0, x1 - x0, y1 - y0), color);
    }

    // The tile is the clip; scenes set none of their own.
    void setClip(const Rect*) override {}

private:
    Renderer& out_;
    Rect clip_;
    float alpha_ = 1.f;
};

}  // namespace

TransitionScene::TransitionScene(float duration, std::unique_ptr<Scene> in)
    : duration_(duration > 0.f ? duration : 0.f), in_(std::move(in)) {}

void TransitionScene::setOutScene(std::unique_ptr<Scene> out) { out_ = std::move(out); }

void TransitionScene::advance(float dt) {
    if (dt > 0.f) elapsed_ += dt;
    // Sixty frames of 1/60 s make one second, whatever the float rounding.
    if (duration_ - elapsed_ < 1e-4f) elapsed_ = duration_;
}

void TransitionScene::visit(Renderer& r, const Affine& parentToWorld) {
    (void)parentToWorld;
    float t = duration_ > 0.f ? std::clamp(elapsed_ / duration_, 0.f, 1.f) : 1.f;
    drawTransition(r, t);
}

const Scene* TransitionScene::backdropScene() const {
    const Scene* shown = elapsed_ * 2.f < duration_ && out_ ? out_.get() : in_.get();
    return shown ? shown->backdropScene() : this;
}

// ---- fade -------------------------------------------------------------------------

std::unique_ptr<TransitionFade> TransitionFade::create(float duration, std::unique_ptr<Scene> in,
                                                       Color3B color) {
    return std::make_unique<TransitionFade>(duration, std::move(in), color);
}

TransitionFade::TransitionFade(float duration, std::unique_ptr<Scene> in, Color3B color)
    : TransitionScene(duration, std::move(in)), color_(color) {}

void TransitionFade::drawTransition(Renderer& r, float t) {
    // First half: the old scene goes under the colour; second half: the new one comes out of it.
    Scene* shown = t < 0.5f ? out_.get() : in_.get();
    float alpha = t < 0.5f ? t * 2.f : (1.f - t) * 2.f;
    if (shown) shown->visit(r, Affine::identity());
    Size vs = getContentSize();
    r.fillRect(Rect(0.f, 0.f, vs.width, vs.height),
               Color4F{color_.r / 255.f, color_.g / 255.f, color_.b / 255.f, std::clamp(alpha, 0.f, 1.f)});
}

// ---- tile fade, top to bottom -------------------------------------------------------

std::unique_ptr<TransitionFadeDown> TransitionFadeDown::create(float duration,
                                                               std::unique_ptr<Scene> in) {
    return std::make_unique<TransitionFadeDown>(duration, std::move(in));
}

TransitionFadeDown::TransitionFadeDown(float duration, std::unique_ptr<Scene> in)
    : TransitionScene(duration, std::move(in)) {}

float TransitionFadeDown::tileScale(int rowFromTop, float t) {
    // Rows start shrinking one after the other; each takes kRamp rows' worth of time.
    float front = t * static_cast<float>(kRows + kRamp);
    return std::clamp(1.f - (front - static_cast<float>(rowFromTop)) / static_cast<float>(kRamp), 0.f, 1.f);
}

int TransitionFadeDown::columns() const {
    Size vs = getContentSize();
    if (vs.height <= 0.f) return kRows;
    return std::max(1, static_cast<int>(std::lround(kRows * vs.width / vs.height)));
}

void TransitionFadeDown::drawTransition(Renderer& r, float t) {
    if (in_) in_->visit(r, Affine::identity());
    if (!out_ || t >= 1.f) return;
    Size vs = getContentSize();
    int cols = columns();
    float tw = vs.width / static_cast<float>(cols), th = vs.height / static_cast<float>(kRows);
    ClipRenderer clip(r);
    // Rows still whole are drawn in one go; shrinking rows tile by tile.
    int firstWhole = kRows;
    for (int k = kRows - 1; k >= 0 && tileScale(k, t) >= 1.f; --k) firstWhole = k;
    if (firstWhole < kRows) {
        clip.setTile(Rect(0.f, 0.f, vs.width, static_cast<float>(kRows - firstWhole) * th));
        out_->visit(clip, Affine::identity());
    }
    for (int k = 0; k < firstWhole; ++k) {
        float s = tileScale(k, t);
        if (s <= 0.f) continue;
        float y = vs.height - static_cast<float>(k + 1) * th;
        for (int c = 0; c < cols; ++c) {
            float x = static_cast<float>(c) * tw;
            float w = tw * s, h = th * s;
            // A tile fades as it shrinks, so that it is gone, not a speck, when it turns.
            clip.setTile(Rect(x + (tw - w) * 0.5f, y + (th - h) * 0.5f, w, h), s);
            out_->visit(clip, Affine::identity());
        }
    }
}

}  // namespace eng

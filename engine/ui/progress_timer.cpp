/*
 * Draws a sprite cut down to a percentage of itself, as one textured quad. The timer owns the
 * sprite without making it a child and uses it as the source of texture, size, colour, opacity and
 * blend mode. visibleRect() turns percentage, midpoint and change rate into a part of the content
 * rectangle, and draw() maps that part both onto the texture and through the node's transform.
 */
#include "engine/ui/progress_timer.h"

#include <algorithm>

#include "engine/platform/renderer.h"

namespace eng {

std::unique_ptr<ProgressTimer> ProgressTimer::create(std::unique_ptr<Sprite> sprite) {
    if (!sprite) return nullptr;
    auto t = std::make_unique<ProgressTimer>();
    if (!t->init()) return nullptr;
    t->setAnchorPoint({0.5f, 0.5f});
    t->setContentSize(sprite->getContentSize());
    t->sprite_ = std::move(sprite);
    return t;
}

void ProgressTimer::setPercentage(float p) {
    // NaN fails every comparison, so clamp would let it through.
    if (!(p == p)) p = 0.f;  // NaN
    percentage_ = std::clamp(p, 0.f, 100.f);
}

Rect ProgressTimer::visibleRect() const {
    Size cs = sprite_ ? sprite_->getContentSize() : Size();
    if (type_ != Type::Bar) return Rect(0.f, 0.f, cs.width, cs.height);
    float alpha = percentage_ / 100.f;
    // Along an axis with change rate 0 the whole sprite shows; with rate 1 the
    // shown part grows from the midpoint with the percentage.
    auto span = [alpha](float mid, float rate, float& lo, float& hi) {
        float r = std::clamp(rate, 0.f, 1.f);
        float m = std::clamp(mid, 0.f, 1.f);
        // a is the share of the axis shown. At 25 percent and rate 1 it is 0.25: midpoint 0 gives
        // 0 to 0.25, midpoint 0.5 gives 0.375 to 0.625. At rate 0.5 it is 0.625.
        float a = 1.f - r + r * alpha;
        lo = m - a * m;
        hi = m + a * (1.f - m);
    };
    float x0, x1, y0, y1;
    span(midpoint_.x, rate_.x, x0, x1);
    span(midpoint_.y, rate_.y, y0, y1);
    return Rect(x0 * cs.width, y0 * cs.height, (x1 - x0) * cs.width, (y1 - y0) * cs.height);
}

void ProgressTimer::draw(Renderer& r, const Affine& nodeToWorld) {
    if (!sprite_ || !sprite_->getTexture() || getOpacity() == 0) return;
    Rect v = visibleRect();
    if (v.size.width <= 0.f || v.size.height <= 0.f) return;
    Texture& tex = *sprite_->getTexture();
    Size cs = sprite_->getContentSize();
    if (cs.width <= 0.f || cs.height <= 0.f) return;
    float sx = tex.getPixelsWide() / cs.width, sy = tex.getPixelsHigh() / cs.height;
    // Texture rows run from the top.
    Rect src(v.getMinX() * sx, (cs.height - v.getMaxY()) * sy, v.size.width * sx, v.size.height * sy);
    Color3B c = sprite_->getColor();
    Color4F tint{c.r / 255.f, c.g / 255.f, c.b / 255.f,
                 (getOpacity() / 255.f) * (sprite_->getOpacity() / 255.f)};
    r.drawTexturedQuad(tex, src, nodeToWorld.apply({v.getMinX(), v.getMinY()}),
                       nodeToWorld.apply({v.getMaxX(), v.getMinY()}),
                       nodeToWorld.apply({v.getMaxX(), v.getMaxY()}),
                       nodeToWorld.apply({v.getMinX(), v.getMaxY()}), tint, sprite_->getBlendMode());
}

}  // namespace eng

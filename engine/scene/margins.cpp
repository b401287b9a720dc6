#include "engine/scene/margins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/platform/software_renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/scene/texture.h"

namespace eng {
namespace {

// Beside the picture the scenery goes on as drawn; from a picture's eighth
// out it turns into a wash of its colours, which is blurred at half the
// margin picture's resolution (three box passes, close to a Gaussian of
// about 11 design units; cheap enough for a phone to make at a scene change).
constexpr int kFarRadius = 3;         // pixels of the half-size picture
constexpr float kFarFrom = 96.f;      // margin pixels from the picture's edge

// Draws the backdrop sprites of the subtree in drawing order; `toMargins`
// takes scene points to the margin picture's scene units.
void drawBackdrop(Renderer& r, const Node& node, const Affine& parentToMargins) {
    if (!node.isVisible() || node.isPendingRemoval()) return;
    const Affine world = parentToMargins * node.getNodeToParentTransform();
    const auto& children = node.getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        drawBackdrop(r, *children[i], world);
    const auto* sprite = dynamic_cast<const Sprite*>(&node);
    if (node.isBackdrop() && sprite && sprite->getTexture()) {
        const Size cs = sprite->getContentSize();
        std::shared_ptr<Texture> wide =
            TextureCache::getInstance()->addImageIfAny("margin/" + sprite->getFileName());
        Texture& tex = wide ? *wide : *sprite->getTexture();
        // A continuation covers its picture, a width more to each side and
        // half a height more above and below.
        const float x0 = wide ? -cs.width : 0.f, x1 = wide ? 2.f * cs.width : cs.width;
        const float y0 = wide ? -0.5f * cs.height : 0.f, y1 = wide ? 1.5f * cs.height : cs.height;
        const Rect src(0.f, 0.f, static_cast<float>(tex.getPixelsWide()),
                       static_cast<float>(tex.getPixelsHigh()));
        r.drawTexturedQuad(tex, src, world.apply({x0, y0}), world.apply({x1, y0}),
                           world.apply({x1, y1}), world.apply({x0, y1}), {1.f, 1.f, 1.f, 1.f},
                           BlendMode::Normal);
    }
    for (; i < children.size(); ++i) drawBackdrop(r, *children[i], world);
}

bool hasBackdrop(const Node& node) {
    if (node.isBackdrop()) return true;
    for (const auto& c : node.getChildren())
        if (hasBackdrop(*c)) return true;
    return false;
}

// One box pass of radius r along rows (step 4 bytes) or columns, edges clamped.
void boxPass(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int w, int h, int r,
             bool rows) {
    const int n = rows ? w : h, lines = rows ? h : w;
    const size_t step = rows ? 4 : static_cast<size_t>(w) * 4;
    const int width = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        const size_t base = rows ? static_cast<size_t>(line) * w * 4 : static_cast<size_t>(line) * 4;
        for (int ch = 0; ch < 3; ++ch) {
            auto at = [&](int i) { return in[base + static_cast<size_t>(std::clamp(i, 0, n - 1)) * step + ch]; };
            int sum = 0;
            for (int i = -r; i <= r; ++i) sum += at(i);
            for (int i = 0; i < n; ++i) {
                out[base + static_cast<size_t>(i) * step + ch] =
                    static_cast<uint8_t>((sum + width / 2) / width);
                sum += at(i + r + 1) - at(i - r);
            }
        }
    }
}

std::vector<uint8_t> blurred(const std::vector<uint8_t>& src, int w, int h, int r) {
    std::vector<uint8_t> a = src, b = src;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a, b, w, h, r, true);
        boxPass(b, a, w, h, r, false);
    }
    return a;
}

// Every 2 x 2 pixels averaged into one.
std::vector<uint8_t> halved(const std::vector<uint8_t>& src, int w, int h) {
    const int hw = w / 2, hh = h / 2;
    std::vector<uint8_t> out(static_cast<size_t>(hw) * hh * 4);
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                auto at = [&](int dx, int dy) {
                    return src[(static_cast<size_t>(2 * y + dy) * w + 2 * x + dx) * 4 + ch];
                };
                out[(static_cast<size_t>(y) * hw + x) * 4 + ch] =
                    static_cast<uint8_t>((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
            }
    return out;
}

// Where full-size pixel i of a row or column samples the half-size picture
// of n pixels along it, bilinear: the two pixels and the weight of the second.
struct HalfAxis {
    int p0, p1;
    float t;
};
std::vector<HalfAxis> halfAxis(int full, int n) {
    std::vector<HalfAxis> out(static_cast<size_t>(full));
    for (int i = 0; i < full; ++i) {
        const float f = std::clamp((i + 0.5f) / 2.f - 0.5f, 0.f, n - 1.f);
        const int p0 = static_cast<int>(f);
        out[static_cast<size_t>(i)] = {p0, std::min(p0 + 1, n - 1), f - p0};
    }
    return out;
}
// Channel `ch` of the half-size picture (hw pixels wide) there.
float sampleHalf(const std::vector<uint8_t>& half, int hw, const HalfAxis& x, const HalfAxis& y,
                 int ch) {
    auto at = [&](int xx, int yy) { return half[(static_cast<size_t>(yy) * hw + xx) * 4 + ch]; };
    return (at(x.p0, y.p0) * (1 - x.t) + at(x.p1, y.p0) * x.t) * (1 - y.t) +
           (at(x.p0, y.p1) * (1 - x.t) + at(x.p1, y.p1) * x.t) * y.t;
}

// std::lround of 0 <= v < 2^23 (a margin pixel's channel), without the call:
// the whole part, and one more from a half up (v minus its whole part is exact).
uint8_t roundChannel(float v) {
    const int whole = static_cast<int>(v);
    return static_cast<uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

}  // namespace

Rect marginsArea(Size visible) {
    return Rect(-visible.width, -0.5f * visible.height, 3.f * visible.width, 2.f * visible.height);
}

std::shared_ptr<Texture> drawMargins(const Scene& scene) {
    if (!hasBackdrop(scene)) return nullptr;
    const Size visible = scene.getContentSize();
    const Rect area = marginsArea(visible);
    const int w = kMarginsWide, h = kMarginsHigh;
    std::vector<uint8_t> sharp;
    {
        SoftwareRenderer r(w, h);
        r.beginFrame(area.size);
        Affine shift;
        shift.tx = -area.getMinX();
        shift.ty = -area.getMinY();
        drawBackdrop(r, scene, shift);
        r.endFrame();
        sharp.assign(r.pixels(), r.pixels() + static_cast<size_t>(w) * h * 4);
    }
    // Three parts of about equal weight, with a breath between them (a
    // slow phone's main thread would otherwise sit on them in one go).
    platform::breathe();
    const int hw = w / 2, hh = h / 2;
    const std::vector<uint8_t> far = blurred(halved(sharp, w, h), hw, hh, kFarRadius);
    platform::breathe();
    // The picture's place in margin pixels (rows from the top).
    const float px0 = w / 3.f, px1 = 2.f * w / 3.f, py0 = h / 4.f, py1 = 3.f * h / 4.f;
    // (a scene change makes this on a phone's main thread: every pixel
    // under the picture keeps the sharp one; the samples' places are worked
    // out once a row and once a column; a distance along one axis, or one of
    // kFarFrom or more, needs no hypot)
    const std::vector<HalfAxis> columns = halfAxis(w, hw), rows = halfAxis(h, hh);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const float cy = y + 0.5f;
        const float dy = std::max({py0 - cy, cy - py1, 0.f});
        for (int x = 0; x < w; ++x) {
            const float cx = x + 0.5f;
            const float dx = std::max({px0 - cx, cx - px1, 0.f});
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            out[i + 3] = 255;
            if (dx == 0.f && dy == 0.f) {
                std::copy(&sharp[i], &sharp[i + 3], &out[i]);
                continue;
            }
            const float d = dx == 0.f || dy >= kFarFrom   ? dy
                            : dy == 0.f || dx >= kFarFrom ? dx
                                                          : std::hypot(dx, dy);
            const float t = std::min(1.f, d / kFarFrom);
            const float k = t * t * (3.f - 2.f * t);
            for (int ch = 0; ch < 3; ++ch) {
                const float wash = sampleHalf(far, hw, columns[static_cast<size_t>(x)],
                                              rows[static_cast<size_t>(y)], ch);
                out[i + ch] = roundChannel(sharp[i + ch] + (wash - sharp[i + ch]) * k);
            }
        }
    }
    return std::make_shared<Texture>("margins", w, h, std::move(out));
}

}  // namespace eng

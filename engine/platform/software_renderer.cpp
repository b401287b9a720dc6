/*
 * Quads and rectangles are recorded as commands in pixel space, then painted together when the
 * frame ends. Each draw call converts scene units to pixels, flips y, applies the clip of that
 * moment and drops what can't be seen. At the end of the frame the picture is cut into bands of
 * rows, and threads replay the command list for each band in recorded order, so overlaps come out
 * as drawn. A quad row becomes a span of fixed-point texel steps, handed to a copy, nearest-texel
 * or filtered loop. beginFrame() must come before the draws, since it sets the scale and empties
 * the list.
 */
#include "engine/platform/software_renderer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/platform/image_codec.h"
#include "engine/scene/texture.h"

namespace eng {
namespace {

// x / 255, rounded, for x in 0..65535.
inline uint32_t div255(uint32_t x) {
    // Adding x >> 8 turns a division by 256 into one by 255. For 128 * 255 = 32640: plus 128 is
    // 32768, plus 128 is 32896, and the shift gives 128.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Values outside 0..1 saturate instead of wrapping in the later byte casts; 0.5 gives 127.5, which
// rounds to 128.
inline uint32_t toByte(float f) {
    return static_cast<uint32_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f));
}

// Narrows [lo, hi] to the x where 0 <= a + b*x <= 1; false when nothing is left.
inline bool clipUnit(double a, double b, double& lo, double& hi) {
    // With almost no slope the division would blow up; the value is the same along the row, so the
    // row is kept or rejected whole and lo and hi stay as they are.
    if (std::fabs(b) < 1e-12) return a >= 0.0 && a <= 1.0;
    // With a = -0.2 and b = 0.1 the range is x = 2 to 12. A negative b gives the two ends in
    // reverse order, hence the swap.
    double x0 = -a / b, x1 = (1.0 - a) / b;
    if (x0 > x1) std::swap(x0, x1);
    lo = std::max(lo, x0);
    hi = std::min(hi, x1);
    return lo <= hi;
}

// Channels are 0..255, held wide so that products need no casts. white speaks of the colour alone:
// a white tint may still have a below 255.
struct Tint {
    uint32_t r, g, b, a;
    bool white;
};

// One pixel: texel t (RGBA bytes in memory) over d.
template <bool Additive, bool Plain>
inline void blendPixel(uint8_t* d, const uint8_t* t, const Tint& c) {
    // Plain is the caller's promise that the tint changes nothing, so c is not read at all.
    uint32_t a = Plain ? t[3] : div255(t[3] * c.a);
    if (a == 0) return;
    uint32_t r = t[0], g = t[1], b = t[2];
    if (!Plain && !c.white) {
        r = div255(r * c.r);
        g = div255(g * c.g);
        b = div255(b * c.b);
    }
    // Adding light leaves the destination's alpha as it was, and the sums saturate at 255.
    if (Additive) {
        d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, d[0] + div255(r * a)));
        d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, d[1] + div255(g * a)));
        d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, d[2] + div255(b * a)));
        return;
    }
    if (a == 255) {
        std::memcpy(d, t, 3);
        d[3] = 255;
        return;
    }
    uint32_t ia = 255 - a;
    d[0] = static_cast<uint8_t>(div255(r * a + d[0] * ia));
    d[1] = static_cast<uint8_t>(div255(g * a + d[1] * ia));
    d[2] = static_cast<uint8_t>(div255(b * a + d[2] * ia));
    d[3] = static_cast<uint8_t>(a + div255(d[3] * ia));
}

// memcpy reads the four bytes without alignment or aliasing trouble.
inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// On a big-endian machine s >> 24 would fetch red instead of alpha.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

// Source over destination for an RGBA word (r in the low byte), two channels
// per multiply; the result's alpha is a + da * (1 - a).
inline uint32_t over(uint32_t s, uint32_t d, uint32_t a) {
    // Forcing the source's alpha byte to 255 lets the ordinary channel formula yield a + da * (1 -
    // a). Each 16-bit lane holds at most 255 * 255 + 128 = 65153 before the second rounding step
    // and 65407 after it, so nothing carries into its neighbour.
    uint32_t ia = 255 - a;
    s |= 0xFF000000u;
    uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
    uint32_t ga = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ga = ((ga + ((ga >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return rb | (ga << 8);
}

// The common case: normal blending, untinted, any opacity.
inline void overPixel(uint8_t* d, const uint8_t* t, uint32_t opacity) {
    uint32_t s = load32(t);
    uint32_t a = s >> 24;
    if (opacity != 255) a = div255(a * opacity);
    if (a == 0) return;
    // a can be 255 here just when both texel alpha and opacity are 255, so the stored word already
    // carries full alpha.
    if (a == 255) {
        store32(d, s);
        return;
    }
    store32(d, over(s, load32(d), a));
}

// Colour times alpha, alpha kept (r in the low byte).
inline uint32_t premultiply(uint32_t t) {
    // Rounded per channel as in div255(), so no colour channel ends up above alpha.
    uint32_t a = t >> 24;
    uint32_t rb = (t & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = div255(((t >> 8) & 0xFFu) * a);
    return rb | (g << 8) | (a << 24);
}

// p + (q - p) * w / 256 on all four bytes.
inline uint32_t lerp4(uint32_t p, uint32_t q, uint32_t w) {
    // w runs 0..255 and the weights add up to 256, so a lane reaches at most 65280 and w = 0
    // returns p exactly. From 100 to 200 with w = 64: (100 * 192 + 200 * 64) / 256 = 125. The odd
    // bytes need no shift back, as their results already lie in the high half of each lane.
    uint32_t iw = 256 - w;
    uint32_t rb = ((p & 0x00FF00FFu) * iw + (q & 0x00FF00FFu) * w) >> 8;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * iw + ((q >> 8) & 0x00FF00FFu) * w;
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// A run of n pixels on one row. The texel position starts at fx, fy and moves by dfx, dfy per
// pixel, with 65536 for one texel; sx0..sx1 and sy0..sy1 are the inclusive texels it may read.
struct Span {
    uint8_t* d;
    int n;
    const uint8_t* texels;
    int texW;
    int64_t fx, fy, dfx, dfy;
    int sx0, sx1, sy0, sy1;
};

template <bool Additive, bool Plain>
void drawSpan(const Span& s, const Tint& c) {
    // Untinted normal blending takes the word-at-a-time path, with c.a as opacity. What goes on
    // below is additive or coloured.
    if (!Additive && c.white) {
        uint8_t* d = s.d;
        int64_t fx = s.fx, fy = s.fy;
        for (int i = 0; i < s.n; ++i, d += 4, fx += s.dfx, fy += s.dfy) {
            // The shift rounds down, also below zero, and the clamp keeps rounding at the ends
            // from reading texels outside the source rectangle, such as a neighbour on the same
            // sheet.
            int ix = std::clamp(static_cast<int>(fx >> 16), s.sx0, s.sx1);
            int iy = std::clamp(static_cast<int>(fy >> 16), s.sy0, s.sy1);
            overPixel(d, s.texels + (static_cast<size_t>(iy) * s.texW + ix) * 4, c.a);
        }
        return;
    }
    uint8_t* d = s.d;
    int64_t fx = s.fx, fy = s.fy;
    if (s.dfy == 0) {
        // Unrotated: one texel row for the whole span.
        int iy = std::clamp(static_cast<int>(fy >> 16), s.sy0, s.sy1);
        const uint8_t* row = s.texels + static_cast<size_t>(iy) * s.texW * 4;
        for (int i = 0; i < s.n; ++i, d += 4, fx += s.dfx) {
            int ix = std::clamp(static_cast<int>(fx >> 16), s.sx0, s.sx1);
            blendPixel<Additive, Plain>(d, row + ix * 4, c);
        }
        return;
    }
    for (int i = 0; i < s.n; ++i, d += 4, fx += s.dfx, fy += s.dfy) {
        int ix = std::clamp(static_cast<int>(fx >> 16), s.sx0, s.sx1);
        int iy = std::clamp(static_cast<int>(fy >> 16), s.sy0, s.sy1);
        blendPixel<Additive, Plain>(d, s.texels + (static_cast<size_t>(iy) * s.texW + ix) * 4, c);
    }
}

// Enlarged images: bilinear filtering of premultiplied texels, so that the
// clear pixels around a shape do not darken its edge.
void drawSpanSmooth(const Span& s, const Tint& c, bool additive) {
    uint8_t* d = s.d;
    // Half a texel is 32768. A sample at 3.5, the centre of texel 3, becomes 3.0: texel 3 with
    // weight 0 for the next one.
    int64_t fx = s.fx - 32768, fy = s.fy - 32768;  // from texel centres
    auto texel = [&](int x, int y) {
        return premultiply(load32(s.texels + (static_cast<size_t>(y) * s.texW + x) * 4));
    };
    for (int i = 0; i < s.n; ++i, d += 4, fx += s.dfx, fy += s.dfy) {
        int x0 = static_cast<int>(fx >> 16), y0 = static_cast<int>(fy >> 16);
        // The top eight bits of the fraction: a quarter texel is 16384, giving a weight of 64.
        uint32_t wx = static_cast<uint32_t>((fx & 0xFFFF) >> 8);
        uint32_t wy = static_cast<uint32_t>((fy & 0xFFFF) >> 8);
        // The right and lower neighbours must be taken before x0 and y0 are clamped. At x0 = -1
        // with sx0 = 0 both columns become 0, the edge texel; clamping first would mix in column
        // 1.
        int x1 = std::clamp(x0 + 1, s.sx0, s.sx1), y1 = std::clamp(y0 + 1, s.sy0, s.sy1);
        x0 = std::clamp(x0, s.sx0, s.sx1);
        y0 = std::clamp(y0, s.sy0, s.sy1);
        uint32_t p = lerp4(lerp4(texel(x0, y0), texel(x1, y0), wx),
                           lerp4(texel(x0, y1), texel(x1, y1), wx), wy);
        // The sample is premultiplied, so opacity has to scale the colours as well as the alpha.
        uint32_t a = div255((p >> 24) * c.a);
        if (a == 0) continue;
        uint32_t r = div255((p & 0xFFu) * c.a), g = div255(((p >> 8) & 0xFFu) * c.a),
                 b = div255(((p >> 16) & 0xFFu) * c.a);
        if (!c.white) {
            r = div255(r * c.r);
            g = div255(g * c.g);
            b = div255(b * c.b);
        }
        // The colours already contain alpha, so they are added without another multiply.
        if (additive) {
            d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, d[0] + r));
            d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, d[1] + g));
            d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, d[2] + b));
            continue;
        }
        // Just the destination still needs weighting. The new alpha can't pass a + ia = 255.
        uint32_t ia = 255 - a;
        d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, r + div255(d[0] * ia)));
        d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, g + div255(d[1] * ia)));
        d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, b + div255(d[2] * ia)));
        d[3] = static_cast<uint8_t>(a + div255(d[3] * ia));
    }
}

}  // namespace

// Runs a job on each of `count` bands of the picture: the caller and up to
// three helper threads take bands one by one until none is left. Each pixel
// is worked out the same way whatever thread draws it, so the picture does
// not depend on the threads.
class BandPool {
public:
    // An unknown core count is reported as 0 and treated as one, which means no helpers; eight
    // cores give three. The threads start in the body, when all members they use have been
    // constructed.
    BandPool() {
        unsigned hw = std::thread::hardware_concurrency();
        int helpers = static_cast<int>(std::min(hw == 0 ? 1u : hw, 4u)) - 1;
        for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
    }
    // The flag is set under the lock so that a helper about to wait can't miss it. The joins must
    // finish before the mutex and condition variables are destroyed.
    ~BandPool() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }

    // Blocks until the job is done with, as helpers hold a pointer to it. The shared fields serve
    // one run at a time, so a job must not call run() itself.
    void run(int count, const std::function<void(int band)>& job) {
        if (threads_.empty()) {
            for (int i = 0; i < count; ++i) job(i);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            job_ = &job;
            count_ = count;
            next_.store(0);
            // Counts all helpers, even one that wakes too late to get a band. Otherwise such a
            // helper could still be reading the job after run() had returned, or take bands from
            // the next one.
            busy_ = static_cast<int>(threads_.size());
            ++generation_;
        }
        cv_.notify_all();
        take(job, count);
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return busy_ == 0; });
        job_ = nullptr;
    }

private:
    // fetch_add gives each band number to one thread. next_ runs past count at the end and is
    // reset by the next run.
    void take(const std::function<void(int)>& job, int count) {
        for (int i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) job(i);
    }
    void work() {
        // Compared with generation_, this makes a helper join each run once. A thread that starts
        // up after the first run was announced finds 1 instead of 0 and joins without needing the
        // notification.
        unsigned long seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            int count;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [&] { return quit_ || generation_ != seen; });
                if (quit_) return;
                seen = generation_;
                job = job_;
                count = count_;
            }
            take(*job, count);
            // Counting down under the lock also makes the helper's pixels visible to the caller,
            // which checks busy_ under the same lock.
            std::lock_guard<std::mutex> lock(m_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable cv_, done_;
    const std::function<void(int)>* job_ = nullptr;
    std::atomic<int> next_{0};
    int count_ = 0;
    unsigned long generation_ = 0;
    int busy_ = 0;
    bool quit_ = false;
};

// One recorded draw, in pixel space (x right, y down).
struct SoftwareRenderer::Command {
    // Kept as a bare pointer and read again when the frame is rasterised, so the texture must live
    // until endFrame() has returned.
    const Texture* texture = nullptr;  // null: a solid rectangle
    Rect src;
    // The corner bl, the edges from it to br (e1) and to tl (e2), and their cross product.
    double ox = 0, oy = 0, e1x = 0, e1y = 0, e2x = 0, e2y = 0, det = 1;
    int y0 = 0, y1 = -1;  // rows touched, inclusive
    int x0 = 0, x1 = -1;  // columns touched, inclusive
    Tint tint{255, 255, 255, 255, true};
    bool additive = false;
    bool opaque = false;
    uint8_t solid[4] = {0, 0, 0, 0};
};

// pitch_ is computed from w_, which relies on w_ being declared first in the class.
SoftwareRenderer::SoftwareRenderer(int width, int height)
    : w_(width),
      h_(height),
      pitch_(w_ * 4),
      pool_(std::make_unique<BandPool>()) {
    pixels_.resize(static_cast<size_t>(pitch_) * h_);
    setClip(nullptr);
}

// Defined here because destroying the members needs the full types BandPool and Command, which the
// header just declares.
SoftwareRenderer::~SoftwareRenderer() = default;

// A surface 1920 pixels wide showing 960 units gives a scale of 2; an empty visible size falls
// back to 1. Draws left over from an unfinished frame are discarded.
void SoftwareRenderer::beginFrame(Size visibleSize) {
    sx_ = visibleSize.width > 0 ? static_cast<float>(w_) / visibleSize.width : 1.f;
    sy_ = visibleSize.height > 0 ? static_cast<float>(h_) / visibleSize.height : 1.f;
    setClip(nullptr);
    commands_.clear();
}

void SoftwareRenderer::endFrame() {
    // Narrow bands keep the threads evenly busy when the sprites crowd together.
    constexpr int kRows = 32;
    // Rounded up, so 1000 rows make 32 bands, the last with rows 992 to 999. No two bands share a
    // row, which lets the threads write pixels without a lock.
    pool_->run((h_ + kRows - 1) / kRows, [&](int band) {
        int r0 = band * kRows, r1 = std::min(h_, r0 + kRows);
        rasterise(r0, r1);
    });
    // The threads read the list, so it may be emptied only after run() has returned.
    commands_.clear();
}

void SoftwareRenderer::drawTexturedQuad(Texture& texture, const Rect& src, Vec2 bl, Vec2 br,
                                        Vec2 tr, Vec2 tl, Color4F color, BlendMode blend) {
    (void)tr;  // quads are affine images of rectangles: tr = br + tl - bl
    // drawQuadRows() clamps to texture size - 1, which needs at least one texel each way.
    if (texture.getPixelsWide() <= 0 || texture.getPixelsHigh() <= 0) return;
    Command c;
    c.tint = {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a), false};
    if (c.tint.a == 0) return;
    c.tint.white = c.tint.r == 255 && c.tint.g == 255 && c.tint.b == 255;
    c.texture = &texture;
    c.src = src;
    c.additive = blend == BlendMode::Additive;
    c.opaque = texture.isOpaque();
    c.ox = bl.x * sx_;
    // Scene y runs up and rows run down, hence h_ minus the scaled y.
    c.oy = h_ - bl.y * sy_;
    c.e1x = br.x * sx_ - c.ox;
    c.e1y = h_ - br.y * sy_ - c.oy;
    c.e2x = tl.x * sx_ - c.ox;
    c.e2y = h_ - tl.y * sy_ - c.oy;
    c.det = c.e1x * c.e2y - c.e1y * c.e2x;
    // det is the quad's signed area in pixels. The rows are later divided by it, so a collapsed
    // quad is dropped here.
    if (std::fabs(c.det) < 1e-9) return;
    double xs[4] = {c.ox, c.ox + c.e1x, c.ox + c.e2x, c.ox + c.e1x + c.e2x};
    double ys[4] = {c.oy, c.oy + c.e1y, c.oy + c.e2y, c.oy + c.e1y + c.e2y};
    double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    // A row counts when its centre, y + 0.5, lies inside: from 10.2 to 20.2 that is rows 10 to 19.
    c.y0 = std::max(clipY0_, static_cast<int>(std::ceil(minY - 0.5)));
    c.y1 = std::min(clipY1_, static_cast<int>(std::floor(maxY - 0.5)));
    // The columns take just the clip, since slanted edges start and end elsewhere on each row;
    // drawQuadRows() narrows them.
    c.x0 = clipX0_;
    c.x1 = clipX1_;
    if (c.y0 > c.y1 || c.x0 > c.x1 || maxX < c.x0 || minX > c.x1 + 1) return;
    commands_.push_back(c);
}

void SoftwareRenderer::fillRect(const Rect& r, Color4F color) {
    Command c;
    c.solid[0] = static_cast<uint8_t>(toByte(color.r));
    c.solid[1] = static_cast<uint8_t>(toByte(color.g));
    c.solid[2] = static_cast<uint8_t>(toByte(color.b));
    c.solid[3] = static_cast<uint8_t>(toByte(color.a));
    if (c.solid[3] == 0) return;
    // Columns whose centres are inside: 10 to 20 at scale 1 gives 10 to 19.
    c.x0 = std::max(clipX0_, static_cast<int>(std::ceil(r.getMinX() * sx_ - 0.5)));
    c.x1 = std::min(clipX1_, static_cast<int>(std::floor(r.getMaxX() * sx_ - 0.5)));
    // The flip makes the upper edge, getMaxY(), the first row. With h_ = 100, y from 10 to 30
    // fills rows 70 to 89.
    c.y0 = std::max(clipY0_, static_cast<int>(std::ceil(h_ - r.getMaxY() * sy_ - 0.5)));
    c.y1 = std::min(clipY1_, static_cast<int>(std::floor(h_ - r.getMinY() * sy_ - 0.5)));
    if (c.x0 > c.x1 || c.y0 > c.y1) return;
    commands_.push_back(c);
}

// Replaces the previous clip instead of intersecting with it. Commands store their clipped bounds,
// so draws already recorded keep the old one. A clip off the surface leaves an empty range, and
// later draws are dropped.
void SoftwareRenderer::setClip(const Rect* clip) {
    if (!clip) {
        clipX0_ = 0, clipX1_ = w_ - 1, clipY0_ = 0, clipY1_ = h_ - 1;
        return;
    }
    // The pixels whose centres lie inside, as for a filled rectangle.
    clipX0_ = std::max(0, static_cast<int>(std::ceil(clip->getMinX() * sx_ - 0.5)));
    clipX1_ = std::min(w_ - 1, static_cast<int>(std::floor(clip->getMaxX() * sx_ - 0.5)));
    clipY0_ = std::max(0, static_cast<int>(std::ceil(h_ - clip->getMaxY() * sy_ - 0.5)));
    clipY1_ = std::min(h_ - 1, static_cast<int>(std::floor(h_ - clip->getMinY() * sy_ - 0.5)));
}

// Runs on several threads at once: it may read the commands but write just its own rows. The rows
// are cleared first, as nothing of the last frame is kept.
void SoftwareRenderer::rasterise(int rowBegin, int rowEnd) {
    const uint8_t black[4] = {0, 0, 0, 255};
    uint32_t word;
    std::memcpy(&word, black, 4);
    for (int y = rowBegin; y < rowEnd; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels_.data() + static_cast<size_t>(y) * pitch_);
        std::fill(row, row + w_, word);
    }
    for (const Command& c : commands_) {
        int y0 = std::max(c.y0, rowBegin), y1 = std::min(c.y1, rowEnd - 1);
        if (y0 > y1) continue;
        if (c.texture)
            drawQuadRows(c, y0, y1);
        else
            fillRows(c, y0, y1);
    }
}

// The solid colour plays the part of a texel that is the same for each pixel; its alpha is already
// in it.
void SoftwareRenderer::fillRows(const Command& c, int y0, int y1) {
    Tint white{255, 255, 255, 255, true};
    for (int y = y0; y <= y1; ++y) {
        uint8_t* d = pixels_.data() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(c.x0) * 4;
        for (int x = c.x0; x <= c.x1; ++x, d += 4) blendPixel<false, true>(d, c.solid, white);
    }
}

void SoftwareRenderer::drawQuadRows(const Command& c, int y0, int y1) {
    const Texture& texture = *c.texture;
    const int texW = texture.getPixelsWide(), texH = texture.getPixelsHigh();
    const Rect& src = c.src;
    // Inclusive texel bounds: a source from 0.5 to 10.2 reads columns 0 to 10. Using sx0 as the
    // lower limit of sx1 leaves at least one column even for an empty source.
    const int sx0 = std::clamp(static_cast<int>(std::floor(src.getMinX())), 0, texW - 1);
    const int sx1 = std::clamp(static_cast<int>(std::ceil(src.getMaxX())) - 1, sx0, texW - 1);
    const int sy0 = std::clamp(static_cast<int>(std::floor(src.getMinY())), 0, texH - 1);
    const int sy1 = std::clamp(static_cast<int>(std::ceil(src.getMaxY())) - 1, sy0, texH - 1);
    const uint8_t* texels = texture.rgba().data();
    const Tint& tint = c.tint;
    const bool plain = tint.white && tint.a == 255;
    // Drawn well over its own size (e.g. on a large device), an image is
    // filtered; at about its size the nearest texel is sharper and faster.
    const double magX = std::hypot(c.e1x, c.e1y) / std::max(1e-6f, src.size.width);
    const double magY = std::hypot(c.e2x, c.e2y) / std::max(1e-6f, src.size.height);
    // Both directions must be enlarged: 100 x 100 texels drawn at 150 x 120 stay at nearest texel,
    // as the smaller factor is 1.2.
    const bool smooth = std::min(magX, magY) > 1.3;

    // u along bl->br, v along bl->tl, both linear in x on a row.
    const double ub = c.e2y / c.det, vb = -c.e1y / c.det;
    for (int y = y0; y <= y1; ++y) {
        double dy = y + 0.5 - c.oy;
        // u and v at x = 0 on this row, from inverting the edge matrix; adding ub * x and vb * x
        // gives them at any column.
        double ua = (-c.ox * c.e2y - dy * c.e2x) / c.det;
        double va = (c.e1x * dy + c.e1y * c.ox) / c.det;
        double lo = -1e30, hi = 1e30;
        if (!clipUnit(ua, ub, lo, hi) || !clipUnit(va, vb, lo, hi)) continue;
        // From edges to pixel centres: lo = 2 and hi = 12 give columns 2 to 11.
        int x0 = std::max(c.x0, static_cast<int>(std::ceil(lo - 0.5)));
        int x1 = std::min(c.x1, static_cast<int>(std::floor(hi - 0.5)));
        if (x0 > x1) continue;
        // Texel coordinates in 16.16 fixed point, stepped per pixel.
        double xc = x0 + 0.5;
        double tx = src.getMinX() + src.size.width * (ua + ub * xc);
        // v grows from the bottom edge while texture rows count from the top, hence 1 - v.
        double ty = src.getMinY() + src.size.height * (1.0 - (va + vb * xc));
        int64_t fx = static_cast<int64_t>(tx * 65536.0), fy = static_cast<int64_t>(ty * 65536.0);
        // 32 texels across 64 pixels give a step of 32768, half a texel.
        int64_t dfx = static_cast<int64_t>(src.size.width * ub * 65536.0);
        int64_t dfy = static_cast<int64_t>(-src.size.height * vb * 65536.0);
        Span span{pixels_.data() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x0) * 4,
                  x1 - x0 + 1, texels, texW, fx, fy, dfx, dfy, sx0, sx1, sy0, sy1};
        // An exact copy of an opaque texture row needs no blending at all.
        if (plain && c.opaque && !c.additive && dfy == 0 && dfx == 65536) {
            int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
            // memcpy has no per-pixel clamp, so the whole run must lie inside the source bounds;
            // otherwise the ordinary loops below draw the row.
            if (ix >= sx0 && ix + span.n - 1 <= sx1 && iy >= sy0 && iy <= sy1) {
                std::memcpy(span.d, texels + (static_cast<size_t>(iy) * texW + ix) * 4,
                            static_cast<size_t>(span.n) * 4);
                continue;
            }
        }
        // The template variant is chosen once per row, which keeps these tests out of the pixel
        // loops.
        if (smooth)
            drawSpanSmooth(span, tint, c.additive);
        else if (c.additive)
            plain ? drawSpan<true, true>(span, tint) : drawSpan<true, false>(span, tint);
        else
            plain ? drawSpan<false, true>(span, tint) : drawSpan<false, false>(span, tint);
    }
}

// Writes what was last rasterised; draws recorded since then are not in it until endFrame().
bool SoftwareRenderer::saveScreenshot(const std::string& path) {
    std::string error;
    if (!platform::encodePngFile(path, w_, h_, pixels_, error)) {
        log("screenshot: cannot write \"%s\": %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace eng

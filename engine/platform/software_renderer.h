// CPU renderer: draws into an RGBA picture (nearest texel, straight alpha),
// the same picture as the window renderer without any display. Draws are
// recorded during the frame and rasterised at endFrame(), in horizontal bands
// on up to four threads (one where there are no threads, as in a browser).
// The SDL backend draws its headless frames with it, the web backend every
// frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/renderer.h"

namespace eng {

class SoftwareRenderer : public Renderer {
public:
    // A black picture of width x height pixels.
    SoftwareRenderer(int width, int height);
    ~SoftwareRenderer() override;

    void beginFrame(Size visibleSize) override;
    void endFrame() override;
    void drawTexturedQuad(Texture& texture, const Rect& src, Vec2 bl, Vec2 br, Vec2 tr, Vec2 tl,
                          Color4F color, BlendMode blend) override;
    void fillRect(const Rect& r, Color4F color) override;
    void setClip(const Rect* clip) override;
    bool saveScreenshot(const std::string& path) override;
    float pixelsPerPoint() const override { return sx_ < sy_ ? sx_ : sy_; }

    // The last finished frame: RGBA bytes, rows from the top, width * 4 apart.
    const uint8_t* pixels() const { return pixels_.data(); }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    struct Command;
    void rasterise(int rowBegin, int rowEnd);
    void drawQuadRows(const Command& c, int y0, int y1);
    void fillRows(const Command& c, int y0, int y1);

    int w_, h_, pitch_;
    std::vector<uint8_t> pixels_;
    // Scene units to pixels (the visible size may differ from the surface size).
    float sx_ = 1.f, sy_ = 1.f;
    // The clip in pixels, inclusive; the whole surface when none is set.
    int clipX0_ = 0, clipX1_ = -1, clipY0_ = 0, clipY1_ = -1;
    std::vector<Command> commands_;
    std::unique_ptr<class BandPool> pool_;
};

}  // namespace eng

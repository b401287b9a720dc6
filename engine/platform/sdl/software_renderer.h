// Headless renderer: draws into an RGBA surface on the CPU (nearest texel,
// straight alpha), the same picture as the window renderer without any
// display. Draws are recorded during the frame and rasterised at endFrame(),
// in horizontal bands on up to four threads. Only the SDL backend includes
// this header.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/renderer.h"

namespace eng {

class SoftwareRenderer : public Renderer {
public:
    // Takes ownership of `target` (SDL_PIXELFORMAT_RGBA32).
    explicit SoftwareRenderer(SDL_Surface* target);
    ~SoftwareRenderer() override;

    void beginFrame(Size visibleSize) override;
    void endFrame() override;
    void drawTexturedQuad(Texture& texture, const Rect& src, Vec2 bl, Vec2 br, Vec2 tr, Vec2 tl,
                          Color4F color, BlendMode blend) override;
    void fillRect(const Rect& r, Color4F color) override;
    void setClip(const Rect* clip) override;
    bool saveScreenshot(const std::string& path) override;

private:
    struct Command;
    void rasterise(int rowBegin, int rowEnd);
    void drawQuadRows(const Command& c, int y0, int y1);
    void fillRows(const Command& c, int y0, int y1);

    SDL_Surface* target_;
    int w_, h_, pitch_;
    uint8_t* pixels_;
    // Scene units to pixels (the visible size may differ from the surface size).
    float sx_ = 1.f, sy_ = 1.f;
    // The clip in pixels, inclusive; the whole surface when none is set.
    int clipX0_ = 0, clipX1_ = -1, clipY0_ = 0, clipY1_ = -1;
    std::vector<Command> commands_;
    std::unique_ptr<class BandPool> pool_;
};

}  // namespace eng

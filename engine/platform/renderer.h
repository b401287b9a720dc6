// What nodes draw with. The SDL backend draws a window with SDL_Renderer, or,
// headless, an offscreen picture with the engine's own software rasteriser
// (software_renderer.h), which the web backend puts on the page's canvas;
// the null backend draws nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/base/types.h"

namespace eng {

class Texture;

class Renderer {
public:
    virtual ~Renderer() = default;
    // Design (visible) size the scene coordinates map onto.
    virtual void beginFrame(Size visibleSize) = 0;
    virtual void endFrame() = 0;
    // Draws `src` (texture pixels, origin top-left) of `texture` onto the
    // quad with scene-space corners bl, br, tr, tl, tinted by `color`
    // (alpha 0..1 included).
    virtual void drawTexturedQuad(Texture& texture, const Rect& src, Vec2 bl, Vec2 br, Vec2 tr,
                                  Vec2 tl, Color4F color, BlendMode blend) = 0;
    // Solid rectangle in scene space (transition fades, debug).
    virtual void fillRect(const Rect& r, Color4F color) = 0;
    // Until the next call, draws touch only pixels inside `clip` (scene
    // space); null draws everywhere again. beginFrame() clears it.
    virtual void setClip(const Rect* clip) = 0;
    // Writes the last finished frame as a PNG; false (and a log line) on failure.
    virtual bool saveScreenshot(const std::string& path) { (void)path; return false; }

    // Device pixels a scene point covers as the picture is shown (0 for a
    // renderer that shows nothing): with the design size it decides which
    // set of pictures is drawn (TextureCache::setArtScale).
    virtual float pixelsPerPoint() const { return 1.f; }
    // A renderer whose view may be of another shape than the picture draws
    // the margins beyond it (engine/scene/margins.h): the director hands it
    // the running scene's margin picture before each frame (the same one
    // until the scene changes; null: none, the margins are black).
    virtual bool showsMargins() const { return false; }
    virtual void setMargins(std::shared_ptr<Texture> picture) { (void)picture; }
};

class NullRenderer : public Renderer {
public:
    void beginFrame(Size) override {}
    void endFrame() override {}
    void drawTexturedQuad(Texture&, const Rect&, Vec2, Vec2, Vec2, Vec2, Color4F, BlendMode) override {}
    void fillRect(const Rect&, Color4F) override {}
    void setClip(const Rect*) override {}
    float pixelsPerPoint() const override { return 0.f; }
};

}  // namespace eng

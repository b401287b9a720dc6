// The browser's GPU renderer: WebGL through emscripten's GLES2. The page's
// canvas fills the whole screen at the device's own pixel size; the scene is
// drawn onto it as a picture of the design's shape, as large as it fits, and
// beyond it the scene's margin picture (engine/scene/margins.h) as plain
// textured quads, drawn again only when the scene's margins or the canvas
// change. The canvas keeps its pixels between frames, and a frame draws
// again only where its quads differ from the last one's (damage.h): a
// phone's GPU, and its battery, do the work of what moves, not of the whole
// screen.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/platform/damage.h"
#include "engine/platform/renderer.h"

namespace eng {

// Where the picture sits on a canvas of canvasW x canvasH pixels (origin top
// left): as large as it fits with the design's shape, centred.
struct PictureRect {
    int x = 0, y = 0, w = 1, h = 1;
};
PictureRect fitPicture(int canvasW, int canvasH, Size design);

class WebGlRenderer : public Renderer {
public:
    // A renderer on the page's canvas ("#canvas"), or null (and a log line)
    // when the browser gives no WebGL.
    static std::unique_ptr<WebGlRenderer> create();
    ~WebGlRenderer() override;

    void beginFrame(Size visibleSize) override;
    void endFrame() override;
    void drawTexturedQuad(Texture& texture, const Rect& src, Vec2 bl, Vec2 br, Vec2 tr, Vec2 tl,
                          Color4F color, BlendMode blend) override;
    void fillRect(const Rect& r, Color4F color) override;
    void setClip(const Rect* clip) override;
    float pixelsPerPoint() const override;
    bool showsMargins() const override { return true; }
    void setMargins(std::shared_ptr<Texture> picture) override;

    struct Upload;
    void forget(Upload* u) { uploads_.erase(u); }

private:
    struct Vertex;
    struct Batch;
    struct Drawn;
    enum class Blend { Opaque, Over, Add };
    WebGlRenderer() = default;
    bool init();
    bool makeResources();
    void dropUploads();
    // The texture's upload, and the number that tells it from every other
    // upload (GL reuses the names of deleted textures).
    unsigned texture(Texture& t, unsigned& serial);
    void quad(unsigned tex, unsigned serial, Blend blend, const Vec2 (&p)[4], const float (&uv)[4],
              Color4F c);
    // Draws what is recorded. `damage`: the frame's last flush, which draws
    // only the damaged parts of the picture (and the margins when they are
    // due); null draws everything recorded so far (a frame too large for one
    // upload, drawn whole).
    void flush(const DamageRegion* damage);
    void clear();
    void clearArea(int x, int y, int w, int h);
    // `upto`: the batches drawn are the first ones, up to that many.
    void drawBatches(const int (&area)[4], int ox, int oy, size_t upto = SIZE_MAX);
    // A frame that is the last one but for its last quad, a fill over the
    // whole picture that changed (a fade over scenes that stand still): the
    // picture under the fill is kept in a texture of its own (made at the
    // first such frame), so that each of them draws two quads, not a scene.
    bool overlaysLastFrame() const;
    void flushOverlay();
    // The areas of the canvas beyond the picture (x, y from the bottom left,
    // w, h), those that are not empty; and their quads, recorded last.
    int marginAreas(int (&areas)[4][4]) const;
    void recordMargins();
    void drawMargins();
    // GL state, set only when it changes.
    unsigned makeTexture(int w, int h, const void* pixels);
    void bindTexture(unsigned tex);
    void setBlend(Blend blend);
    void setScissor(int x, int y, int w, int h);
    // The picture's bottom row on the canvas, counted from the bottom as GL does.
    int glY() const { return canvasH_ - rect_.y - rect_.h; }

    int context_ = 0;
    enum class State { Live, Lost, Restored } state_ = State::Live;
    unsigned sceneProgram_ = 0;
    unsigned vertexBuffer_ = 0, indexBuffer_ = 0;
    unsigned bound_ = 0;
    Blend blend_ = Blend::Opaque;
    int scissor_[4] = {0, 0, -1, -1};
    int marginFirst_ = 0;    // the margins' first quad in vertices_
    int marginQuads_ = 0;    // how many this frame draws (0: none due)
    unsigned white_ = 0;
    unsigned nextSerial_ = 1;
    // This frame's quads and the last drawn frame's, in drawing order; the
    // whole picture is drawn again when the canvas's pixels are not the
    // last frame's (the first frame, a new size, a restored context, a frame
    // drawn in several uploads).
    std::vector<Drawn> drawn_, before_;
    bool redrawAll_ = true;
    bool clearAll_ = true;  // the canvas is new: cleared whole, margins included
    // The picture under a fade (overlaysLastFrame): its texture, its target,
    // its size, and whether it holds the last frame's picture under its fill.
    unsigned underTex_ = 0, underFbo_ = 0;
    int underW_ = 0, underH_ = 0;
    bool underValid_ = false;
    bool split_ = false;  // this frame needed more than one upload
    // The running scene's margin picture, and whether the margins must be
    // drawn again (a new picture, a cleared or resized canvas).
    std::shared_ptr<Texture> margins_;
    bool marginsDue_ = true;
    int canvasW_ = 0, canvasH_ = 0;
    bool fitted_ = false;
    bool cleared_ = false;  // this frame's targets were cleared
    PictureRect rect_;
    Size design_{768, 1024};
    // The clip of the draws to come, in picture pixels (GL's origin bottom
    // left): x, y, w, h; all of the picture when none is set.
    bool clipEmpty_ = false;
    int clip_[4] = {0, 0, 0, 0};
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::unordered_set<Upload*> uploads_;
};

}  // namespace eng

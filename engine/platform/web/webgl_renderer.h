// The browser's GPU renderer: WebGL through emscripten's GLES2. The page's
// canvas fills the whole screen at the device's own pixel size; the scene is
// drawn onto it as a picture of the design's shape, as large as it fits, and
// the picture's edges are carried out to the screen's edges (the margins).
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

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

    struct Upload;
    void forget(Upload* u) { uploads_.erase(u); }

private:
    struct Vertex;
    struct Batch;
    enum class Blend { Opaque, Over, Add };
    // A strip of the picture along one edge, drawn again into a texture of
    // its own, for the margin beyond that edge.
    struct Band {
        bool on = false;
        unsigned tex = 0, fbo = 0;
        int band[4] = {0, 0, 0, 0};    // in picture pixels: x, y (from the bottom), w, h
        int margin[4] = {0, 0, 0, 0};  // on the canvas, from the bottom left
    };
    WebGlRenderer() = default;
    bool init();
    bool makeResources();
    void dropUploads();
    void placeBands();
    unsigned texture(Texture& t);
    void quad(unsigned tex, Blend blend, const Vec2 (&p)[4], const float (&uv)[4], Color4F c);
    // `margins`: the frame's last flush, which draws the margins too.
    void flush(bool margins);
    void clear();
    void drawBatches(const int (&area)[4], int ox, int oy);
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
    unsigned sceneProgram_ = 0, marginProgram_ = 0;
    int marginRect_ = -1, marginTexel_ = -1;
    unsigned vertexBuffer_ = 0, indexBuffer_ = 0;
    unsigned bound_ = 0;
    Blend blend_ = Blend::Opaque;
    int scissor_[4] = {0, 0, -1, -1};
    int marginFirst_ = 0;  // the margins' first quad in vertices_
    unsigned white_ = 0;
    bool mipmaps_ = false;
    int canvasW_ = 0, canvasH_ = 0;
    bool fitted_ = false;
    bool cleared_ = false;  // this frame's targets were cleared
    PictureRect rect_;
    Size design_{768, 1024};
    // Above, below, left and right of the picture.
    Band bands_[4];
    // The clip of the draws to come, in picture pixels (GL's origin bottom
    // left): x, y, w, h; all of the picture when none is set.
    bool clipEmpty_ = false;
    int clip_[4] = {0, 0, 0, 0};
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::unordered_set<Upload*> uploads_;
};

}  // namespace eng

#include "engine/platform/web/webgl_renderer.h"

#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/base/log.h"
#include "engine/scene/margins.h"
#include "engine/scene/texture.h"

extern "C" {
// web_library.js
void perch_web_picture(int x, int y, int w, int h);
void perch_web_canvas_size(int* w, int* h);
void perch_web_frame_done();
}

namespace eng {

PictureRect fitPicture(int canvasW, int canvasH, Size design) {
    PictureRect r;
    canvasW = std::max(1, canvasW);
    canvasH = std::max(1, canvasH);
    const double s = std::min(canvasW / static_cast<double>(design.width),
                              canvasH / static_cast<double>(design.height));
    r.w = std::clamp(static_cast<int>(std::lround(design.width * s)), 1, canvasW);
    r.h = std::clamp(static_cast<int>(std::lround(design.height * s)), 1, canvasH);
    r.x = (canvasW - r.w) / 2;
    r.y = (canvasH - r.h) / 2;
    return r;
}

namespace {

constexpr char kCanvas[] = "#canvas";
// Quads in one upload: their vertices must stay within 16-bit indices.
constexpr int kMaxQuads = 8192;

// Texels and tints go in premultiplied, so that filtering does not darken
// the clear pixels around a shape and "blend" is one over the other.
constexpr char kSceneVertex[] = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos, 0.0, 1.0);
})";
constexpr char kSceneFragment[] = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; })";

unsigned compile(unsigned kind, const char* source) {
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// A program of the two shaders, compiled and linked without waiting for the
// GPU (asking how it went waits until it is done: linked() does, later).
// Attribute 0 is the position, 1 the texture point, 2 the colour.
unsigned link(const char* vertex, const char* fragment) {
    unsigned v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
    unsigned p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glBindAttribLocation(p, 0, "a_pos");
    glBindAttribLocation(p, 1, "a_uv");
    glBindAttribLocation(p, 2, "a_color");
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// Whether `p` linked; if not it goes, with a log line saying why.
bool linked(unsigned& p) {
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return true;
    char text[512] = {};
    glGetProgramInfoLog(p, sizeof text, nullptr, text);
    log("webgl: the shaders do not link: %s", text);
    glDeleteProgram(p);
    p = 0;
    return false;
}

unsigned newTexture(int w, int h, const void* pixels) {
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return t;
}

uint8_t toByte(float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); }

void releaseUpload(void* p);

}  // namespace

// What a Texture's backendHandle points at: its upload in one renderer. The
// entry outlives the renderer if need be (then it only frees itself).
struct WebGlRenderer::Upload {
    WebGlRenderer* owner = nullptr;
    unsigned tex = 0;
    unsigned serial = 0;
};

struct WebGlRenderer::Vertex {
    float x, y, u, v;
    uint8_t rgba[4];
};

// A run of quads drawn with one call: same texture, blending and clip (in
// picture pixels, GL's origin bottom left), and the picture pixels the quads
// may touch.
struct WebGlRenderer::Batch {
    unsigned tex;
    Blend blend;
    int clip[4];
    int first, count;  // quads
    float x0, y0, x1, y1;
};

// One quad of a frame as two frames are compared: the same texture upload,
// blending, clip and vertices draw the same pixels, within `area` (picture
// pixels, from the bottom left).
struct WebGlRenderer::Drawn {
    unsigned serial;
    Blend blend;
    int clip[4];
    Vertex v[4];
    PixelRect area;
    bool operator==(const Drawn& o) const {
        return serial == o.serial && blend == o.blend && std::equal(clip, clip + 4, o.clip) &&
               std::memcmp(v, o.v, sizeof v) == 0;
    }
    PixelRect box() const { return area; }
};

namespace {
void releaseUpload(void* p) {
    auto* u = static_cast<WebGlRenderer::Upload*>(p);
    if (u->owner) {
        u->owner->forget(u);
        glDeleteTextures(1, &u->tex);
    }
    delete u;
}
}  // namespace

// The page's start-up comes in slices that the browser gets to breathe
// between (a slow phone would otherwise sit for a long while on one task):
// the context is made, the shaders go to the GPU, and a task later, when they
// are compiled, the rest. (Reached from main by direct calls only, as the
// waits of this build must be: see web.cmake.)
std::unique_ptr<WebGlRenderer> WebGlRenderer::create() {
    std::unique_ptr<WebGlRenderer> r(new WebGlRenderer);
    if (!r->init()) return nullptr;
    emscripten_sleep(0);
    r->sceneProgram_ = link(kSceneVertex, kSceneFragment);
    emscripten_sleep(0);
    if (!r->makeResources()) return nullptr;
    return r;
}

bool WebGlRenderer::init() {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.alpha = false;
    a.depth = false;
    a.stencil = false;
    a.antialias = false;
    a.premultipliedAlpha = true;
    // Kept between frames, so that a frame draws only what changed.
    a.preserveDrawingBuffer = true;
    a.enableExtensionsByDefault = false;
    a.majorVersion = 2;
    context_ = emscripten_webgl_create_context(kCanvas, &a);
    if (context_ <= 0) {
        a.majorVersion = 1;
        context_ = emscripten_webgl_create_context(kCanvas, &a);
    }
    if (context_ <= 0) {
        log("webgl: the browser gives no WebGL context; drawing on the CPU");
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    // A phone may take the GPU's memory from a page in the background: then
    // everything is made and uploaded again once the browser gives it back.
    auto lost = [](int, const void*, void* self) -> EM_BOOL {
        static_cast<WebGlRenderer*>(self)->state_ = State::Lost;
        return EM_TRUE;  // asks the browser to restore the context
    };
    auto restored = [](int, const void*, void* self) -> EM_BOOL {
        static_cast<WebGlRenderer*>(self)->state_ = State::Restored;
        return EM_TRUE;
    };
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, lost);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, restored);
    return true;
}

// The programs (linked already, or now), buffers and targets of a fresh context.
bool WebGlRenderer::makeResources() {
    if (!sceneProgram_) sceneProgram_ = link(kSceneVertex, kSceneFragment);
    if (!linked(sceneProgram_)) return false;
    glUseProgram(sceneProgram_);
    glUniform1i(glGetUniformLocation(sceneProgram_, "u_tex"), 0);

    std::vector<uint16_t> indices(static_cast<size_t>(kMaxQuads) * 6);
    for (int q = 0; q < kMaxQuads; ++q) {
        const uint16_t v = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2),
                                  v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                 indices.data(), GL_STATIC_DRAW);
    // One vertex buffer, bound for good: the scene's quads, then the margins'.
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    for (unsigned i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(16));
    glClearColor(0.f, 0.f, 0.f, 1.f);
    // Texels go up premultiplied: WebGL's own UNPACK_PREMULTIPLY_ALPHA_WEBGL.
    glPixelStorei(0x9241, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    blend_ = Blend::Opaque;
    glEnable(GL_SCISSOR_TEST);
    scissor_[2] = -1;

    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = makeTexture(1, 1, white);
    fitted_ = false;
    redrawAll_ = true;
    clearAll_ = true;
    underTex_ = underFbo_ = 0;  // (a new context has neither)
    underW_ = underH_ = 0;
    underValid_ = false;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    vertices_.reserve(static_cast<size_t>(kMaxQuads) * 4);
    return true;
}

WebGlRenderer::~WebGlRenderer() {
    if (context_ <= 0) return;  // none was made
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    dropUploads();
    emscripten_webgl_destroy_context(context_);
}

// The textures' uploads are left to free themselves (and be made again).
void WebGlRenderer::dropUploads() {
    for (Upload* u : uploads_) {
        u->owner = nullptr;
        if (state_ == State::Live) glDeleteTextures(1, &u->tex);
    }
    uploads_.clear();
}

void WebGlRenderer::beginFrame(Size visibleSize) {
    design_ = visibleSize;
    if (state_ == State::Restored) {
        state_ = State::Lost;
        dropUploads();
        sceneProgram_ = 0;  // (the lost context's)
        if (makeResources()) state_ = State::Live;
    }
    vertices_.clear();
    batches_.clear();
    drawn_.clear();
    split_ = false;
    if (state_ != State::Live) return;
    int cw = 0, ch = 0;
    perch_web_canvas_size(&cw, &ch);
    cw = std::max(1, cw);
    ch = std::max(1, ch);
    if (cw != canvasW_ || ch != canvasH_ || !fitted_) {
        canvasW_ = cw;
        canvasH_ = ch;
        fitted_ = true;
        rect_ = fitPicture(cw, ch, design_);
        perch_web_picture(rect_.x, rect_.y, rect_.w, rect_.h);
        redrawAll_ = true;  // a canvas of a new size starts blank
        clearAll_ = true;
    }
    cleared_ = false;
    setClip(nullptr);
}

float WebGlRenderer::pixelsPerPoint() const {
    int cw = 0, ch = 0;
    perch_web_canvas_size(&cw, &ch);
    return fitPicture(cw, ch, design_).w / design_.width;
}

void WebGlRenderer::setMargins(std::shared_ptr<Texture> picture) {
    if (picture == margins_) return;
    margins_ = std::move(picture);
    marginsDue_ = true;
}

void WebGlRenderer::endFrame() {
    if (state_ != State::Live) {
        vertices_.clear();
        batches_.clear();
        return;
    }
    // The margins' quads go up with the scene's and are drawn last.
    if (static_cast<int>(vertices_.size()) > (kMaxQuads - 4) * 4) {
        split_ = true;
        flush(nullptr);
    }
    // A canvas cleared whole needs its margins again.
    if (clearAll_) marginsDue_ = true;
    recordMargins();
    if (overlaysLastFrame()) {
        before_.swap(drawn_);
        drawn_.clear();
        flushOverlay();
        perch_web_frame_done();
        return;
    }
    underValid_ = false;
    DamageRegion damage({0, 0, rect_.w, rect_.h});
    if (redrawAll_ || split_)
        damage.addAll();
    else
        addChanges(before_, drawn_, damage);
    before_.swap(drawn_);
    drawn_.clear();
    redrawAll_ = false;
    flush(&damage);
    perch_web_frame_done();
}

unsigned WebGlRenderer::texture(Texture& t, unsigned& serial) {
    auto* u = static_cast<Upload*>(t.backendHandle);
    if (u && u->owner == this) {
        serial = u->serial;
        return u->tex;
    }
    if (u) {
        releaseUpload(u);
        t.backendHandle = nullptr;
    }
    const std::vector<uint8_t>& rgba = t.rgba();
    const size_t n = static_cast<size_t>(t.getPixelsWide()) * t.getPixelsHigh() * 4;
    if (rgba.size() < n) return 0;
    // The browser premultiplies the texels as they go up (set in
    // makeResources), far faster than a copy here would.
    u = new Upload{this, makeTexture(t.getPixelsWide(), t.getPixelsHigh(), rgba.data()),
                   nextSerial_++};
    uploads_.insert(u);
    t.backendHandle = u;
    t.releaseBackendHandle = &releaseUpload;
    serial = u->serial;
    return u->tex;
}

void WebGlRenderer::quad(unsigned tex, unsigned serial, Blend blend, const Vec2 (&p)[4],
                         const float (&uv)[4], Color4F c) {
    if (clipEmpty_) return;
    const float a = std::clamp(c.a, 0.f, 1.f);
    if (toByte(a) == 0) return;
    if (blend == Blend::Opaque && toByte(a) < 255) blend = Blend::Over;
    if (static_cast<int>(vertices_.size()) >= kMaxQuads * 4) {
        split_ = true;
        flush(nullptr);
    }
    const int quads = static_cast<int>(vertices_.size() / 4);
    Batch* last = batches_.empty() ? nullptr : &batches_.back();
    if (!last || last->tex != tex || last->blend != blend ||
        !std::equal(clip_, clip_ + 4, last->clip)) {
        batches_.push_back({tex, blend, {clip_[0], clip_[1], clip_[2], clip_[3]}, quads, 0,
                            1e30f, 1e30f, -1e30f, -1e30f});
        last = &batches_.back();
    }
    ++last->count;
    const uint8_t col[4] = {toByte(c.r * a), toByte(c.g * a), toByte(c.b * a), toByte(a)};
    // Corners bl, br, tr, tl; the texture's rows run from the top.
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float vs[4] = {uv[3], uv[3], uv[1], uv[1]};
    const float sx = 2.f / design_.width, sy = 2.f / design_.height;
    const float px = rect_.w / design_.width, py = rect_.h / design_.height;
    Drawn d{serial, blend, {clip_[0], clip_[1], clip_[2], clip_[3]}, {}, {}};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < 4; ++i) {
        d.v[i] = {p[i].x * sx - 1.f, p[i].y * sy - 1.f, us[i], vs[i],
                  {col[0], col[1], col[2], col[3]}};
        vertices_.push_back(d.v[i]);
        x0 = std::min(x0, p[i].x * px);
        x1 = std::max(x1, p[i].x * px);
        y0 = std::min(y0, p[i].y * py);
        y1 = std::max(y1, p[i].y * py);
    }
    last->x0 = std::min(last->x0, x0);
    last->x1 = std::max(last->x1, x1);
    last->y0 = std::min(last->y0, y0);
    last->y1 = std::max(last->y1, y1);
    // The pixels the quad may touch: its box, a pixel more for the edge
    // pixels its filtering reaches, inside its clip.
    auto at = [](float v) { return static_cast<int>(std::clamp(v, -1e6f, 1e6f)); };
    d.area = PixelRect{at(std::floor(x0)) - 1, at(std::floor(y0)) - 1, at(std::ceil(x1)) + 1,
                       at(std::ceil(y1)) + 1}
                 .clipped({clip_[0], clip_[1], clip_[0] + clip_[2], clip_[1] + clip_[3]});
    drawn_.push_back(d);
}

void WebGlRenderer::drawTexturedQuad(Texture& t, const Rect& src, Vec2 bl, Vec2 br, Vec2 tr,
                                     Vec2 tl, Color4F color, BlendMode blend) {
    if (state_ != State::Live || clipEmpty_ || t.getPixelsWide() <= 0 || t.getPixelsHigh() <= 0)
        return;
    unsigned serial = 0;
    const unsigned tex = texture(t, serial);
    if (!tex) return;
    const float tw = static_cast<float>(t.getPixelsWide()), th = static_cast<float>(t.getPixelsHigh());
    const float uv[4] = {src.getMinX() / tw, src.getMinY() / th, src.getMaxX() / tw,
                         src.getMaxY() / th};
    // An opaque picture covers what is below: no need to read it.
    const Blend mode = blend == BlendMode::Additive ? Blend::Add
                       : t.isOpaque()               ? Blend::Opaque
                                                    : Blend::Over;
    quad(tex, serial, mode, {bl, br, tr, tl}, uv, color);
}

void WebGlRenderer::fillRect(const Rect& r, Color4F color) {
    const float uv[4] = {0.f, 0.f, 1.f, 1.f};
    const Vec2 bl{r.getMinX(), r.getMinY()}, br{r.getMaxX(), r.getMinY()},
        tr{r.getMaxX(), r.getMaxY()}, tl{r.getMinX(), r.getMaxY()};
    quad(white_, 0, Blend::Opaque, {bl, br, tr, tl}, uv, color);
}

// The picture pixels whose centres lie inside, as the CPU renderer clips; no
// clip is the whole picture (nothing is drawn into the margins).
void WebGlRenderer::setClip(const Rect* clip) {
    int x0 = 0, x1 = rect_.w - 1, y0 = 0, y1 = rect_.h - 1;
    if (clip) {
        const double sx = rect_.w / static_cast<double>(design_.width);
        const double sy = rect_.h / static_cast<double>(design_.height);
        x0 = std::max(x0, static_cast<int>(std::ceil(clip->getMinX() * sx - 0.5)));
        x1 = std::min(x1, static_cast<int>(std::floor(clip->getMaxX() * sx - 0.5)));
        y0 = std::max(y0, static_cast<int>(std::ceil(clip->getMinY() * sy - 0.5)));
        y1 = std::min(y1, static_cast<int>(std::floor(clip->getMaxY() * sy - 0.5)));
    }
    clipEmpty_ = x1 < x0 || y1 < y0;
    clip_[0] = x0;
    clip_[1] = y0;
    clip_[2] = x1 - x0 + 1;
    clip_[3] = y1 - y0 + 1;
}

// Draws what was recorded: first into the bands (only the batches that reach
// them), then onto the canvas, and at the end of the frame the margins. Each
// target is drawn in one go, without switching back and forth, which costs
// dearly on some GPUs. With a damage region, only the damaged parts of the
// picture are cleared and drawn again, each with every batch that reaches
// it, in order; a band is drawn again, and its margin, when damage reaches it.
void WebGlRenderer::flush(const DamageRegion* damage) {
    glUseProgram(sceneProgram_);
    if (!vertices_.empty()) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                     vertices_.data(), GL_STREAM_DRAW);
    }
    const bool whole = !damage || damage->whole();
    // The canvas: the picture in its place (GL counts rows from the bottom).
    glViewport(rect_.x, glY(), rect_.w, rect_.h);
    if (whole) {
        // A picture drawn whole clears only itself: the margins stay, but on
        // a canvas that is new (a first frame, a new size, a restored context).
        if (!cleared_) {
            if (clearAll_)
                clear();
            else
                clearArea(rect_.x, glY(), rect_.w, rect_.h);
        }
        clearAll_ = false;
        cleared_ = true;
        const int all[4] = {0, 0, rect_.w, rect_.h};
        drawBatches(all, rect_.x, glY());
    } else {
        for (const PixelRect& r : damage->rects()) {
            const int area[4] = {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
            clearArea(rect_.x + r.x0, glY() + r.y0, area[2], area[3]);
            drawBatches(area, rect_.x + r.x0, glY() + r.y0);
        }
    }
    if (damage) drawMargins();
    vertices_.clear();
    batches_.clear();
}

// The whole canvas, margins included: they are drawn again at the frame's end.
void WebGlRenderer::clear() {
    setBlend(Blend::Opaque);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    scissor_[2] = -1;  // the next draw sets it again
    marginsDue_ = true;
}

// Clears only the pixels x..x+w, y..y+h of the bound target (from the bottom left).
void WebGlRenderer::clearArea(int x, int y, int w, int h) {
    setScissor(x, y, w, h);
    glClear(GL_COLOR_BUFFER_BIT);
}

unsigned WebGlRenderer::makeTexture(int w, int h, const void* pixels) {
    bound_ = newTexture(w, h, pixels);
    return bound_;
}

void WebGlRenderer::bindTexture(unsigned tex) {
    if (tex == bound_) return;
    glBindTexture(GL_TEXTURE_2D, tex);
    bound_ = tex;
}

void WebGlRenderer::setBlend(Blend blend) {
    if (blend == blend_) return;
    if (blend == Blend::Opaque) {
        glDisable(GL_BLEND);
    } else {
        if (blend_ == Blend::Opaque) glEnable(GL_BLEND);
        // Additive light changes only the colour; "blend" is one
        // premultiplied colour over the other.
        if (blend == Blend::Add)
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    blend_ = blend;
}

void WebGlRenderer::setScissor(int x, int y, int w, int h) {
    const int r[4] = {x, y, w, h};
    if (std::equal(r, r + 4, scissor_)) return;
    glScissor(x, y, w, h);
    std::copy(r, r + 4, scissor_);
}

// The batches that reach `area` (picture pixels: x, y, w, h), each clipped to
// it, drawn into the bound target where the area's corner is at (ox, oy).
void WebGlRenderer::drawBatches(const int (&area)[4], int ox, int oy, size_t upto) {
    for (size_t i = 0; i < batches_.size() && i < upto; ++i) {
        const Batch& b = batches_[i];
        const int x0 = std::max(b.clip[0], area[0]), y0 = std::max(b.clip[1], area[1]);
        const int x1 = std::min(b.clip[0] + b.clip[2], area[0] + area[2]);
        const int y1 = std::min(b.clip[1] + b.clip[3], area[1] + area[3]);
        if (x1 <= x0 || y1 <= y0 || b.x1 < area[0] || b.x0 > area[0] + area[2] ||
            b.y1 < area[1] || b.y0 > area[1] + area[3])
            continue;
        bindTexture(b.tex);
        setBlend(b.blend);
        setScissor(ox + x0 - area[0], oy + y0 - area[1], x1 - x0, y1 - y0);
        glDrawElements(GL_TRIANGLES, b.count * 6, GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(static_cast<intptr_t>(b.first) * 12));
    }
}

bool WebGlRenderer::overlaysLastFrame() const {
    const size_t n = drawn_.size();
    if (split_ || redrawAll_ || n < 2 || before_.size() != n || batches_.empty() ||
        batches_.back().count != 1)
        return false;
    const Drawn& top = drawn_.back();
    const bool fill = top.serial == 0;  // fills are the only quads of serial 0
    const bool whole = top.area.x0 <= 0 && top.area.y0 <= 0 && top.area.x1 >= rect_.w &&
                       top.area.y1 >= rect_.h && top.clip[2] >= rect_.w && top.clip[3] >= rect_.h;
    return fill && whole && !(top == before_.back()) &&
           std::equal(drawn_.begin(), drawn_.end() - 1, before_.begin());
}

void WebGlRenderer::flushOverlay() {
    // The quad that shows the picture kept under the fill, after the margins' quads.
    const int underQuad = static_cast<int>(vertices_.size() / 4);
    for (const auto& [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
        vertices_.push_back({x, y, (x + 1.f) / 2.f, (y + 1.f) / 2.f, {255, 255, 255, 255}});
    glUseProgram(sceneProgram_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    const int all[4] = {0, 0, rect_.w, rect_.h};
    if (!underValid_) {
        if (!underTex_ || underW_ != rect_.w || underH_ != rect_.h) {
            if (underTex_) glDeleteTextures(1, &underTex_);
            underTex_ = makeTexture(rect_.w, rect_.h, nullptr);
            underW_ = rect_.w;
            underH_ = rect_.h;
            if (!underFbo_) glGenFramebuffers(1, &underFbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, underFbo_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, underTex_, 0);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, underFbo_);
        glViewport(0, 0, rect_.w, rect_.h);
        setBlend(Blend::Opaque);
        setScissor(0, 0, rect_.w, rect_.h);
        glClear(GL_COLOR_BUFFER_BIT);
        drawBatches(all, 0, 0, batches_.size() - 1);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        underValid_ = true;
    }
    glViewport(rect_.x, glY(), rect_.w, rect_.h);
    bindTexture(underTex_);
    setBlend(Blend::Opaque);
    setScissor(rect_.x, glY(), rect_.w, rect_.h);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(static_cast<intptr_t>(underQuad) * 12));
    // and the fill over it
    const size_t last = batches_.size() - 1;
    std::vector<Batch> fill{batches_[last]};
    fill.swap(batches_);
    drawBatches(all, rect_.x, glY());
    batches_.swap(fill);
    drawMargins();
    vertices_.clear();
    batches_.clear();
}

int WebGlRenderer::marginAreas(int (&areas)[4][4]) const {
    const int top = canvasH_ - rect_.y - rect_.h, bottom = glY();
    const int left = rect_.x, right = canvasW_ - rect_.x - rect_.w;
    const int all[4][4] = {{0, glY() + rect_.h, canvasW_, top},
                           {0, 0, canvasW_, bottom},
                           {0, glY(), left, rect_.h},
                           {rect_.x + rect_.w, glY(), right, rect_.h}};
    int n = 0;
    for (const auto& a : all)
        if (a[2] > 0 && a[3] > 0) std::copy(a, a + 4, areas[n++]);
    return n;
}

// The margin picture covers the scene's marginsArea; each margin area of
// the canvas shows the part of it that lies there (beyond it, its edge
// texels: it is all a wash by then).
void WebGlRenderer::recordMargins() {
    marginFirst_ = static_cast<int>(vertices_.size() / 4);
    marginQuads_ = 0;
    if (!marginsDue_ || !margins_) return;
    int areas[4][4];
    const int n = marginAreas(areas);
    const Rect cover = marginsArea(design_);
    for (int i = 0; i < n; ++i) {
        const int* a = areas[i];
        const float cx[2] = {static_cast<float>(a[0]), static_cast<float>(a[0] + a[2])};
        const float cy[2] = {static_cast<float>(a[1]), static_cast<float>(a[1] + a[3])};
        for (const auto& [ix, iy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
            // canvas pixel -> scene point -> margin picture
            const float sx = (cx[ix] - rect_.x) / rect_.w * design_.width;
            const float sy = (cy[iy] - glY()) / rect_.h * design_.height;
            vertices_.push_back({cx[ix] * 2.f / canvasW_ - 1.f, cy[iy] * 2.f / canvasH_ - 1.f,
                                 (sx - cover.getMinX()) / cover.size.width,
                                 (cover.getMaxY() - sy) / cover.size.height,
                                 {255, 255, 255, 255}});
        }
        ++marginQuads_;
    }
}

// The margins, when due: the margin picture's quads, or black without one.
void WebGlRenderer::drawMargins() {
    if (!marginsDue_) return;
    marginsDue_ = false;
    glViewport(0, 0, canvasW_, canvasH_);
    setBlend(Blend::Opaque);
    unsigned serial = 0;
    const unsigned tex = margins_ ? texture(*margins_, serial) : 0;
    if (!tex || marginQuads_ == 0) {
        int areas[4][4];
        const int n = marginAreas(areas);
        for (int i = 0; i < n; ++i) clearArea(areas[i][0], areas[i][1], areas[i][2], areas[i][3]);
        return;
    }
    bindTexture(tex);
    setScissor(0, 0, canvasW_, canvasH_);
    glDrawElements(GL_TRIANGLES, marginQuads_ * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(static_cast<intptr_t>(marginFirst_) * 12));
}

}  // namespace eng

// Browser backend: WebGL draws each frame on the page's canvas (the software
// renderer where the browser has no WebGL); pointer and page events come from the page script
// (web_library.js) as a queue that pollEvents drains once per animation
// frame. The loop in engine/app runs unchanged: waiting for the next frame
// hands control back to the browser (Asyncify), so the page stays live.
#include <emscripten.h>

#include <cmath>

#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/platform/platform.h"
#include "engine/platform/renderer.h"
#include "engine/platform/software_renderer.h"
#include "engine/platform/web/webgl_renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene_dump.h"
#include "engine/scene/texture.h"

extern "C" {
// web_library.js
void perch_web_canvas_init(int width, int height);
void perch_web_canvas_present(const uint8_t* rgba, int width, int height);
void perch_web_canvas_margins(const uint8_t* rgba, int width, int height);
void perch_web_picture(int x, int y, int w, int h);
void perch_web_canvas_size(int* w, int* h);
void perch_web_wait_frame();
int perch_web_next_event(int* id, float* x, float* y);
float perch_web_assets_progress();
void perch_web_assets_awaited(int waiting);
void perch_web_want_scale(int scale);
unsigned perch_web_arrivals();
int perch_web_share_link(const char* fragment);
int perch_web_save_pending();
}

namespace eng {
namespace {

// Event kinds as web_library.js queues them (PerchWeb.kind there).
enum WebEvent {
    kPointerDown = 0,
    kPointerMove = 1,
    kPointerUp = 2,
    kAwayBegins = 3,  // the id says why: an Away value
    kAwayEnds = 4,
    kResized = 5
};

// Without WebGL: the CPU draws the design-sized picture and the page scales
// it onto the canvas, with the scene's margin picture beyond it.
class CanvasRenderer : public SoftwareRenderer {
public:
    using SoftwareRenderer::SoftwareRenderer;
    bool showsMargins() const override { return true; }
    void setMargins(std::shared_ptr<Texture> picture) override {
        if (picture == margins_) return;
        margins_ = std::move(picture);
        if (margins_)
            perch_web_canvas_margins(margins_->rgba().data(), margins_->getPixelsWide(),
                                     margins_->getPixelsHigh());
        else
            perch_web_canvas_margins(nullptr, 0, 0);
    }
    void beginFrame(Size visibleSize) override {
        SoftwareRenderer::beginFrame(visibleSize);
        int cw = 0, ch = 0;
        perch_web_canvas_size(&cw, &ch);
        const PictureRect r = fitPicture(cw, ch, visibleSize);
        if (r.x != rect_.x || r.y != rect_.y || r.w != rect_.w || r.h != rect_.h) {
            rect_ = r;
            perch_web_picture(r.x, r.y, r.w, r.h);
        }
    }
    void endFrame() override {
        SoftwareRenderer::endFrame();
        perch_web_canvas_present(pixels(), width(), height());
    }

private:
    PictureRect rect_{0, 0, 0, 0};
    std::shared_ptr<Texture> margins_;
};

class WebRenderView : public RenderView {
public:
    WebRenderView(Size frame, std::string title, std::unique_ptr<Renderer> renderer)
        : frame_(frame), title_(std::move(title)), renderer_(std::move(renderer)) {}
    Size getFrameSize() const override { return frame_; }
    Renderer& renderer() override { return *renderer_; }
    const std::string& title() const override { return title_; }

private:
    Size frame_;
    std::string title_;
    std::unique_ptr<Renderer> renderer_;
};

platform::TouchFilter touches;

// The page's console: the game's debug lines as console.debug (shown only
// at the console's "Verbose" level), its warnings as console.warn. A
// replay's outcome line is on stdout, console.log (shell.html).
void consoleLine(LogLevel level, const char* tag, const std::string& text) {
    const std::string line = tag ? "[" + std::string(tag) + "] " + text : text;
    if (level == LogLevel::Debug)
        EM_ASM({ console.debug(UTF8ToString($0)); }, line.c_str());
    else
        EM_ASM({ console.warn(UTF8ToString($0)); }, line.c_str());
}
[[maybe_unused]] const bool consoleInstalled = (setLogSink(&consoleLine), setDebugLog(true), true);

}  // namespace

namespace platform {

bool initVideo(bool, std::string&) {
    touches.clear();
    return true;
}

void shutdownVideo() {}

// The page's canvas, which fills the browser window at its own pixel size;
// the scene of `frame` points is drawn as large as it fits.
std::unique_ptr<RenderView> createRenderView(Size frame, const std::string& title, bool headless,
                                             std::string&) {
    int w = static_cast<int>(std::lround(frame.width));
    int h = static_cast<int>(std::lround(frame.height));
    if (headless)
        return std::make_unique<WebRenderView>(frame, title, std::make_unique<SoftwareRenderer>(w, h));
    perch_web_canvas_init(w, h);
    if (auto gl = WebGlRenderer::create())
        return std::make_unique<WebRenderView>(frame, title, std::move(gl));
    return std::make_unique<WebRenderView>(frame, title, std::make_unique<CanvasRenderer>(w, h));
}

void keepFramesForScreenshot(RenderView&) {}

bool pollEvents(AppEvents& events) {
    perch_web_wait_frame();
    Director* d = Director::getInstance();
    const Size frame = d->getRenderView() ? d->getRenderView()->getFrameSize() : Size(768, 1024);
    int id = 0;
    float x = 0, y = 0;
    for (int kind; (kind = perch_web_next_event(&id, &x, &y)) >= 0;) {
        switch (kind) {
            case kResized: events.expose(); break;
            case kAwayBegins:
            case kAwayEnds: events.away(static_cast<Away>(id), kind == kAwayBegins); break;
            case kPointerDown:
            case kPointerMove:
            case kPointerUp: {
                // The page gives picture points from the top left; the scene has y up.
                const bool inside = x >= 0.f && y >= 0.f && x <= frame.width && y <= frame.height;
                const TouchFilter::Phase phase = kind == kPointerDown ? TouchFilter::Phase::Began
                                                 : kind == kPointerMove ? TouchFilter::Phase::Moved
                                                                        : TouchFilter::Phase::Ended;
                touches.deliver(phase, id, inside, {x, frame.height - y}, frame);
                break;
            }
            default: break;
        }
    }
    return true;  // a page is never closed from inside
}

// In the background the page draws no frames; its events still come.
void waitEvents(double seconds) { emscripten_sleep(static_cast<unsigned>(seconds * 1000)); }

double nowSeconds() { return emscripten_get_now() / 1000.0; }

// The wait for the next animation frame in pollEvents paces the loop.
void sleepSeconds(double) {}

void breathe() { emscripten_sleep(0); }

float assetsProgress() { return perch_web_assets_progress(); }

void assetsAwaited(bool waiting) { perch_web_assets_awaited(waiting ? 1 : 0); }

void wantPictureScale(int scale) { perch_web_want_scale(scale); }

unsigned arrivals() { return perch_web_arrivals(); }

bool savePending() { return perch_web_save_pending() != 0; }

bool shareLink(const std::string& fragment) { return perch_web_share_link(fragment.c_str()) != 0; }

}  // namespace platform
}  // namespace eng

// For the browser test and for bug reports: the running scene as
// --dump-scene writes it, into "/tmp/scene.json" of the page's file system.
// 1 when written.
extern "C" EMSCRIPTEN_KEEPALIVE int perch_web_dump_scene() {
    return eng::writeSceneDump(eng::Director::getInstance()->getRunningScene(), "/tmp/scene.json")
               ? 1
               : 0;
}

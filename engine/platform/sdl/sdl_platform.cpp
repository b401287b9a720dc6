// SDL2 backend: the window and its SDL renderer (or, headless, an offscreen
// surface drawn by SoftwareRenderer), and the translation of SDL events into
// touches and app events.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>
#include <unordered_set>

#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/input/event_listener.h"
#include "engine/platform/platform.h"
#include "engine/platform/renderer.h"
#include "engine/platform/sdl/sdl_image.h"
#include "engine/platform/software_renderer.h"
#include "engine/scene/texture.h"

#ifdef PERCH_HAVE_X11
// Last: Xlib's macros (None, Success, True, ...) would clash with what comes before.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace eng {
namespace {

// Creates one render view, which becomes the target of input, and turns queued SDL events into
// calls on it, on the touch filter and on the caller's AppEvents. initVideo comes first, then
// createRenderView; pollEvents drains the queue, and shutdownVideo comes after the view is gone,
// since the destructors still call SDL. Scene coordinates have y up and SDL's have y down, so
// drawing, clipping and pointer input each flip y against the frame height. Textures are uploaded
// on first draw, and each upload is tied to its renderer so that either of them may be destroyed
// first.
class SdlRenderer;

// What a Texture's backendHandle points at: the upload in one renderer. The
// entry outlives the renderer if need be (then it only frees itself).
struct Upload {
    SdlRenderer* owner = nullptr;
    SDL_Texture* tex = nullptr;
};

// Declared ahead because upload() stores its address, while its body needs the complete renderer
// class.
void releaseUpload(void* p);

class SdlRenderer : public Renderer {
public:
    SdlRenderer(SDL_Renderer* r, Size frame) : r_(r), frame_(frame) {}

    // The Upload entries are still referenced by their textures, so they are emptied here rather
    // than deleted; releaseUpload then sees no owner and only frees the entry. The SDL textures go
    // before the SDL renderer they were made with.
    ~SdlRenderer() override {
        for (Upload* u : uploads_) {
            if (u->tex) SDL_DestroyTexture(u->tex);
            u->tex = nullptr;
            u->owner = nullptr;
        }
        if (lastFrame_) SDL_FreeSurface(lastFrame_);
        SDL_DestroyRenderer(r_);
    }

    // Called by releaseUpload before it deletes the entry, so the destructor never walks over a
    // dangling pointer.
    void forget(Upload* u) { uploads_.erase(u); }
    void setKeepFrame(bool keep) { keepFrame_ = keep; }

    // The frame size is stored first because every y flip in this frame uses it. Resetting the
    // clip also clears clipEmpty_; otherwise a frame that ended on an empty clip would make the
    // next one drop its draws.
    void beginFrame(Size visibleSize) override {
        frame_ = visibleSize;
        setClip(nullptr);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
    }

    void endFrame() override {
        // Has to come before the present: the back buffer's content is undefined once it has been
        // presented.
        if (keepFrame_) captureWindowFrame();
        SDL_RenderPresent(r_);
    }

    // `src` is in texture pixels with y down, the corners are in scene units with y up. With a
    // 128x64 texture and src x 32..64, y 0..16, u runs from 0.25 to 0.5 and v from 0 to 0.25; the
    // bottom corners get v1 and the top corners v0, which keeps the picture upright.
    void drawTexturedQuad(Texture& texture, const Rect& src, Vec2 bl, Vec2 br, Vec2 tr, Vec2 tl,
                          Color4F color, BlendMode blend) override {
        if (clipEmpty_) return;
        SDL_Texture* tex = upload(texture);
        if (!tex) return;
        SDL_SetTextureBlendMode(tex, blend == BlendMode::Additive ? SDL_BLENDMODE_ADD
                                                                  : SDL_BLENDMODE_BLEND);
        float tw = static_cast<float>(texture.getPixelsWide());
        float th = static_cast<float>(texture.getPixelsHigh());
        float u0 = src.getMinX() / tw, u1 = src.getMaxX() / tw;
        float v0 = src.getMinY() / th, v1 = src.getMaxY() / th;
        SDL_Color c{toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
        SDL_Vertex v[4] = {
            {screen(bl), c, {u0, v1}},
            {screen(br), c, {u1, v1}},
            {screen(tr), c, {u1, v0}},
            {screen(tl), c, {u0, v0}},
        };
        // Two triangles, bl-br-tr and bl-tr-tl, sharing the diagonal from bl to tr.
        static const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r_, tex, v, 4, idx, 6);
    }

    void fillRect(const Rect& rect, Color4F color) override {
        if (clipEmpty_) return;
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r_, toByte(color.r), toByte(color.g), toByte(color.b),
                               toByte(color.a));
        // SDL wants the top left corner, which is the rectangle's highest y in the scene: in a 600
        // high frame, y 100..150 becomes top 450 with height 50.
        SDL_FRect fr{rect.getMinX(), frame_.height - rect.getMaxY(), rect.size.width,
                     rect.size.height};
        SDL_RenderFillRectF(r_, &fr);
    }

    // In logical (device frame) pixels, which SDL scales with the letterbox.
    void setClip(const Rect* clip) override {
        clipEmpty_ = false;
        if (!clip) {
            SDL_RenderSetClipRect(r_, nullptr);
            return;
        }
        // Both edges are rounded, not an origin and a size, so clips that share an edge in the
        // scene share it in pixels too: x 10.4..20.6 gives 10..21, a width of 11. The flip swaps
        // the vertical edges, so the scene's maximum y becomes y0.
        const int x0 = static_cast<int>(std::lround(clip->getMinX()));
        const int x1 = static_cast<int>(std::lround(clip->getMaxX()));
        const int y0 = static_cast<int>(std::lround(frame_.height - clip->getMaxY()));
        const int y1 = static_cast<int>(std::lround(frame_.height - clip->getMinY()));
        // An empty or inside-out clip leaves SDL's own clip rectangle as it was; the flag alone
        // makes the draw calls return early until the next setClip.
        if (x1 <= x0 || y1 <= y0) {
            clipEmpty_ = true;
            return;
        }
        const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderSetClipRect(r_, &r);
    }

    // The letterbox scales the device frame to the window's pixels (high-DPI
    // included).
    float pixelsPerPoint() const override { return std::min(scaleX(), scaleY()); }

    // Writes the copy kept by the last successful capture, not the live window. Without
    // setKeepFrame(true) before an endFrame there is no copy, and this fails.
    bool saveScreenshot(const std::string& path) override {
        SDL_Surface* s = lastFrame_;
        if (!s) {
            log("screenshot: no frame has been drawn yet");
            return false;
        }
        std::string why;
        if (!platform::saveSurfacePng(s, path, why)) {
            log("screenshot: cannot write \"%s\": %s", path.c_str(), why.c_str());
            return false;
        }
        return true;
    }

private:
    // Clamping comes first, so out-of-range colours saturate instead of wrapping around in the
    // byte; 0.5 gives 127.5, rounded to 128.
    static uint8_t toByte(float f) {
        return static_cast<uint8_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f));
    }
    SDL_FPoint screen(Vec2 p) const { return {p.x, frame_.height - p.y}; }

    // Returns the cached upload when it belongs to this renderer, otherwise drops the stale entry
    // and makes a new one. Pixels are copied once, so later changes to the texture's rgba() don't
    // show while the handle stands.
    SDL_Texture* upload(Texture& t) {
        auto* u = static_cast<Upload*>(t.backendHandle);
        if (u && u->owner == this && u->tex) return u->tex;
        if (u) {
            releaseUpload(u);
            t.backendHandle = nullptr;
        }
        SDL_Texture* tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             t.getPixelsWide(), t.getPixelsHigh());
        // The texture is left without a handle, so the next draw tries the upload again.
        if (!tex) return nullptr;
        SDL_UpdateTexture(tex, nullptr, t.rgba().data(), t.getPixelsWide() * 4);
        u = new Upload{this, tex};
        uploads_.insert(u);
        t.backendHandle = u;
        // Lets the texture free its entry without knowing about SDL.
        t.releaseBackendHandle = &releaseUpload;
        return tex;
    }

    // The letterboxed picture of the window, scaled to the device frame size.
    void captureWindowFrame() {
        SDL_Rect vp;
        SDL_RenderGetViewport(r_, &vp);
        int ow = 0, oh = 0;
        // The output size is in real pixels, which on a high-DPI display exceeds the window size
        // in points.
        SDL_GetRendererOutputSize(r_, &ow, &oh);
        SDL_Surface* full = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_RGBA32);
        if (!full) return;
        // A failed read returns before lastFrame_ is touched, so the previous capture survives.
        if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, full->pixels, full->pitch) !=
            0) {
            SDL_FreeSurface(full);
            return;
        }
        int fw = static_cast<int>(frame_.width), fh = static_cast<int>(frame_.height);
        if (lastFrame_) SDL_FreeSurface(lastFrame_);
        lastFrame_ = SDL_CreateRGBSurfaceWithFormat(0, fw, fh, 32, SDL_PIXELFORMAT_RGBA32);
        // The read covers the viewport; scale it to the device size.
        SDL_Rect from{0, 0, std::min(ow, static_cast<int>(std::lround(fw * scaleX()))),
                      std::min(oh, static_cast<int>(std::lround(fh * scaleY())))};
        // Surfaces with an alpha channel blend by default; turning that off copies the pixels,
        // alpha included, instead of mixing them into the empty target.
        SDL_SetSurfaceBlendMode(full, SDL_BLENDMODE_NONE);
        if (lastFrame_) SDL_BlitScaled(full, &from, lastFrame_, nullptr);
        SDL_FreeSurface(full);
    }
    float scaleX() const {
        float sx = 1.f, sy = 1.f;
        SDL_RenderGetScale(r_, &sx, &sy);
        return sx;
    }
    float scaleY() const {
        float sx = 1.f, sy = 1.f;
        SDL_RenderGetScale(r_, &sx, &sy);
        return sy;
    }

    SDL_Renderer* r_;
    Size frame_;
    // Owned; replaced at each capture and freed with the renderer.
    SDL_Surface* lastFrame_ = nullptr;
    bool keepFrame_ = false;
    bool clipEmpty_ = false;
    // The live uploads made by this renderer, kept so its destructor can detach them.
    // releaseUpload deletes the entries.
    std::unordered_set<Upload*> uploads_;
};

// With a live owner this unregisters the entry and destroys its SDL texture. Without one the
// texture is already gone, and only the entry is left to delete.
void releaseUpload(void* p) {
    auto* u = static_cast<Upload*>(p);
    if (u->owner) {
        u->owner->forget(u);
        if (u->tex) SDL_DestroyTexture(u->tex);
    }
    delete u;
}

class SdlRenderView;
// The view that key, mouse and finger events go to; null while there is none, and those events are
// then dropped.
SdlRenderView* activeView = nullptr;

class SdlRenderView : public RenderView {
public:
    SdlRenderView(Size frame, std::string title, SDL_Window* window, SDL_Renderer* r,
                  std::unique_ptr<Renderer> renderer)
        : frame_(frame),
          title_(std::move(title)),
          window_(window),
          sdlRenderer_(r),
          renderer_(std::move(renderer)) {
        activeView = this;
    }
    // The global is cleared only if it still names this view, so destroying an old view after a
    // new one was created doesn't cut off the new one's input. The renderer goes before the window
    // it draws into.
    ~SdlRenderView() override {
        if (activeView == this) activeView = nullptr;
        renderer_.reset();
        if (window_) SDL_DestroyWindow(window_);
    }

    Size getFrameSize() const override { return frame_; }
    Renderer& renderer() override { return *renderer_; }
    const std::string& title() const override { return title_; }

    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }

    // Fullscreen is the window manager's job (SDL asks it with the usual
    // fullscreen state). An X display without a window manager would leave
    // the window as it is while SDL draws for the whole screen, so there the
    // window itself is made borderless and screen-sized, and put back after.
    void toggleFullscreen() {
        if (!window_) return;
        // Tested first because a covering window doesn't have SDL's fullscreen flag, so the check
        // below would take it for a normal one.
        if (covering_) {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            covering_ = false;
            return;
        }
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        // A window already in SDL's fullscreen leaves it the same way, without asking about a
        // window manager.
        if (full || hasWindowManager()) {
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        SDL_Rect screen;
        // SDL gives a negative index on failure, which becomes display 0. If the bounds are
        // unknown too, the window stays as it is.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0)
            return;
        // Saved before anything is changed, since these values are what the next toggle restores.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        covering_ = true;
    }

    // Window coordinates (points) to scene coordinates (y up); false in the bars.
    bool toScene(float wx, float wy, Vec2& out) const {
        float lx = wx, ly = wy;
        if (window_) SDL_RenderWindowToLogical(sdlRenderer_, static_cast<int>(std::lround(wx)),
                                               static_cast<int>(std::lround(wy)), &lx, &ly);
        return logicalToScene(lx, ly, out);
    }
    // `out` is filled even when the result is false, so a touch that leaves the picture still has
    // a position. In a 400x600 frame, (100, 550) becomes (100, 50); an x of -20 lies in the left
    // bar and gives false. The edges count as inside.
    bool logicalToScene(float lx, float ly, Vec2& out) const {
        out = {lx, frame_.height - ly};
        return lx >= 0.f && ly >= 0.f && lx <= frame_.width && ly <= frame_.height;
    }

private:
    // Only an X display can be without a window manager; one that follows
    // the usual hints names itself on the root window.
    bool hasWindowManager() const {
#ifdef PERCH_HAVE_X11
        SDL_SysWMinfo info;
        // SDL reads this version to know the layout of the struct it fills, so it must be set
        // before the call.
        SDL_VERSION(&info.version);
        // When the window system is unknown or isn't X11, the answer is yes, which leaves
        // fullscreen to SDL.
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return true;
        Display* dpy = info.info.x11.display;
        // True asks only for an existing atom: if no client ever created it, no such window
        // manager has announced itself.
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // An atom outlives the client that made it, so the root window must also hold the property
        // itself: one item, of type window.
        const bool named = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False,
                                              XA_WINDOW, &type, &format, &count, &after,
                                              &data) == Success &&
                           type == XA_WINDOW && count == 1;
        if (data) XFree(data);
        return named;
#else
        return true;
#endif
    }

    Size frame_;
    std::string title_;
    SDL_Window* window_;
    bool covering_ = false;  // made screen-sized by toggleFullscreen, no window manager
    // Position and size before covering the screen; meaningful only while covering_ is set.
    SDL_Rect windowed_{0, 0, 0, 0};
    // Not owned: the SdlRenderer in renderer_ destroys it. Null when headless, as is window_.
    SDL_Renderer* sdlRenderer_;
    std::unique_ptr<Renderer> renderer_;
};

// Set only once initVideo has fully succeeded, so shutdownVideo does nothing after a failure or a
// second call.
bool videoUp = false;
platform::TouchFilter touches;
// Touch number of each finger that is down; an entry lasts from finger down to finger up.
std::map<SDL_FingerID, int> fingerIds;

}  // namespace

namespace platform {

bool initVideo(bool headless, std::string& error) {
    if (headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
#ifdef PERCH_APP_ID
    // The window's class (X11) and app id (Wayland) are the game's app id,
    // which its desktop entry is named after and repeats as StartupWMClass:
    // a dock ties the window to its launcher. A class set by the user stays.
    ::setenv("SDL_VIDEO_X11_WMCLASS", PERCH_APP_ID, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", PERCH_APP_ID, 0);
#endif
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display available (") + SDL_GetError() + "); try --headless";
        return false;
    }
    if (!headless) {
        // The dummy and offscreen drivers mean there is no screen to show a window on.
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string name = driver ? driver : "";
        if (name == "dummy" || name == "offscreen" || name == "evdev" ||
            SDL_GetNumVideoDisplays() < 1) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            error = "no display available (video driver '" + name + "'); try --headless";
            return false;
        }
    }
    videoUp = true;
    touches.clear();
    fingerIds.clear();
    return true;
}

void shutdownVideo() {
    if (!videoUp) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoUp = false;
}

std::unique_ptr<RenderView> createRenderView(Size frame, const std::string& title, bool headless,
                                             std::string& error) {
    int w = static_cast<int>(std::lround(frame.width));
    int h = static_cast<int>(std::lround(frame.height));
    if (headless)
        return std::make_unique<SdlRenderView>(frame, title, nullptr, nullptr,
                                               std::make_unique<SoftwareRenderer>(w, h));
    // Fit the window to the usable part of the display, keeping the aspect.
    SDL_Rect usable{0, 0, w, h};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, w, h};
    // The 1.0 means the window is never enlarged beyond the frame. A 1000x2000 frame on a usable
    // 1920x1040 area gives ratios 1.824 and 0.4784, so the window opens at 478x956.
    double fit = std::min({1.0, usable.w * 0.95 / w, usable.h * 0.92 / h});
    int ww = std::max(1, static_cast<int>(w * fit)), wh = std::max(1, static_cast<int>(h * fit));
    SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       ww, wh, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* r =
        SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Falls back to SDL's software renderer when no accelerated one with vsync can be made.
    if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        // No view owns the window yet, so it has to be destroyed here.
        SDL_DestroyWindow(win);
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    // Letterboxing and high-DPI scaling: the scene always draws at the device size.
    SDL_RenderSetLogicalSize(r, w, h);
    // Ownership splits here: the view destroys the window, the SdlRenderer destroys `r`.
    return std::make_unique<SdlRenderView>(frame, title, win, r,
                                           std::make_unique<SdlRenderer>(r, frame));
}

namespace {

// What the window manager says of the window, as reasons to be away.
void windowEvent(const SDL_WindowEvent& w, AppEvents& events) {
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: events.away(Away::Unfocused, true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // A window that has the keyboard is on the screen, whatever came before.
            events.away(Away::Hidden, false);
            events.away(Away::Unfocused, false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: events.away(Away::Hidden, true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: events.away(Away::Hidden, false); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: events.expose(); break;
        default: break;
    }
}

// The game's codes of the keys a screen may take (EventListenerKeyboard);
// 0 for the others.
int gameKey(SDL_Keycode key) {
    if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9)) return static_cast<int>(key);
    switch (key) {
        case SDLK_LEFT: return key::kLeft;
        case SDLK_RIGHT: return key::kRight;
        case SDLK_UP: return key::kUp;
        case SDLK_DOWN: return key::kDown;
        case SDLK_DELETE: return key::kDelete;
        case SDLK_BACKSPACE: return key::kBackspace;
        case SDLK_ESCAPE: return key::kEscape;
        case SDLK_RETURN: return key::kReturn;
        case SDLK_PLUS: case SDLK_EQUALS: case SDLK_KP_PLUS: return '+';
        case SDLK_MINUS: case SDLK_KP_MINUS: return '-';
        default: return 0;
    }
}

void keyDown(const SDL_KeyboardEvent& k) {
    if (!activeView) return;
    const SDL_Keycode key = k.keysym.sym;
    if (!k.repeat && (key == SDLK_F11 ||
                      ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT)))) {
        activeView->toggleFullscreen();
        return;
    }
    // A key held repeats (an arrow nudging a piece along).
    if (const int code = gameKey(key)) {
        const int mods = ((k.keysym.mod & KMOD_SHIFT) ? key::kShift : 0) | ((k.keysym.mod & KMOD_CTRL) ? key::kCtrl : 0);
        Director::getInstance()->queueKey(code, mods);
    }
}

// The left button is touch 0. With a logical size set, SDL already gives
// mouse positions in it.
void mouseEvent(const SDL_Event& e) {
    if (!activeView) return;
    const bool motion = e.type == SDL_MOUSEMOTION;
    // Motion and button events keep the device id in different union members, so the type decides
    // which one is read.
    if ((motion ? e.motion.which : e.button.which) == SDL_TOUCH_MOUSEID)
        return;  // the finger events carry these
    // Only button events are filtered by button; motion is passed on whether or not the left one
    // is down.
    if (!motion && e.button.button != SDL_BUTTON_LEFT) return;
    const int x = motion ? e.motion.x : e.button.x;
    const int y = motion ? e.motion.y : e.button.y;
    Vec2 p;
    const bool inside = activeView->logicalToScene(static_cast<float>(x), static_cast<float>(y), p);
    const TouchFilter::Phase phase = e.type == SDL_MOUSEBUTTONDOWN ? TouchFilter::Phase::Began
                                     : motion                     ? TouchFilter::Phase::Moved
                                                                  : TouchFilter::Phase::Ended;
    touches.deliver(phase, 0, inside, p, activeView->getFrameSize());
}

// Fingers are touches 1, 2, ... while they are down.
void fingerEvent(const SDL_TouchFingerEvent& f) {
    if (!activeView || !activeView->window()) return;
    int id;
    auto it = fingerIds.find(f.fingerId);
    if (it != fingerIds.end()) {
        id = it->second;
    } else {
        // A motion or release from a finger whose press wasn't seen here has no touch to belong
        // to.
        if (f.type != SDL_FINGERDOWN) return;
        id = 1;
        // One above the highest number in use, so gaps aren't refilled: with 1 and 2 down, lifting
        // 1 makes the next finger 3. Once all are up, counting restarts at 1, never 0, which is
        // the mouse.
        for (const auto& [finger, used] : fingerIds) id = std::max(id, used + 1);
        fingerIds[f.fingerId] = id;
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(activeView->window(), &ww, &wh);
    Vec2 p;
    const bool inside = activeView->toScene(f.x * ww, f.y * wh, p);
    const TouchFilter::Phase phase = f.type == SDL_FINGERDOWN     ? TouchFilter::Phase::Began
                                     : f.type == SDL_FINGERMOTION ? TouchFilter::Phase::Moved
                                                                  : TouchFilter::Phase::Ended;
    touches.deliver(phase, id, inside, p, activeView->getFrameSize());
    // Forgotten only after the delivery, which still needs the number; SDL may reuse the finger id
    // for a later press.
    if (phase == TouchFilter::Phase::Ended) fingerIds.erase(f.fingerId);
}

}  // namespace

// Empties the whole queue even after a quit request, so events queued behind it are still handled;
// false means the window should close.
bool pollEvents(AppEvents& events) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT: windowEvent(e.window, events); break;
            case SDL_KEYDOWN: keyDown(e.key); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION: mouseEvent(e); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: fingerEvent(e.tfinger); break;
            default: break;
        }
    }
    return open;
}

void waitEvents(double seconds) { SDL_WaitEventTimeout(nullptr, static_cast<int>(seconds * 1000)); }

// Counted from an arbitrary start, so only differences between two calls mean anything.
double nowSeconds() {
    static const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / freq;
}

void sleepSeconds(double seconds) {
    // To the microsecond rather than SDL_Delay's whole milliseconds.
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

float assetsProgress() { return 1.f; }
void wantPictureScale(int) {}
unsigned arrivals() { return 0; }

void assetsAwaited(bool) {}

void breathe() {}

bool savePending() { return false; }

// The game's own address: a page of it opens the level in the fragment.
bool shareLink(const std::string& fragment) {
    if (!activeView || SDL_GetCurrentVideoDriver() == nullptr ||
        std::string(SDL_GetCurrentVideoDriver()) == "dummy" || std::string(SDL_GetCurrentVideoDriver()) == "offscreen")
        return false;
    return SDL_SetClipboardText(("https://perchgame.org/#" + fragment).c_str()) == 0;
}

// Takes effect from the next endFrame, so it must be called before the frame that is to be saved.
// A view with another renderer is left alone.
void keepFramesForScreenshot(RenderView& view) {
    if (auto* r = dynamic_cast<SdlRenderer*>(&view.renderer())) r->setKeepFrame(true);
}

}  // namespace platform
}  // namespace eng

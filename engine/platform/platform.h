// The engine's window-system seam, implemented by the SDL backend on the
// desktop and by engine/platform/web/ in a browser. The app loop
// (engine/app) uses it without seeing either.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/types.h"

namespace eng {
class RenderView;
}

namespace eng::platform {

// Starts the video subsystem: the dummy driver when headless. False with
// `error` set when there is no display.
bool initVideo(bool headless, std::string& error);
void shutdownVideo();

// A window fitted to the display (letterboxed, resizable, high-DPI), or an
// offscreen software surface of exactly `frame` pixels when headless.
std::unique_ptr<RenderView> createSdlRenderView(Size frame, const std::string& title, bool headless,
                                                std::string& error);

// A window view then keeps a copy of each finished frame for saveScreenshot().
void keepFramesForScreenshot(RenderView& view);

struct EventHandlers {
    std::function<void()> enterBackground;
    std::function<void()> enterForeground;
    // The window must show its picture again: it was uncovered or resized.
    std::function<void()> exposed;
};
// Drains pending window and input events: touches are queued on the director
// in visible-size coordinates. Returns false once the window was closed.
bool pollEvents(const EventHandlers& handlers);
// Waits up to `seconds` for an event (while the app is in the background).
void waitEvents(double seconds);

double nowSeconds();
void sleepSeconds(double seconds);

// How much of the game's files has come, 0..1. A browser fetches the levels'
// art in the background once the title shows; on the desktop every file is
// there from the start (1).
float assetsProgress();

}  // namespace eng::platform

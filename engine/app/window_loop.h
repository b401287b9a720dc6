// The main loop of a game in a window: fixed 1/60 s steps from wall time,
// a frame drawn only after a pass that stepped, and a sleep until the next
// step is due. In the background (the director stopped) nothing steps: the
// loop waits for events and draws the paused picture again only when the
// window shows it anew (uncovered, resized).
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/base/frame.h"
#include "engine/director.h"
#include "engine/platform/platform.h"

namespace eng {

// What the loop asks of the platform: the backend's own calls in the game,
// a scripted clock and event source in tests. A host is a template argument,
// not a virtual interface: in the browser the waits give control back to the
// page, which works only through direct calls (indirect calls are left out
// of that instrumentation).
struct PlatformLoopHost {
    bool pollEvents(platform::AppEvents& events) { return platform::pollEvents(events); }
    void waitEvents(double seconds) { platform::waitEvents(seconds); }
    double nowSeconds() { return platform::nowSeconds(); }
    void sleepSeconds(double seconds) { platform::sleepSeconds(seconds); }
};

// Runs `d` until the window is closed, a step asks to quit, or `frames` steps
// ran (0 or less: no limit). `events` carry the app's background and
// foreground calls; their `exposed` is the loop's own. Wall time is clamped
// to 0.25 s a pass, so a stall does not fast-forward the game.
template <class Host>
void runWindowLoop(Director& d, Host& host, platform::AppEvents events, long frames) {
    // Longest stretch of wall time one pass may catch up: after a stall the
    // game goes on where it was instead of fast-forwarding.
    constexpr double kMaxCatchUp = 0.25;
    // How long one wait for events lasts in the background.
    constexpr double kBackgroundWait = 0.1;
    // A display's frames come at its own steady rate, each a little early or
    // late by the clock (a browser's clock is coarse, too). A pass that lasted
    // within this much of a whole number of steps counts as exactly that many,
    // so that a 60 Hz display steps once every frame, not now none and now
    // two (a judder the eye sees).
    constexpr double kSnap = 0.002;

    bool redraw = false;
    events.exposed = [&redraw] { redraw = true; };
    double last = host.nowSeconds();
    double acc = 0.0;
    long done = 0;
    while (host.pollEvents(events)) {
        const double now = host.nowSeconds();
        double elapsed = std::min(now - last, kMaxCatchUp);
        for (int n = 1; n <= 4; ++n) {
            if (std::abs(elapsed - n * static_cast<double>(kFrameSeconds)) < kSnap) {
                elapsed = n * static_cast<double>(kFrameSeconds);
                break;
            }
        }
        acc += elapsed;
        last = now;
        if (!d.isAnimating()) {
            // In the background nothing runs. The window keeps its last
            // picture unless it was uncovered or resized: then the paused
            // scene is drawn once, as it stands.
            acc = 0.0;
            if (redraw) d.render();
            redraw = false;
            host.waitEvents(kBackgroundWait);
            last = host.nowSeconds();
            continue;
        }
        bool stop = false;
        int steps = 0;
        while (acc >= kFrameSeconds && !stop) {
            d.step(kFrameSeconds);
            acc -= kFrameSeconds;
            ++steps;
            stop = d.isQuitRequested() || (frames > 0 && ++done >= frames);
        }
        // A frame is drawn only when the game moved on (vsync, when the
        // display has it, paces the presents).
        if (steps > 0) {
            d.render();
            redraw = false;
        }
        if (stop) break;
        // Then sleep until the next step is due.
        host.sleepSeconds(kFrameSeconds - acc - (host.nowSeconds() - now));
    }
}

}  // namespace eng

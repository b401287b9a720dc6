#include "engine/app/window_loop.h"

#include <algorithm>

#include "engine/director.h"

namespace eng {
namespace {

// Longest stretch of wall time one pass may catch up: after a stall the
// game goes on where it was instead of fast-forwarding.
constexpr double kMaxCatchUp = 0.25;
// How long one wait for events lasts in the background.
constexpr double kBackgroundWait = 0.1;

class PlatformHost : public LoopHost {
public:
    bool pollEvents(const platform::EventHandlers& h) override { return platform::pollEvents(h); }
    void waitEvents(double seconds) override { platform::waitEvents(seconds); }
    double nowSeconds() override { return platform::nowSeconds(); }
    void sleepSeconds(double seconds) override { platform::sleepSeconds(seconds); }
};

}  // namespace

LoopHost& platformLoopHost() {
    static PlatformHost host;
    return host;
}

void runWindowLoop(Director& d, LoopHost& host, platform::EventHandlers handlers, long frames) {
    bool redraw = false;
    handlers.exposed = [&redraw] { redraw = true; };
    double last = host.nowSeconds();
    double acc = 0.0;
    long done = 0;
    while (host.pollEvents(handlers)) {
        const double now = host.nowSeconds();
        acc += std::min(now - last, kMaxCatchUp);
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

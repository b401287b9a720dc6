// The main loop of a game in a window: fixed 1/60 s steps from wall time,
// a frame drawn only after a pass that stepped, and a sleep until the next
// step is due. In the background (the director stopped) nothing steps: the
// loop waits for events and draws the paused picture again only when the
// window shows it anew (uncovered, resized).
#pragma once

#include "engine/platform/platform.h"

namespace eng {

class Director;

// The length of one step, in a window and headless alike.
inline constexpr float kFrameSeconds = 1.f / 60.f;

// What the loop asks of the platform: the backend's own calls in the game,
// a scripted clock and event source in tests.
class LoopHost {
public:
    virtual ~LoopHost() = default;
    virtual bool pollEvents(const platform::EventHandlers& handlers) = 0;
    virtual void waitEvents(double seconds) = 0;
    virtual double nowSeconds() = 0;
    virtual void sleepSeconds(double seconds) = 0;
};

// The platform's calls (platform.h).
LoopHost& platformLoopHost();

// Runs `d` until the window is closed, a step asks to quit, or `frames` steps
// ran (0 or less: no limit). `handlers` get the background and foreground
// events; their `exposed` is the loop's own. Wall time is clamped to 0.25 s
// a pass, so a stall does not fast-forward the game.
void runWindowLoop(Director& d, LoopHost& host, platform::EventHandlers handlers, long frames);

}  // namespace eng

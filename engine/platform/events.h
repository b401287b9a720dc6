// What a backend's pollEvents reports, and the rules the engine applies to
// it, written once for every backend: the backend only says what it saw.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>

#include "engine/base/types.h"
#include "engine/director.h"

namespace eng::platform {

// A backend's pointer phases become the director's touches: a touch that
// begins in the letterbox bars is dropped with all that follows it, a move is
// passed on only inside the picture, and the end of a touch that began
// inside is always passed on, clamped to the picture.
class TouchFilter {
public:
    enum class Phase { Began, Moved, Ended };

    // `p` in scene coordinates; `inside` false when it lies in the bars.
    void deliver(Phase phase, int id, bool inside, Vec2 p, Size frame) {
        Director* d = Director::getInstance();
        const bool down = active_.count(id) > 0;
        switch (phase) {
            case Phase::Began:
                if (!inside) return;
                active_.insert(id);
                d->queueTouchBegan(id, p);
                break;
            case Phase::Moved:
                if (down && inside) d->queueTouchMoved(id, p);
                break;
            case Phase::Ended:
                if (!down) return;
                active_.erase(id);
                d->queueTouchEnded(
                    id, {std::clamp(p.x, 0.f, frame.width), std::clamp(p.y, 0.f, frame.height)});
                break;
        }
    }
    void clear() { active_.clear(); }

private:
    std::set<int> active_;
};

// Why the game may be out of the player's sight; a backend reports each it
// can tell as it begins and as it ends.
enum class Away : uint8_t {
    Unfocused = 1,   // another window or tab has the keyboard
    Hidden = 2,      // minimised, covered by another workspace, a hidden tab
    HandedOver = 4,  // the game went on in another copy (a newer tab)
};

// The app's side of the events. The background rule: the app goes to the
// background when a first reason to be away begins and comes back to the
// foreground when the last one ends; reports that change nothing are not
// passed on.
class AppEvents {
public:
    std::function<void()> enterBackground;
    std::function<void()> enterForeground;
    // The window must show its picture again: it was uncovered or resized.
    std::function<void()> exposed;

    void away(Away reason, bool begins) {
        const uint8_t before = reasons_;
        const auto bit = static_cast<uint8_t>(reason);
        reasons_ =
            begins ? static_cast<uint8_t>(reasons_ | bit) : static_cast<uint8_t>(reasons_ & ~bit);
        if (!before && reasons_ && enterBackground) enterBackground();
        if (before && !reasons_ && enterForeground) enterForeground();
    }
    void expose() const {
        if (exposed) exposed();
    }
    bool inBackground() const { return reasons_ != 0; }

private:
    uint8_t reasons_ = 0;
};

}  // namespace eng::platform

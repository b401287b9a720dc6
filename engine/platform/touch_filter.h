// Turns a backend's raw pointer phases into the director's touches: a touch
// that begins in the letterbox bars is dropped with all that follows it, a
// move is passed on only inside the picture, and the end of a touch that
// began inside is always passed on, clamped to the picture.
#pragma once

#include <algorithm>
#include <set>

#include "engine/base/types.h"
#include "engine/director.h"

namespace eng::platform {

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
                d->queueTouchEnded(id, {std::clamp(p.x, 0.f, frame.width),
                                        std::clamp(p.y, 0.f, frame.height)});
                break;
        }
    }
    void clear() { active_.clear(); }

private:
    std::set<int> active_;
};

}  // namespace eng::platform

#include "engine/base/deferred.h"

#include <vector>

#include "engine/base/context.h"

namespace eng {
namespace {
// A context's frames and what they let go (engine/base/context.h).
struct Frames {
    int depth = 0;
    std::vector<std::shared_ptr<void>> graveyard;
};
Frames& frames() { return inContext<Frames>(); }
}  // namespace

FrameScope::FrameScope() { ++frames().depth; }

FrameScope::~FrameScope() {
    Frames& f = frames();
    if (f.depth == 1) {
        // Destructors may detach more objects; keep emptying until nothing is left.
        while (!f.graveyard.empty()) {
            std::vector<std::shared_ptr<void>> dead;
            dead.swap(f.graveyard);
            dead.clear();
        }
    }
    --f.depth;
}

bool FrameScope::active() { return frames().depth > 0; }

void destroyLater(std::shared_ptr<void> p) {
    if (frames().depth > 0)
        frames().graveyard.push_back(std::move(p));
    else
        p.reset();
}

}  // namespace eng

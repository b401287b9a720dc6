/*
 * Nested scopes share one plain counter; while it is above zero, destroyLater parks objects in a
 * list that the outermost scope empties.
 */
#include "engine/base/deferred.h"

#include <vector>

namespace eng {
namespace {
int depth = 0;
std::vector<std::shared_ptr<void>>& graveyard() {
    static std::vector<std::shared_ptr<void>> g;
    return g;
}
}  // namespace

FrameScope::FrameScope() { ++depth; }

FrameScope::~FrameScope() {
    if (depth == 1) {
        // Destructors may detach more objects; keep emptying until nothing is left.
        while (!graveyard().empty()) {
            // Swapped out first, because destructors run by clear() may push onto the shared list.
            std::vector<std::shared_ptr<void>> dead;
            dead.swap(graveyard());
            dead.clear();
        }
    }
    // Lowered last, so that objects released during the emptying still join the list.
    --depth;
}

bool FrameScope::active() { return depth > 0; }

void destroyLater(std::shared_ptr<void> p) {
    if (depth > 0)
        graveyard().push_back(std::move(p));
    else
        p.reset();
}

}  // namespace eng

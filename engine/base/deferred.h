// Objects detached while a frame (or a touch dispatch) is in progress are
// destroyed only when it ends, so a callback may remove the very node or
// action that is calling it. Outside a frame they are destroyed at once.
#pragma once

#include <memory>

namespace eng {

class FrameScope {
public:
    FrameScope();
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    static bool active();
};

// Destroys `p` now, or when the outermost FrameScope ends.
void destroyLater(std::shared_ptr<void> p);

}  // namespace eng

// The engine's singletons (the director, the texture cache, the touch
// dispatcher, the audio and store instances, the search paths, the random
// source) and the game's (the level list, the materials, the body-shape
// parser) live in a context, not in the process. Each thread has a context
// of its own, so a thread that plays levels unseen (a prover's search) has
// its own world beside the game's; and a ContextScope lends the thread a
// fresh one for a while, so that a level can be played at once, headless, on
// the game's own thread (the page has no other) and leave the game's scene,
// textures and store as they were.
//
// A singleton is `eng::inContext<T>()`: made in the current context the
// first time it is asked for there, destroyed with its context, the newest
// first (as statics are).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

namespace context_detail {
int newSlot();
std::shared_ptr<void>& slot(int id);
void made(int id);
template <class T>
int slotOf() {
    static const int id = newSlot();
    return id;
}
}  // namespace context_detail

// This context's T, made by `make` (a `new T`) the first time.
template <class T, class Make>
T& inContext(Make make) {
    const int id = context_detail::slotOf<T>();
    std::shared_ptr<void>& s = context_detail::slot(id);
    if (!s) {
        s = std::shared_ptr<T>(make());
        context_detail::made(id);
    }
    return *static_cast<T*>(s.get());
}

template <class T>
T& inContext() {
    return inContext<T>([] { return new T(); });
}

class Context;

// While it lives, this thread's singletons are those of a fresh context
// (with the search paths of the one before, so that the assets are found);
// at its end the fresh context and all it made are destroyed, and the one
// before is back as it was. Scopes nest.
class ContextScope {
public:
    ContextScope();
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    Context* outer_;
    std::unique_ptr<Context> own_;
};

}  // namespace eng

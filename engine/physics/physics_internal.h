// Chipmunk handles behind the opaque pointers of physics.h. Private to engine/physics.
#pragma once

#include <chipmunk/chipmunk.h>

#include <functional>
#include <memory>

namespace eng::physics_detail {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kRadPerDeg = kPi / 180.0;

inline cpBody* bod(void* p) { return static_cast<cpBody*>(p); }
inline cpShape* shp(void* p) { return static_cast<cpShape*>(p); }
inline cpSpace* spc(void* p) { return static_cast<cpSpace*>(p); }

// Shape collision types: a body with the default masks collides with every
// other such body and reports nothing, so Chipmunk settles their pairs
// alone; every pair with a body of its own masks goes to the world's begin
// handler.
inline constexpr cpCollisionType kDefaultMasks = 0;
inline constexpr cpCollisionType kOwnMasks = 1;

// Runs `fn` when the step of the locked space `s` is over (a Chipmunk
// post-step callback; the space runs them in the order they were added).
inline void afterStep(cpSpace* s, std::function<void()> fn) {
    auto* f = new std::function<void()>(std::move(fn));
    cpSpaceAddPostStepCallback(
        s,
        [](cpSpace*, void* key, void*) {
            std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(key));
            (*run)();
        },
        f, nullptr);
}

}  // namespace eng::physics_detail

// Chipmunk handles behind the opaque pointers of physics.h. Private to engine/physics.
#pragma once

#include <chipmunk/chipmunk.h>

namespace eng::physics_detail {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kRadPerDeg = kPi / 180.0;

inline cpBody* bod(void* p) { return static_cast<cpBody*>(p); }
inline cpShape* shp(void* p) { return static_cast<cpShape*>(p); }
inline cpSpace* spc(void* p) { return static_cast<cpSpace*>(p); }

}  // namespace eng::physics_detail

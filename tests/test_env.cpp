// Linked into every test binary: tests never need a display or a sound card,
// whether they are started by ctest or by hand.
#include <cstdlib>

namespace {
struct HeadlessDrivers {
    HeadlessDrivers() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("PERCH_SOURCE_DIR", PERCH_SOURCE_DIR, 0);
    }
} headlessDrivers;
}  // namespace

// Tap scripts: parsed; a script that is taken has taps in time order at
// finite places, and one that is refused has a single short error line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<perch::ScriptTap> taps;
    std::string error;
    if (perch::parseTapScript(text, "fuzz.txt", taps, error)) {
        float last = 0.f;
        for (const perch::ScriptTap& tap : taps) {
            if (!std::isfinite(tap.time) || !std::isfinite(tap.point.x) ||
                !std::isfinite(tap.point.y) || tap.time < last)
                std::abort();
            last = tap.time;
        }
    } else if (error.empty() || error.find('\n') != std::string::npos || error.size() > 200) {
        std::abort();
    }
    return 0;
}

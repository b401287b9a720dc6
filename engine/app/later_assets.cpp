/*
 * Answers how far the later files have come, 0 to 1, from a test's function when one is set and
 * else from the platform, and tells the platform only of changes in waiting.
 */
#include "engine/app/later_assets.h"

#include <algorithm>

#include "engine/platform/platform.h"

namespace eng {
namespace {
std::function<float()>& override() {
    static std::function<float()> f;
    return f;
}
bool awaited = false;
}  // namespace

float laterAssetsProgress() {
    return std::clamp(override() ? override()() : platform::assetsProgress(), 0.f, 1.f);
}

void awaitLaterAssets(bool waiting) {
    if (waiting == awaited) return;
    awaited = waiting;
    platform::assetsAwaited(waiting);
}

bool laterAssetsAwaited() { return awaited; }

void setLaterAssetsProgressForTesting(std::function<float()> progress) {
    override() = std::move(progress);
}

}  // namespace eng

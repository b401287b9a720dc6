/*
 * Reports loading progress as a fraction held to 0..1, asking the replacement function on each
 * call when one is set and the platform otherwise.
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
}  // namespace

float laterAssetsProgress() {
    return std::clamp(override() ? override()() : platform::assetsProgress(), 0.f, 1.f);
}

void setLaterAssetsProgressForTesting(std::function<float()> progress) {
    override() = std::move(progress);
}

}  // namespace eng

/*
 * Keeps scene factories in one map by name: registration fills it, lookup hands out a copy, and
 * the map's key order sorts the name list.
 */
#include "engine/app/samples.h"

#include <map>

#include "engine/scene/layer.h"

namespace eng {
namespace {
// Built on first call, so registrars that run during static initialisation find it ready.
std::map<std::string, SampleFactory>& registry() {
    static std::map<std::string, SampleFactory> r;
    return r;
}
}  // namespace

bool registerSample(const std::string& name, SampleFactory factory) {
    registry()[name] = std::move(factory);
    return true;
}

std::vector<std::string> sampleNames() {
    std::vector<std::string> names;
    for (const auto& [n, f] : registry()) names.push_back(n);
    return names;
}

SampleFactory findSample(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? SampleFactory() : it->second;
}

}  // namespace eng

// Shared levels: a link's fragment ("play=...") or a shared file's text, read
// as the game reads what it is sent: unpacked, held to what the editor's
// palette makes and its proof replayed. What it refuses has one short error
// line; what it takes reads back as the same level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/share.h"
#include "engine/testing/headless.h"
#include "levels/made_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::testing::HeadlessEnv env;  // the assets' search paths, a store
    const std::string text(reinterpret_cast<const char*>(data), size);
    perch::SharedLevel got;
    std::string error;
    const bool link = text.rfind(perch::kLinkKey, 0) == 0;
    const bool ok = link ? perch::readLevelLink(text, got, error) : perch::readSharedText(text, "fuzz", got, error);
    if (!ok) {
        if (error.empty() || error.find('\n') != std::string::npos || error.size() > 600) std::abort();
        return 0;
    }
    // What was taken is written and read back as the same level.
    perch::SharedLevel again;
    if (!perch::readLevelLink(perch::levelLinkFragment(got.levelText, got.proof), again, error) ||
        !(again.made == got.made) || again.levelText != got.levelText)
        std::abort();
    return 0;
}

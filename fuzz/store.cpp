// The store's file load: the input is the progress file, or its last good
// copy, or both (split at the first NUL byte); the store is opened, read,
// written and flushed, then opened again. No rising key the last good copy
// holds may come out lower, whatever the file beside it says.
#include "engine/store/store.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/progress.h"
#include "engine/base/log.h"
#include "engine/testing/headless.h"

namespace {

eng::testing::TempDir& folder() {
    static eng::testing::TempDir dir;
    return dir;
}

// Where the last good copy is read on its own, as a progress file.
eng::testing::TempDir& copyFolder() {
    static eng::testing::TempDir dir;
    return dir;
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every file the last run left (the files kept aside included, or they would
// pile up run after run).
void removeAll(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ::unlink((dir + "/" + e->d_name).c_str());
    ::closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::logsink::setQuiet(true);
    const std::string dir = folder().path();
    const std::string copyDir = copyFolder().path();
    if (dir.empty() || copyDir.empty()) std::abort();
    removeAll(dir);
    removeAll(copyDir);
    const std::string path = dir + "/progress.json";
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t nul = text.find('\0');
    const bool withCopy = nul != std::string::npos;
    if (!withCopy) {
        write(path, text);
    } else {
        if (nul > 0) write(path, text.substr(0, nul));
        write(path + ".bak", text.substr(nul + 1));
        write(copyDir + "/progress.json", text.substr(nul + 1));
    }
    {
        eng::FileStore store(path);
        store.setRisingKeys(perch::progress::isRisingKey);
        const int current = store.getIntegerForKey("CURRENT", 1);
        store.getBoolForKey("isRunMoreThanOnce", false);
        store.setIntegerForKey("prt_1", 50);
        store.setIntegerForKey("CURRENT", current);
        store.flush();
        if (!store.lastFlushSucceeded()) std::abort();
        // What was flushed is what the next launch reads; a rising key never went down.
        eng::FileStore again(path);
        if (again.getIntegerForKey("CURRENT", -1) != current) std::abort();
        if (again.getIntegerForKey("prt_1", -1) < 50) std::abort();
        if (withCopy) {
            eng::FileStore copy(copyDir + "/progress.json");
            // Every key the game's rule says only rises.
            std::vector<std::string> keys = {"CURRENT", "DEFAULT"};
            for (int i = 1; i <= perch::levels::limits::kMostLevels; ++i)
                keys.push_back(perch::progress::scoreKey(i));
            for (const std::string& key : keys) {
                const int kept = copy.getIntegerForKey(key, INT_MIN);
                if (kept != INT_MIN && again.getIntegerForKey(key, INT_MIN) < kept) std::abort();
            }
        }
    }
    eng::logsink::clear();
    return 0;
}

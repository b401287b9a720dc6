#include "engine/testing/log_capture.h"

#include <algorithm>

#include "engine/base/log.h"

namespace eng::logsink {
namespace {

// A long headless run (the level bot's) can log a great deal; the capture
// keeps the most recent lines.
constexpr size_t kMaxCaptured = 200000;

std::vector<std::string>& captured() {
    static std::vector<std::string> v;
    return v;
}
bool quiet = false;

// Called under the log's lock.
void keep(LogLevel, const char* tag, const std::string& text) {
    if (!quiet) writeToStderr(tag, text);
    std::vector<std::string>& v = captured();
    if (v.size() >= kMaxCaptured) v.erase(v.begin(), v.begin() + kMaxCaptured / 2);
    v.push_back(text);
}

// In place before main, so that the lines of static set-up are kept too; the
// tests read the game's debug lines, so the debug log is on.
[[maybe_unused]] const bool installed = (setLogSink(&keep), setDebugLog(true), true);

}  // namespace

const std::vector<std::string>& lines() { return captured(); }
void clear() { captured().clear(); }
bool contains(const std::string& text) { return count(text) > 0; }
int count(const std::string& text) {
    return static_cast<int>(std::count(captured().begin(), captured().end(), text));
}
void setQuiet(bool q) { quiet = q; }

}  // namespace eng::logsink

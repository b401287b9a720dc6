// printf-style log of two levels. A warning (a file that cannot be read, a
// save that failed, a value ignored) always goes to stderr. A debug line (the
// game's own running commentary: "CURRENT_LEVEL===1", "wood", "done", the
// touch moves, the advertising stand-in) is shown only when the debug log is
// on: `--verbose`, PERCH_LOG=debug, a test binary (log_capture.h) or the page
// (its console.debug). Tests capture the lines instead
// (engine/testing/log_capture.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace eng {

enum class LogLevel { Debug, Warning };

// One warning line, printf formatting. A trailing newline is not needed.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// One debug line: nothing at all (not even formatted) while the debug log is
// off. The tagged one shows its tag before the text ("[ads] ...").
void debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void debugTagged(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The debug log is off unless PERCH_LOG=debug is set, or it is turned on.
void setDebugLog(bool on);
bool debugLogOn();

// Text from outside the game (a file, the command line) as a log line quotes
// it: control bytes shown as '?', and anything beyond `max` bytes cut with
// the whole length after it, so that one bad value stays one short line.
inline constexpr size_t kShownMax = 200;
std::string shownText(const std::string& text, size_t max = kShownMax);

// One warning that a file can repeat without end (a progress file of a
// million odd keys): the first `shown` are logged, the rest only counted,
// and the destructor adds one line "… and N more <tail>" for those.
class RepeatedWarning {
public:
    explicit RepeatedWarning(std::string tail, int shown = 3)
        : tail_(std::move(tail)), shown_(shown) {}
    ~RepeatedWarning();
    RepeatedWarning(const RepeatedWarning&) = delete;
    RepeatedWarning& operator=(const RepeatedWarning&) = delete;
    // True when this one is to be logged.
    bool take();

private:
    std::string tail_;
    int shown_;
    long long seen_ = 0;
};

// Where the lines go: a line is handed over with its level, without its tag
// and trailing newline, one at a time (pictures may be decoded, and fail, on
// several threads). Null, the default, writes each to stderr as
// writeToStderr does.
using LogSink = void (*)(LogLevel level, const char* tag, const std::string& text);
void setLogSink(LogSink sink);
// "[tag] text" or "text", and a newline.
void writeToStderr(const char* tag, const std::string& text);

}  // namespace eng

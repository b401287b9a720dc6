// printf-style debug log. Every line goes to stderr; tests capture the lines
// instead (engine/testing/log_capture.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace eng {

// One debug line, printf formatting. A trailing newline is not needed.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Same, with a tag shown before the text (e.g. "main").
void logTagged(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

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

// Where the lines go: a line is handed over without its tag and trailing
// newline, one at a time (pictures may be decoded, and fail, on several
// threads). Null, the default, writes each to stderr as writeToStderr does.
using LogSink = void (*)(const char* tag, const std::string& text);
void setLogSink(LogSink sink);
// "[tag] text" or "text", and a newline.
void writeToStderr(const char* tag, const std::string& text);

}  // namespace eng

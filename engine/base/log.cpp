/*
 * Formats log lines and hands them one at a time to a sink, or to stderr when none is set. log,
 * debug and debugTagged each build the whole text first and pass it to emit, which trims line ends
 * and holds one mutex while the line goes out; setLogSink takes the same mutex, so a sink is not
 * swapped in the middle of a line. The debug switch is a separate atomic, asked before formatting.
 */
#include "engine/base/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace eng {
namespace {

// Made on first use, so that logging works even from another file's static initialisers.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

// -1 until first asked: then PERCH_LOG decides.
std::atomic<int> debugOn{-1};

LogSink& sink() {
    static LogSink s = nullptr;
    return s;
}

// The first vsnprintf uses up its argument list, so it gets the copy and args stays fresh for a
// second pass. The count n leaves out the terminator: 511 characters fit the buffer, while 512
// need the longer string, made one larger for the terminator and then trimmed.
std::string format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char buf[512];
    int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

void emit(LogLevel level, const char* tag, std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Held while the sink runs, so a sink must not log or call setLogSink itself; writeToStderr
    // takes no lock and may be used there.
    std::lock_guard<std::mutex> hold(lock());
    if (LogSink s = sink())
        s(level, tag, text);
    else
        writeToStderr(tag, text);
}

}  // namespace

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    emit(LogLevel::Warning, nullptr, format(fmt, args));
    va_end(args);
}

void debug(const char* fmt, ...) {
    if (!debugLogOn()) return;
    va_list args;
    va_start(args, fmt);
    emit(LogLevel::Debug, nullptr, format(fmt, args));
    va_end(args);
}

void debugTagged(const char* tag, const char* fmt, ...) {
    if (!debugLogOn()) return;
    va_list args;
    va_start(args, fmt);
    emit(LogLevel::Debug, tag, format(fmt, args));
    va_end(args);
}

void setDebugLog(bool on) { debugOn = on ? 1 : 0; }

bool debugLogOn() {
    int on = debugOn.load();
    if (on < 0) {
        const char* env = std::getenv("PERCH_LOG");
        // Only the exact word "debug" turns it on; the answer is stored, so later changes to the
        // variable have no effect.
        on = env && std::strcmp(env, "debug") == 0 ? 1 : 0;
        int unknown = -1;
        // A setDebugLog() that came first wins.
        if (!debugOn.compare_exchange_strong(unknown, on)) on = debugOn.load();
    }
    return on == 1;
}

std::string shownText(const std::string& text, size_t max) {
    size_t cut = text.size() > max ? max : text.size();
    // Not in the middle of a UTF-8 sequence.
    if (cut < text.size())
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string s = text.substr(0, cut);
    // The cast keeps UTF-8 bytes: where char is signed they are negative and would pass for
    // control bytes.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (cut < text.size()) s += "... (" + std::to_string(text.size()) + " bytes)";
    return s;
}

bool RepeatedWarning::take() {
    // With shown at 3, the first three calls return true; a fifth returns false, and the
    // destructor then reports 2 more.
    return ++seen_ <= shown_;
}

RepeatedWarning::~RepeatedWarning() {
    if (seen_ > shown_) log("\u2026 and %lld more %s", seen_ - shown_, tail_.c_str());
}

void setLogSink(LogSink s) {
    std::lock_guard<std::mutex> hold(lock());
    sink() = s;
}

void writeToStderr(const char* tag, const std::string& text) {
    if (tag)
        std::fprintf(stderr, "[%s] %s\n", tag, text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace eng

/*
 * Formats a message, strips its trailing line ends and hands it to the installed sink, or to
 * stderr when there is none. One mutex guards both the sink pointer and the delivery of each line,
 * so threads take turns.
 */
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace eng {
namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

LogSink& sink() {
    static LogSink s = nullptr;
    return s;
}

std::string format(const char* fmt, va_list args) {
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass works on a copy and args stays
    // good for a second.
    va_copy(copy, args);
    char buf[512];
    int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    // One byte more for the terminating zero, cut off again below.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

void emit(const char* tag, std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Still held while the sink runs, so a sink must not log or call setLogSink itself: the mutex
    // is not recursive.
    std::lock_guard<std::mutex> hold(lock());
    if (LogSink s = sink())
        s(tag, text);
    else
        writeToStderr(tag, text);
}

}  // namespace

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    emit(nullptr, std::move(text));
}

void logTagged(const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    emit(tag, std::move(text));
}

std::string shownText(const std::string& text, size_t max) {
    // For "aé" (3 bytes) with max 2, text[2] is a continuation byte, so the cut moves back to 1
    // and the letter is dropped whole.
    size_t cut = text.size() > max ? max : text.size();
    // Not in the middle of a UTF-8 sequence.
    if (cut < text.size())
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string s = text.substr(0, cut);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (cut < text.size()) s += "... (" + std::to_string(text.size()) + " bytes)";
    return s;
}

bool RepeatedWarning::take() {
    // With shown_ at 3, the first three calls return true and later ones only raise the count.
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

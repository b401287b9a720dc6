// printf-style debug log. Every line goes to stderr (unless quiet) and to
// the in-memory capture that tests read.
#pragma once

#include <string>
#include <vector>

namespace eng {

// One debug line, printf formatting. A trailing newline is not needed.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Same, with a tag shown before the text (e.g. "main").
void logTagged(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

namespace logsink {
// Lines logged since the last clear(), without tags or newlines.
const std::vector<std::string>& lines();
void clear();
// True when some captured line equals `text` exactly.
bool contains(const std::string& text);
// Number of captured lines equal to `text`.
int count(const std::string& text);
// Stop (or resume) echoing to stderr; capture goes on.
void setQuiet(bool quiet);
}  // namespace logsink

}  // namespace eng

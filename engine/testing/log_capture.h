// The log as tests read it. A binary that uses these functions keeps every
// line logged from its start (without tags or newlines), the debug lines
// too (it turns the debug log on), and still echoes them to stderr unless
// made quiet; HeadlessEnv makes it quiet and clears it. The shipped game has
// no capture: its lines only go to stderr.
#pragma once

#include <string>
#include <vector>

namespace eng::logsink {

// Lines logged since the last clear().
const std::vector<std::string>& lines();
void clear();
// True when some captured line equals `text` exactly.
bool contains(const std::string& text);
// Number of captured lines equal to `text`.
int count(const std::string& text);
// Stop (or resume) echoing to stderr; capture goes on.
void setQuiet(bool quiet);

}  // namespace eng::logsink

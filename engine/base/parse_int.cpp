/*
 * Checks the characters by hand first, so that strtol meets only digits after an optional minus.
 */
#include "engine/base/parse_int.h"

#include <cerrno>
#include <cstdlib>

namespace eng {

bool parseInt(const std::string& text, int lo, int hi, int& out) {
    // strtol alone would take leading blanks and a '+'.
    const size_t first = !text.empty() && text[0] == '-' && lo < 0 ? 1 : 0;
    // Refuses both "" and a lone "-".
    if (text.size() == first) return false;
    for (size_t i = first; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // errno catches numbers too long for a long; the range test must come before the narrowing to
    // int.
    if (errno != 0 || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace eng

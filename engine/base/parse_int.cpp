/*
 * Parses with strtol and writes the result only once the checks have passed, so a refused text
 * leaves the caller's value untouched.
 */
#include "engine/base/parse_int.h"

#include <cerrno>
#include <cstdlib>

namespace eng {

bool parseInt(const std::string& text, int lo, int hi, int& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace eng

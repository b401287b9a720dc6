// Whole numbers typed by a person (the command line, a level number): the
// whole text is the number, so "12", "+12" and " 12" are 12 while "12x",
// "1.5", "" and "ten" are refused.
#pragma once

#include <string>

namespace eng {

// True, with `out` set, when `text` is a whole decimal number from lo to hi.
bool parseInt(const std::string& text, int lo, int hi, int& out);

}  // namespace eng

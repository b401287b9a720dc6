// Whole numbers typed by a person (the command line, a level number): the
// whole text is the number in plain decimal digits, so "12" is 12 while
// "+12", " 12", "12x", "1.5", "" and "ten" are refused ("-12" only where the
// range goes below zero).
#pragma once

#include <string>

namespace eng {

// True, with `out` set, when `text` is a whole decimal number from lo to hi.
bool parseInt(const std::string& text, int lo, int hi, int& out);

}  // namespace eng

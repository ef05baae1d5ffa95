#pragma once
// Case-insensitive comparison of UTF-8 names (registry keys, ini sections,
// file names, environment variables), by full Unicode case folding.

#include <string>
#include <string_view>

namespace qd::os {

// The case-folded form of a UTF-8 text; equal folded forms mean "same name".
std::string foldCase(std::string_view utf8);

bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace qd::os

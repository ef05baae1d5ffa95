#pragma once
// Text changed as written: every occurrence of a text replaced exactly (with case), and
// letters turned to lower or upper case by the Unicode rules of en-US.

#include <string>
#include <string_view>

namespace qd {

// Every occurrence of `find`, left to right and without overlap; an empty `find` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view with);

std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

}  // namespace qd

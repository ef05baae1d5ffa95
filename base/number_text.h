#pragma once
// Small number formatting shared by the date and file-name builders.

#include <string>

namespace qd {

// At least two digits, zero-padded: 7 -> "07", 12 -> "12", 2024 -> "2024".
std::string TwoDigits(int value);

}  // namespace qd

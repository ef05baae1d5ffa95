#pragma once
// The query library's own string table: SQL templates, formats and separators
// by number.

#include <cstdint>
#include <string>

namespace qd::basLibraryStrings {

// The built-in text of that number; "" for a number the table does not hold.
std::string LoadResString(int32_t lngID);

}  // namespace qd::basLibraryStrings

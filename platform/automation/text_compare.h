#pragma once
// String comparison in the two modes of the automation layer.
//
// Binary compares code points (UTF-8 byte order). Text compares after Unicode
// simple case folding (ICU), code point by code point, without allocating; an
// all-ASCII pair never leaves the fast path.

#include <cstdint>
#include <string_view>

namespace qd {

// vbBinaryCompare = 0, vbTextCompare = 1.
enum class CompareMode : uint8_t { Binary = 0, Text = 1 };

// -1, 0 or 1.
int CompareBinary(std::string_view a, std::string_view b) noexcept;
int CompareNoCase(std::string_view a, std::string_view b) noexcept;
int CompareStrings(std::string_view a, std::string_view b, CompareMode mode) noexcept;

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

// ASCII-only case-insensitive equality; for member names and program ids.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept;

}  // namespace qd

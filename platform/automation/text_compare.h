#pragma once
// String comparison in the two modes of the automation layer.
//
// Binary compares code points (UTF-8 byte order). Text compares after Unicode
// simple case folding (ICU), code point by code point, without allocating; an
// all-ASCII pair never leaves the fast path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qd {

// vbBinaryCompare = 0, vbTextCompare = 1.
enum class CompareMode : uint8_t { Binary = 0, Text = 1 };

// -1, 0 or 1.
int CompareBinary(std::string_view a, std::string_view b) noexcept;
int CompareNoCase(std::string_view a, std::string_view b) noexcept;
int CompareStrings(std::string_view a, std::string_view b, CompareMode mode) noexcept;

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

// Byte offset of the first occurrence of `needle` in `text` at or after byte
// offset `from` (a character boundary), matched after simple case folding;
// npos when absent. An empty needle is found at `from`.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0) noexcept;

// Every occurrence of `find` (matched as FindNoCase does, left to right, not
// overlapping) replaced by `with`. An empty `find` changes nothing.
std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view with);

// ASCII-only case-insensitive equality; for member names and program ids.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept;

}  // namespace qd

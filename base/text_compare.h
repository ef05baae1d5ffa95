#pragma once
// Text comparison without regard to case, and in the two modes of the automation layer.
//
// The case rule, used by every "NoCase" function here and by the wildcard matcher:
// Unicode simple case folding (ICU u_foldCase, default mappings), code point by code
// point. Each code point folds to exactly one code point, so "É" equals "é", "Σ", "σ"
// and "ς" are equal, and the Kelvin sign equals "k"; but "ß" does not equal "SS" and a
// ligature such as "ﬁ" does not equal "fi" (those need full folding, which changes the
// number of characters). Because folding keeps the number of characters, a match
// without case always covers as many characters as the text it was matched against.
// An ill-formed byte counts as one character, different from every well-formed one.
//
// Binary mode compares code points (UTF-8 byte order). Nothing here allocates except
// the functions that return a new string, and an all-ASCII text never leaves the fast
// path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// vbBinaryCompare = 0, vbTextCompare = 1.
enum class CompareMode : uint8_t { Binary = 0, Text = 1 };

// -1, 0 or 1.
int CompareBinary(std::string_view a, std::string_view b) noexcept;
int CompareNoCase(std::string_view a, std::string_view b) noexcept;
int CompareStrings(std::string_view a, std::string_view b, CompareMode mode) noexcept;

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

// The case rule for one code point (U+212A KELVIN SIGN -> U+006B "k").
char32_t FoldCodePoint(char32_t c) noexcept;

// The folded form of a text (ill-formed bytes kept as they are); two well-formed texts are
// equal without case exactly when their folded forms are equal, so it serves as the key
// of a map without case.
std::string FoldCase(std::string_view text);

// Byte offset of the first occurrence of `needle` in `text` at or after byte
// offset `from` (a character boundary), matched without case; npos when absent.
// An empty needle is found at `from`.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0) noexcept;

// Every occurrence of `find` (matched as FindNoCase does, left to right, not
// overlapping) replaced by `with`. An empty `find` changes nothing.
std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view with);

// Whether `text` begins / ends with `affix` without case. An empty affix always matches.
bool StartsWithNoCase(std::string_view text, std::string_view affix) noexcept;
bool EndsWithNoCase(std::string_view text, std::string_view affix) noexcept;

// The pieces of `text` between occurrences of `separator` found without case (left to
// right, not overlapping); an empty separator gives the whole text as one piece.
std::vector<std::string> SplitNoCase(std::string_view text, std::string_view separator);

// Equality of ASCII letters without case, every other byte compared as is. Only for the
// script language's keywords and fixed member names, which are ASCII by definition; text
// that comes from a user or a file is compared with EqualsNoCase.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept;

}  // namespace qd

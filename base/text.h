#pragma once
// Trimming, splitting and the ASCII character helpers.
//
// The trim functions take the characters to strip, because callers differ on purpose (a
// settings line keeps a leading carriage return, the script language's Trim strips only
// spaces); kWhitespace is the set of the C locale's isspace.

#include <string>
#include <string_view>
#include <vector>

namespace qd {

inline constexpr std::string_view kWhitespace = " \t\n\v\f\r";
inline constexpr std::string_view kSpacesAndTabs = " \t";

// `text` without the leading / trailing / both characters that are in `chars`.
std::string_view TrimLeft(std::string_view text, std::string_view chars = kWhitespace) noexcept;
std::string_view TrimRight(std::string_view text, std::string_view chars = kWhitespace) noexcept;
std::string_view Trim(std::string_view text, std::string_view chars = kWhitespace) noexcept;

// A line of a text settings file (.ini, .reg) without its blanks: spaces and tabs before,
// spaces, tabs and the carriage return of a CRLF line end after.
std::string_view TrimLine(std::string_view line) noexcept;

// Whether `text` is empty or holds only characters of `chars`.
bool IsBlank(std::string_view text, std::string_view chars = kWhitespace) noexcept;

// The pieces of `text` between occurrences of `delimiter` (exact match, left to right);
// an empty delimiter gives the whole text as one piece, as the script language's Split does.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter);

constexpr bool IsAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr char AsciiUpper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Only the ASCII letters change; every other byte stays.
std::string AsciiUpper(std::string text);

}  // namespace qd

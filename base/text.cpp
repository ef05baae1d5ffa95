/*
 * Trims, tests and splits text and upper-cases ASCII letters, all byte by byte, with no locale or
 * encoding rules.
 */
#include "base/text.h"

namespace qd {

std::string_view TrimLeft(std::string_view text, std::string_view chars) noexcept {
  size_t first = text.find_first_not_of(chars);
  // npos means every character is in `chars`, so a text made only of stripped characters becomes
  // an empty view.
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRight(std::string_view text, std::string_view chars) noexcept {
  size_t last = text.find_last_not_of(chars);
  // last + 1 keeps the last character that stays; "ab  " gives last 1 and so "ab".
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view Trim(std::string_view text, std::string_view chars) noexcept {
  return TrimRight(TrimLeft(text, chars), chars);
}

std::string_view TrimLine(std::string_view line) noexcept { return TrimRight(TrimLeft(line, " \t"), " \t\r"); }

bool IsBlank(std::string_view text, std::string_view chars) noexcept {
  return text.find_first_not_of(chars) == std::string_view::npos;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter) {
  if (delimiter.empty()) return {std::string(text)};
  std::vector<std::string> parts;
  size_t start = 0, at;
  // A piece is added before each delimiter and once more after the last one, so n delimiters give
  // n+1 pieces; "a,,b" split on "," gives "a", "" and "b", and an empty text gives one empty
  // piece.
  while ((at = text.find(delimiter, start)) != std::string_view::npos) {
    parts.emplace_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

}  // namespace qd

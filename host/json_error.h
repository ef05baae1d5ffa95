#pragma once
// The message of a JSON syntax error as a user reads it: where and what was
// expected, without the parser's own error code.

#include <cctype>
#include <string>
#include <string_view>

namespace qd {

// "[json.exception.parse_error.101] parse error at line 1, column 18: syntax
// error while parsing value - unexpected ']'; expected ..." gives "line 1,
// column 18: unexpected ']'; expected ...".
inline std::string JsonSyntaxErrorText(const std::string& what) {
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::string_view text = what;
  // The code: "[json.exception.<kind>.<number>]", then "parse error" and "at".
  constexpr std::string_view code = "[json.exception.";
  if (text.starts_with(code)) {
    size_t at = code.size(), kind = at;
    while (at < text.size() && (std::islower(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
    size_t number = at + 1;
    size_t end = number;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (at > kind && at < text.size() && text[at] == '.' && end > number && end < text.size() && text[end] == ']') {
      text.remove_prefix(end + 1);
      auto skipSpace = [&] {
        while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
      };
      skipSpace();
      for (std::string_view word : {"parse error", "at"})
        if (text.starts_with(word)) {
          text.remove_prefix(word.size());
          skipSpace();
        }
    }
  }
  // Every "syntax error while parsing <lower-case words> - ".
  constexpr std::string_view stage = "syntax error while parsing ";
  std::string out;
  for (size_t at = text.find(stage); at != std::string_view::npos; at = text.find(stage)) {
    size_t words = at + stage.size(), end = words;
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == ' ')) ++end;
    // The words end in the blank before " - ", whose dash is the first character after them.
    bool found =
        end >= words + 2 && text[end - 1] == ' ' && end + 1 < text.size() && text[end] == '-' && text[end + 1] == ' ';
    out += text.substr(0, found ? at : at + 1);
    text.remove_prefix(found ? end + 2 : at + 1);
  }
  return out.append(text);
}

}  // namespace qd

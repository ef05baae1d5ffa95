#pragma once
// The message of a JSON syntax error as a user reads it: where and what was
// expected, without the parser's own error code.

#include <regex>
#include <string>

namespace qd {

// "[json.exception.parse_error.101] parse error at line 1, column 18: syntax
// error while parsing value - unexpected ']'; expected ..." gives "line 1,
// column 18: unexpected ']'; expected ...".
inline std::string JsonSyntaxErrorText(const std::string& what) {
  static const std::regex code(R"(^\[json\.exception\.[a-z_]+\.\d+\]\s*(parse error\s*)?(at\s*)?)");
  static const std::regex stage(R"(syntax error while parsing [a-z ]+ - )");
  std::string text = std::regex_replace(what, code, "", std::regex_constants::format_first_only);
  return std::regex_replace(text, stage, "");
}

}  // namespace qd

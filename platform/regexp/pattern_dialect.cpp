/*
 * Rewrites a VBScript pattern into PCRE2 syntax in one left-to-right pass. The only state it
 * tracks is whether the scan is inside a character class. Escapes are handled before that state is
 * consulted, so an escaped bracket never opens or closes a class.
 */
#include "platform/regexp/pattern_dialect.h"

#include <cstring>

namespace qd {
namespace {

bool IsAsciiLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Letter escapes with a meaning in VBScript; \v is rewritten separately.
bool IsDefinedLetterEscape(char c) noexcept { return std::strchr("dDwWsSbBfnrtcxu", c) != nullptr; }

}  // namespace

std::string ToPcre2Pattern(std::string_view pattern, bool multiline) {
  std::string out;
  out.reserve(pattern.size() + 16);
  bool inClass = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 == pattern.size()) {
        out += c;  // PCRE2 reports the trailing backslash
        break;
      }
      const char next = pattern[++i];
      if (next == 'v') {
        out += "\\x0b";
      } else if (IsAsciiLetter(next) && !IsDefinedLetterEscape(next)) {
        out += next;
      } else {
        out += c;
        out += next;
      }
      continue;
    }
    if (inClass) {
      if (c == ']') inClass = false;
      out += c == '[' ? "\\[" : std::string(1, c);
      continue;
    }
    if (c == '[') {
      inClass = true;
      out += c;
      // A leading ^ is copied at once, so it stays the class negation and is never taken for a
      // Multiline anchor.
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
    } else if (multiline && c == '^') {
      // Matches where no character other than CR or LF comes before: at the start, or right after
      // either one. In "a\r\nb" both the spot after CR and the spot after LF match.
      out += "(?<![^\\n\\r])";
    } else if (multiline && c == '$') {
      out += "(?![^\\n\\r])";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace qd

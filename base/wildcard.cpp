#include "base/wildcard.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "base/text_compare.h"

namespace qd {
namespace {

// The folded code point at byte offset i, which moves past it.
UChar32 NextFolded(std::string_view text, size_t& i) noexcept {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) {
    ++i;
    return (byte >= 'A' && byte <= 'Z') ? byte + 32 : byte;
  }
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto k = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(s, k, static_cast<int32_t>(text.size()), c);
  i = static_cast<size_t>(k);
  // An ill-formed byte stands for itself, apart from every character.
  return c >= 0 ? static_cast<UChar32>(FoldCodePoint(static_cast<char32_t>(c))) : -1 - static_cast<UChar32>(byte);
}

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) noexcept {
  constexpr size_t npos = std::string_view::npos;
  // Greedy: a mismatch after a star goes back to it and lets it take one more character.
  size_t n = 0, p = 0, afterStar = npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      afterStar = ++p;
      starName = n;
      continue;
    }
    if (p < pattern.size()) {
      size_t nextP = p, nextN = n;
      const UChar32 want = NextFolded(pattern, nextP);
      const UChar32 have = NextFolded(name, nextN);
      if (want == '?' || want == have) {
        p = nextP;
        n = nextN;
        continue;
      }
    }
    if (afterStar == npos) return false;
    p = afterStar;
    NextFolded(name, starName);
    n = starName;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size() || pattern.substr(p) == ".*";
}

bool HasWildcard(std::string_view name) noexcept { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace qd

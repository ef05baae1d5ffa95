#include "base/text_compare.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qd {
namespace {

inline int Sign(int v) noexcept { return (v > 0) - (v < 0); }

inline unsigned char AsciiLower(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// The case rule for one code point. Ill-formed bytes come back from U8_NEXT negative;
// they stay as they are, ordered but distinct from every character.
inline UChar32 Fold(UChar32 c) noexcept { return c >= 0 ? u_foldCase(c, U_FOLD_CASE_DEFAULT) : c; }

bool IsAscii(std::string_view s) noexcept {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Compare the remaining text code point by code point after simple case folding.
int CompareFoldedFrom(std::string_view a, std::string_view b, int32_t i, int32_t j) noexcept {
  const auto* sa = reinterpret_cast<const uint8_t*>(a.data());
  const auto* sb = reinterpret_cast<const uint8_t*>(b.data());
  const auto la = static_cast<int32_t>(a.size());
  const auto lb = static_cast<int32_t>(b.size());
  while (i < la && j < lb) {
    UChar32 ca, cb;
    U8_NEXT(sa, i, la, ca);
    U8_NEXT(sb, j, lb, cb);
    ca = Fold(ca);
    cb = Fold(cb);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < la) return 1;
  if (j < lb) return -1;
  return 0;
}

}  // namespace

int CompareBinary(std::string_view a, std::string_view b) noexcept { return Sign(a.compare(b)); }

int CompareNoCase(std::string_view a, std::string_view b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t k = 0;
  for (; k < n; ++k) {
    auto ca = static_cast<unsigned char>(a[k]);
    auto cb = static_cast<unsigned char>(b[k]);
    if ((ca | cb) & 0x80) break;  // non-ASCII: fold from the start of this character
    ca = AsciiLower(ca);
    cb = AsciiLower(cb);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (k == n) {  // one is an ASCII prefix of the other
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
  }
  // Everything before k was ASCII, so k is a character boundary in both.
  return CompareFoldedFrom(a, b, static_cast<int32_t>(k), static_cast<int32_t>(k));
}

int CompareStrings(std::string_view a, std::string_view b, CompareMode mode) noexcept {
  return mode == CompareMode::Text ? CompareNoCase(a, b) : CompareBinary(a, b);
}

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept { return CompareNoCase(a, b) == 0; }

namespace {

// Length in bytes of the text at `at` that matches the whole needle after
// simple case folding, or npos. Both sides fold one code point at a time.
size_t MatchFoldedAt(std::string_view text, size_t at, std::string_view needle) noexcept {
  const auto* st = reinterpret_cast<const uint8_t*>(text.data());
  const auto* sn = reinterpret_cast<const uint8_t*>(needle.data());
  const auto lt = static_cast<int32_t>(text.size());
  const auto ln = static_cast<int32_t>(needle.size());
  int32_t i = static_cast<int32_t>(at), j = 0;
  while (j < ln) {
    if (i >= lt) return std::string_view::npos;
    // Two ASCII characters fold alike exactly when their lower cases are equal (the
    // non-ASCII characters that fold into ASCII, such as the Kelvin sign, take the
    // general path below).
    if ((st[i] | sn[j]) < 0x80) {
      if (AsciiLower(st[i]) != AsciiLower(sn[j])) return std::string_view::npos;
      ++i;
      ++j;
      continue;
    }
    UChar32 ct, cn;
    U8_NEXT(st, i, lt, ct);
    U8_NEXT(sn, j, ln, cn);
    if (Fold(ct) != Fold(cn)) return std::string_view::npos;
  }
  return static_cast<size_t>(i) - at;
}

size_t FindFolded(std::string_view text, std::string_view needle, size_t from, size_t* matchLength) noexcept {
  if (needle.empty()) {
    *matchLength = 0;
    return from <= text.size() ? from : std::string_view::npos;
  }
  const auto first = static_cast<unsigned char>(needle[0]);
  for (size_t at = from; at < text.size();) {
    // An ASCII character that differs from an ASCII first character of the needle cannot
    // start a match (non-ASCII ones may fold into ASCII and take the full check).
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte | first) < 0x80 && AsciiLower(byte) != AsciiLower(first)) {
      ++at;
      continue;
    }
    size_t n = MatchFoldedAt(text, at, needle);
    if (n != std::string_view::npos) {
      *matchLength = n;
      return at;
    }
    // Next character boundary (a stray byte counts as one character).
    if (byte < 0x80) {
      ++at;
      continue;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto k = static_cast<int32_t>(at);
    UChar32 c;
    U8_NEXT(s, k, static_cast<int32_t>(text.size()), c);
    (void)c;
    at = static_cast<size_t>(k);
  }
  return std::string_view::npos;
}

size_t CodePointCount(std::string_view text) noexcept {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  size_t count = 0;
  for (int32_t i = 0; i < length; ++count) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    (void)c;
  }
  return count;
}

// Byte offset of the code point with index `chars`.
size_t CodePointOffset(std::string_view text, size_t chars) noexcept {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  for (; chars > 0 && i < length; --chars) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    (void)c;
  }
  return static_cast<size_t>(i);
}

}  // namespace

size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) noexcept {
  size_t length = 0;
  return FindFolded(text, needle, from, &length);
}

std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(text);
  std::string out;
  size_t pos = 0, length = 0;
  for (size_t hit; (hit = FindFolded(text, find, pos, &length)) != std::string_view::npos; pos = hit + length) {
    out.append(text, pos, hit - pos);
    out.append(with);
  }
  out.append(text, pos, std::string_view::npos);
  return out;
}

char32_t FoldCodePoint(char32_t c) noexcept { return static_cast<char32_t>(Fold(static_cast<UChar32>(c))); }

std::string FoldCase(std::string_view text) {
  std::string out(text);
  if (IsAscii(text)) {  // the common case, folded in place
    for (char& c : out) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
    return out;
  }
  out.clear();
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      out.append(text.substr(start, i - start));
      continue;
    }
    char buffer[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, Fold(c));
    out.append(buffer, n);
  }
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view affix) noexcept {
  return MatchFoldedAt(text, 0, affix) != std::string_view::npos;
}

bool EndsWithNoCase(std::string_view text, std::string_view affix) noexcept {
  if (affix.empty()) return true;
  // Folding keeps the number of characters: the match is the last as many characters
  // of the text as the affix has.
  const size_t affixChars = CodePointCount(affix), textChars = CodePointCount(text);
  if (affixChars > textChars) return false;
  return EqualsNoCase(text.substr(CodePointOffset(text, textChars - affixChars)), affix);
}

std::vector<std::string> SplitNoCase(std::string_view text, std::string_view separator) {
  if (separator.empty()) return {std::string(text)};
  std::vector<std::string> parts;
  size_t pos = 0, length = 0;
  for (size_t hit; (hit = FindFolded(text, separator, pos, &length)) != std::string_view::npos; pos = hit + length)
    parts.emplace_back(text.substr(pos, hit - pos));
  parts.emplace_back(text.substr(pos));
  return parts;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace qd

#pragma once
// Character-level views of UTF-8 text. Operations that count or index
// characters (Len, Mid, chunking, URL encoding) use these, never byte offsets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qd::utf8 {

// Length in bytes of the sequence that starts with lead byte b (1 for a stray byte).
constexpr size_t SequenceLength(unsigned char b) noexcept {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

// Number of characters (code points; a malformed byte counts as one).
inline size_t CharCount(std::string_view s) noexcept {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += SequenceLength(static_cast<unsigned char>(s[i]))) ++n;
  return n;
}

// Byte offset of character index `chars` (0-based); s.size() when past the end.
inline size_t ByteOffset(std::string_view s, size_t chars) noexcept {
  size_t i = 0;
  while (chars > 0 && i < s.size()) {
    i += SequenceLength(static_cast<unsigned char>(s[i]));
    --chars;
  }
  return i < s.size() ? i : s.size();
}

// `count` characters starting at character index `start` (0-based), clipped to the text.
inline std::string_view Substr(std::string_view s, size_t start, size_t count = std::string_view::npos) noexcept {
  size_t from = ByteOffset(s, start);
  std::string_view rest = s.substr(from);
  if (count == std::string_view::npos) return rest;
  return rest.substr(0, ByteOffset(rest, count));
}

// Decodes the code point at byte offset i and advances i; U+FFFD for malformed input.
inline char32_t Next(std::string_view s, size_t& i) noexcept {
  unsigned char b = static_cast<unsigned char>(s[i]);
  size_t len = SequenceLength(b);
  if (len == 1 || i + len > s.size()) {
    ++i;
    return b < 0x80 ? b : 0xFFFD;
  }
  char32_t cp = b & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

// Appends the UTF-8 form of a code point.
inline void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace qd::utf8

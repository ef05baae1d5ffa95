/*
 * Replaces text exactly and changes letter case. An all-ASCII text is handled in place, and any
 * other text goes through ICU's en-US case mapping.
 */
#include "base/text_edit.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qd {
namespace {

std::string ChangeCase(std::string_view text, bool upper) {
  std::string out(text);
  bool ascii = true;
  for (char& c : out) {
    // At the first non-ASCII byte the partly changed copy is dropped, and ICU redoes the whole
    // original text.
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (ascii) return out;
  // ICU's full case mapping can change the length, e.g. "ß" upper-cases to "SS".
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (upper) u.toUpper(icu::Locale::getUS());
  else u.toLower(icu::Locale::getUS());
  out.clear();
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  // pos jumps past each match, so matches never overlap; "aaa" with find "aa" is replaced once,
  // leaving the last "a".
  for (size_t hit; (hit = text.find(find, pos)) != std::string_view::npos; pos = hit + find.size()) {
    out.append(text, pos, hit - pos);
    out.append(with);
  }
  out.append(text, pos, std::string_view::npos);
  return out;
}

std::string LowerCase(std::string_view text) { return ChangeCase(text, false); }
std::string UpperCase(std::string_view text) { return ChangeCase(text, true); }

}  // namespace qd

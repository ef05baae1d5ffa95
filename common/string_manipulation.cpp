/*
 * Text helpers for fields, replacements, URL and URI encoding, and affixes. Most operations run
 * inside a Report frame: the GuardOr ones log a failure and return empty, while
 * QdStrMan_ReplaceStrings uses Guard and raises again. The encoders share one chain: EncodeString
 * splits the text into UTF-8 characters and hands each one to URLEncodeChar or URIEscapeChar.
 * Field, prefix, suffix and replacement matches ignore case.
 */
#include "common/string_manipulation.h"

#include "base/text.h"
#include "base/text_compare.h"
#include "common/array_manager.h"
#include "common/report.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/utf8.h"
#include "platform/os/encoding.h"

namespace qd {
namespace {

bool IsAsciiAlphanumeric(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int HexDigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// The value is read as unsigned, so -1 gives "FFFFFFFF", and 0 gives "0" because the loop runs
// once.
std::string Hex(int32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  auto v = static_cast<uint32_t>(value);
  std::string out;
  do {
    out.insert(out.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v != 0);
  return out;
}

// Element i of an array argument: 13 for a non-array, 9 outside its bounds.
const Variant& ElementAt(const Variant& array, int32_t i) {
  if (!array.IsArray()) RaiseError(err::TypeMismatch);
  return array.AsArray()->At(i);
}

std::string EncodeEach(const std::string& text, std::string (*encode)(std::string_view)) {
  std::string out;
  out.reserve(text.size());
  // Each step passes one whole UTF-8 character, as advanced by utf8::Next, so multi-byte
  // characters reach the encoder together.
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    utf8::Next(text, i);
    out += encode(std::string_view(text).substr(start, i - start));
  }
  return out;
}

std::string UrlEncodeOne(std::string_view c) { return URLEncodeChar(c, -1); }

}  // namespace

// Only spaces are trimmed; tabs and line breaks stay.
std::string QdStrMan_Trim(std::string_view text) { return std::string(Trim(text, " ")); }

std::string QdStrMan_GetField(const std::string& text, int32_t n, const std::string& delimiter) {
  // Fields count from 1 and the delimiter matches ignoring case, so "aXbxc" with "x" gives "b" as
  // field 2. A field past the last delimiter is empty.
  if (n < 1) return {};
  if (delimiter.empty()) return n == 1 ? text : std::string();
  size_t start = 0;
  for (int32_t field = 1;; ++field) {
    size_t hit = FindNoCase(text, delimiter, start);
    if (field == n) return text.substr(start, hit == std::string::npos ? std::string::npos : hit - start);
    if (hit == std::string::npos) return {};
    start = hit + delimiter.size();
  }
}

std::string QdStrMan_NullToEmpty(const Variant& value) {
  if (value.IsEmpty() || value.IsNull()) return {};
  return value.ToString();
}

std::string QdStrMan_ReplaceStrings(const std::string& text, const Variant& pairs) {
  Report report("", "QdStrMan_ReplaceStrings");
  report.Form(Report::LineForm::Comma);
  return Guard(report, [&] {
    report.At(10);
    // A text that is blank after trimming comes back unchanged, spaces included. A pairs argument
    // that fails QdArrMgr_IsValid also leaves the text as it is.
    if (QdStrMan_Trim(text).empty()) return text;
    std::string result = text;
    report.At(20);
    if (!QdArrMgr_IsValid(pairs)) return result;
    std::string find, replacement;
    const SafeArray& list = *pairs.AsArray();
    // Each pair works on the result of those before it. The loop runs over the bounds of the first
    // dimension, whatever the lower bound is.
    for (int32_t i = list.LBound(1); i <= list.UBound(1); ++i) {
      report.At(30);
      const Variant& pair = list.At(i);
      if (QdArrMgr_IsValid(pair)) {
        find = QdStrMan_NullToEmpty(QdArrMgr_GetElement(pair, 0));
        replacement = QdStrMan_NullToEmpty(QdArrMgr_GetElement(pair, 1));
      }
      report.At(40);
      result = ReplaceNoCase(result, find, replacement);
    }
    return result;
  });
}

std::string QdStrMan_ReplaceStringVar(const std::string& text, const Variant& finds, const Variant& replacements) {
  Report report("", "QdStrMan_ReplaceStringVar");
  return GuardOr(report, std::string(), [&] {
    // Unlike QdStrMan_ReplaceStrings, the result is trimmed even when nothing is replaced.
    std::string result = QdStrMan_Trim(text);
    if (result.empty() || !finds.IsArray()) return result;
    const SafeArray& list = *finds.AsArray();
    // Replacements are read at the same index as finds. A shorter or non-array replacements
    // argument raises, and the frame then logs and returns empty.
    for (int32_t i = list.LBound(1); i <= list.UBound(1); ++i)
      result =
          ReplaceNoCase(result, QdStrMan_NullToEmpty(list.At(i)), QdStrMan_NullToEmpty(ElementAt(replacements, i)));
    return result;
  });
}

std::string QdStrMan_GetNullTerminatedString(const std::string& text) {
  // Everything from the first NUL on is dropped; a text without a NUL is returned whole.
  size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

std::string URLEncodeChar(std::string_view character, int32_t code) {
  Report report("", "URLEncodeChar");
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    size_t i = 0;
    // Only the first character of the argument counts. An empty argument with an explicit code
    // still encodes that code.
    char32_t c = character.empty() ? 0 : utf8::Next(character, i);
    if (!character.empty() && IsAsciiAlphanumeric(c)) return std::string(1, static_cast<char>(c));
    report.At(20);
    if (code == -1) {
      if (character.empty()) RaiseError(err::InvalidProcedureCall);  // Asc of an empty text
      // Without a code, the first byte of the character's ANSI form is used: " " has code 32 and
      // gives "%20".
      code = static_cast<unsigned char>(os::Utf8ToAnsi(character.substr(0, i))[0]);
    }
    report.At(30);
    // Codes below 16 get a leading zero, so 10 gives "%0A".
    return std::string("%") + (code >= 0 && code < 16 ? "0" : "") + Hex(code);
  });
}

std::string URIEscapeChar(std::string_view character) {
  Report report("", "URIEscapeChar");
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    // The marks !'()*-._~ are one byte each, so the first byte decides them. Every other
    // character, letters and digits too, goes to URLEncodeChar.
    if (character.size() >= 1 && std::string_view("!'()*-._~").find(character[0]) != std::string_view::npos)
      return std::string(character.substr(0, 1));
    report.At(20);
    return URLEncodeChar(character, -1);
  });
}

std::string EncodeString(const std::string& text, int32_t mode) {
  Report report("", "EncodeString");
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    if (mode == 1) return EncodeEach(text, &UrlEncodeOne);
    if (mode == 4) return EncodeEach(text, &URIEscapeChar);
    return text;
  });
}

std::string QdStrMan_UrlEncode(const std::string& text) {
  Report report("", "QdStrMan_UrlEncode");
  // Logged as an error with the " @Line #" label, so a failure at step 10 reads
  // ".QdStrMan_UrlEncode @Line #10".
  report.LineLabel(" @Line #").EventType(QdEventError);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    return EncodeString(text, 1);
  });
}

std::string QdStrMan_EncodeURIComponent(const std::string& text) {
  Report report("", "QdStrMan_EncodeURIComponent");
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    return EncodeString(text, 4);
  });
}

std::string QdStrMan_UrlDecode(const std::string& text) {
  Report report("", "QdStrMan_UrlDecode");
  report.LineLabel(" @Line #").EventType(QdEventError);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      size_t start = i;
      char32_t c = utf8::Next(text, i);
      // A "+" always decodes to a space, while the encoders above write a space as "%20".
      if (c == '+') {
        out += ' ';
        continue;
      }
      if (c == '%' && i < text.size()) {
        report.At(20);
        // Up to two hexadecimal digits; the reading stops at the first other character.
        size_t j = i;
        int value = 0;
        // E.g. "%41" reads 4 then 1, giving 65; "%4G" stops at "G" with 4.
        for (int k = 0; k < 2 && j < text.size(); ++k) {
          int d = HexDigitValue(utf8::Next(text, j));
          if (d < 0) break;
          value = value * 16 + d;
        }
        // A value of 0, as for "%00" or "%zz", copies the "%" as text, and decoding resumes just
        // after it.
        if (value > 0) {
          // The byte is taken in the ANSI code page and converted to UTF-8, so "%E9" gives that
          // code page's character 233.
          out += os::AnsiToUtf8(std::string(1, static_cast<char>(value)));
          // The escape takes "%" and the next two characters, digits or not.
          utf8::Next(text, i);
          if (i < text.size()) utf8::Next(text, i);
          continue;
        }
      }
      out.append(text, start, i - start);
    }
    return out;
  });
}

std::string QdStrMan_SurroundString(const std::string& text, const std::string& surround, bool& check) {
  Report report("", "QdStrMan_SurroundString");
  report.LineLabel(", Line#");
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    // An empty text sets check to false through the reference, so the caller sees the change, and
    // the result is the surround twice: "" with "'" gives "''".
    if (text.empty()) check = false;
    report.At(20);
    if (!check) return surround + text + surround;
    // With check, an affix already present in any case is not added again: "'a'" stays "'a'", and
    // "a" becomes "'a'".
    return QdStrMan_EnsureSuffix(QdStrMan_EnsurePrefix(text, surround), surround);
  });
}

bool QdStrMan_StartsWith(std::string_view text, std::string_view affix) { return StartsWithNoCase(text, affix); }

bool QdStrMan_EndsWith(std::string_view text, std::string_view affix) { return EndsWithNoCase(text, affix); }

std::string QdStrMan_EnsurePrefix(const std::string& text, const std::string& affix) {
  return QdStrMan_StartsWith(text, affix) ? text : affix + text;
}

std::string QdStrMan_EnsureSuffix(const std::string& text, const std::string& affix) {
  return QdStrMan_EndsWith(text, affix) ? text : text + affix;
}

namespace {
// Both strip functions report without the leading dot of module-level code.
std::string Strip(const std::string& text, const std::string& affix, bool leading) {
  Report report("", leading ? "QdStrMan_StripLeading" : "QdStrMan_StripTrailing");
  report.FixedMessage(leading ? "QdStrMan_StripLeading" : "QdStrMan_StripTrailing");
  return GuardOr(report, std::string(), [&] {
    std::string trimmed = QdStrMan_Trim(text);
    // The trimmed form is returned even when the affix is absent, so "  a " gives "a".
    if (trimmed.empty()) return trimmed;
    size_t affixChars = utf8::CharCount(affix);
    // Cuts count characters, not bytes, so a multi-byte affix goes whole. For example, " xyabc "
    // with affix "XY" trims to "xyabc" and gives "abc".
    if (leading && QdStrMan_StartsWith(trimmed, affix)) return trimmed.substr(utf8::ByteOffset(trimmed, affixChars));
    if (!leading && QdStrMan_EndsWith(trimmed, affix))
      return trimmed.substr(0, utf8::ByteOffset(trimmed, utf8::CharCount(trimmed) - affixChars));
    return trimmed;
  });
}
}  // namespace

std::string QdStrMan_StripLeading(const std::string& text, const std::string& affix) {
  return Strip(text, affix, true);
}
std::string QdStrMan_StripTrailing(const std::string& text, const std::string& affix) {
  return Strip(text, affix, false);
}

std::string QdStrMan_BracketName(const std::string& text) {
  // Brackets are added only where missing: " a] " gives "[a]", and an empty or blank text gives
  // "[]".
  std::string name = QdStrMan_Trim(text);
  if (!name.starts_with('[')) name.insert(0, "[");
  if (!name.ends_with(']')) name += ']';
  return name;
}

std::string QdStrMan_EscapeQuotes(const Variant& value) {
  std::string text = QdStrMan_NullToEmpty(value);
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    // Each single quote is doubled, so "it's" gives "it''s"; Empty and Null give empty text.
    if (c == '\'') out += '\'';
  }
  return out;
}

}  // namespace qd

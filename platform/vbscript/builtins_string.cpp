// String functions. Positions and lengths count characters of the UTF-8 text.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

#include "base/text_compare.h"
#include "base/text_edit.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/utf8.h"
#include "platform/vbscript/builtin_args.h"
#include "platform/vbscript/builtins.h"

namespace qd::vbs {
namespace {

// One char32_t per code point, so positions count characters, not bytes; reserving the byte count
// is enough, because no text has more code points than bytes.
std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(utf8::Next(s, i));
  return out;
}

// Reverses decode. The reserve is only a starting size, since multi-byte code points grow the
// string past it.
std::string encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) utf8::Append(out, c);
  return out;
}

// Folds each code point in place, one for one, so positions found in folded text also index the
// unfolded text.
std::u32string fold(std::u32string s) {
  for (auto& c : s) c = FoldCodePoint(c);
  return s;
}

// Index of needle in hay at or after `from` (characters), or npos.
size_t findChars(const std::u32string& hay, const std::u32string& needle, size_t from, CompareMode mode) {
  // Both strings are folded whole on each call, so the cost grows with the whole haystack even
  // when `from` is near its end.
  if (mode == CompareMode::Text) return fold(hay).find(fold(needle), from);
  return hay.find(needle, from);
}

size_t rfindChars(const std::u32string& hay, const std::u32string& needle, size_t from, CompareMode mode) {
  if (mode == CompareMode::Text) return fold(hay).rfind(fold(needle), from);
  return hay.rfind(needle, from);
}

// In ASCII text each character is one byte, which lets InStr search bytes directly.
bool allAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

Variant fnLen(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  // Counts characters, not bytes: "héllo" is 6 bytes but has length 5.
  return Variant(static_cast<int32_t>(utf8::CharCount(v.ToString())));
}

Variant fnLeft(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  int32_t n = longArg(a, 1, 0);
  // The negative-length check comes before the Null check, so Left(Null, -1) raises instead of
  // returning Null.
  if (n < 0) RaiseError(err::InvalidProcedureCall);
  if (v.IsNull()) return Variant::Null();
  return Variant(utf8::Substr(v.ToString(), 0, static_cast<size_t>(n)));
}

Variant fnRight(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  int32_t n = longArg(a, 1, 0);
  if (n < 0) RaiseError(err::InvalidProcedureCall);
  if (v.IsNull()) return Variant::Null();
  std::string s = v.ToString();
  size_t len = utf8::CharCount(s);
  // take is capped at the length, so Right("abc", 10) returns all of "abc".
  size_t take = std::min<size_t>(len, static_cast<size_t>(n));
  return Variant(utf8::Substr(s, len - take));
}

Variant fnMid(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  int32_t start = longArg(a, 1, 1);
  // -1 stands for an omitted length and reads through to npos below. A negative length that is
  // actually given raises.
  int32_t count = longArg(a, 2, -1);
  if (start < 1 || (has(a, 2) && count < 0)) RaiseError(err::InvalidProcedureCall);
  if (v.IsNull()) return Variant::Null();
  std::string s = v.ToString();
  return Variant(
      utf8::Substr(s, static_cast<size_t>(start - 1), has(a, 2) ? static_cast<size_t>(count) : std::string_view::npos));
}

Variant fnInStr(std::span<Variant> a, BuiltinContext&) {
  // InStr([start,] string1, string2[, compare])
  size_t first = 0;
  int32_t start = 1;
  // With three or more arguments the first is the start position and the strings shift one slot
  // right; with two, start stays 1.
  if (a.size() >= 3) {
    Variant s = val(a, 0);
    if (s.IsNull()) RaiseError(err::InvalidUseOfNull);
    start = s.ToLong();
    if (start < 1) RaiseError(err::InvalidProcedureCall);
    first = 1;
  }
  // Compare is read only when a fourth argument exists.
  CompareMode mode = a.size() >= 4 ? compareArg(a, 3) : CompareMode::Binary;
  Variant v1 = val(a, first), v2 = val(a, first + 1);
  if (v1.IsNull() || v2.IsNull()) return Variant::Null();
  std::string s1 = v1.ToString(), s2 = v2.ToString();
  size_t len1 = utf8::CharCount(s1);
  // A start past the end gives 0, even for an empty search string.
  if (static_cast<size_t>(start) > len1) return Variant(int32_t(0));
  // An empty search string is found at the start position itself.
  if (s2.empty()) return Variant(start);
  // Byte search runs only on ASCII text under binary compare, where byte offsets equal character
  // positions; adding 1 turns the 0-based hit into the 1-based result.
  if (mode == CompareMode::Binary && allAscii(s1)) {
    size_t pos = s1.find(s2, static_cast<size_t>(start - 1));
    return Variant(static_cast<int32_t>(pos == std::string::npos ? 0 : pos + 1));
  }
  // Example: InStr("ääb", "b") is not ASCII, so it decodes, finds index 2 and returns 3.
  size_t pos = findChars(decode(s1), decode(s2), static_cast<size_t>(start - 1), mode);
  return Variant(static_cast<int32_t>(pos == std::u32string::npos ? 0 : pos + 1));
}

Variant fnInStrRev(std::span<Variant> a, BuiltinContext&) {
  // InStrRev(string1, string2[, start[, compare]])
  Variant v1 = val(a, 0), v2 = val(a, 1);
  // -1 means omitted and is replaced below by the last character's position.
  int32_t start = longArg(a, 2, -1);
  CompareMode mode = compareArg(a, 3);
  // 0 and values below -1 raise before the Null check.
  if (start == 0 || start < -1) RaiseError(err::InvalidProcedureCall);
  if (v1.IsNull() || v2.IsNull()) return Variant::Null();
  std::u32string s1 = decode(v1.ToString()), s2 = decode(v2.ToString());
  if (start == -1) start = static_cast<int32_t>(s1.size());
  // A start past the end gives 0.
  if (static_cast<size_t>(start) > s1.size()) return Variant(int32_t(0));
  if (s2.empty()) return Variant(start);
  // The match must end at or before `start`. A search string longer than start cannot fit, and the
  // subtraction below needs start >= its size.
  if (s2.size() > static_cast<size_t>(start)) return Variant(int32_t(0));
  // Example: "abcabc", "bc", start 4 searches back from index 2, hits index 1 and returns 2; the
  // "bc" at index 4 ends past the start.
  size_t pos = rfindChars(s1, s2, static_cast<size_t>(start) - s2.size(), mode);
  return Variant(static_cast<int32_t>(pos == std::u32string::npos ? 0 : pos + 1));
}

// UTF-8 byte size of n code points, worked out without encoding them; Replace and String use it to
// predict result sizes.
size_t utf8Length(const char32_t* text, size_t n) {
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) bytes += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : text[i] < 0x10000 ? 3 : 4;
  return bytes;
}

Variant fnReplace(std::span<Variant> a, BuiltinContext& ctx) {
  // Replace(expression, find, replacewith[, start[, count[, compare]]])
  if (anyNull(a, 3)) RaiseError(err::InvalidUseOfNull);
  std::u32string s = decode(strArg(a, 0));
  std::u32string find = decode(strArg(a, 1));
  std::u32string with = decode(strArg(a, 2));
  int32_t start = longArg(a, 3, 1);
  int32_t count = longArg(a, 4, -1);
  CompareMode mode = compareArg(a, 5);
  // count -1 means replace every hit; any other negative count raises, as does a start below 1.
  if (start < 1 || count < -1) RaiseError(err::InvalidProcedureCall);
  // A start past the end returns an empty string, not the input.
  if (static_cast<size_t>(start - 1) >= s.size()) return Variant("");
  // The result begins at start: Replace("abcabc", "b", "x", 3) returns "caxc".
  s = s.substr(static_cast<size_t>(start - 1));
  // An empty search string or a count of 0 still returns the text cut at start.
  if (find.empty() || count == 0) return Variant(encode(s));
  // Folding keeps one code point per code point, so hit positions in hay index s directly and the
  // copied text keeps its own case.
  std::u32string hay = mode == CompareMode::Text ? fold(s) : s;
  std::u32string needle = mode == CompareMode::Text ? fold(find) : find;
  // The length of the result is known before it is built: one that would pass the
  // string limit fails at once instead of after gigabytes of work.
  size_t resultBytes = utf8Length(s.data(), s.size());
  size_t withBytes = utf8Length(with.data(), with.size());
  // The first pass only measures: each hit swaps the matched bytes for the replacement's, and
  // checkStringLength stops the call as soon as the total is too long. Replacing "a" with "bb" in
  // "aaa" gives 4, 5, then 6 bytes.
  for (size_t pos = 0, done = 0; count == -1 || done < static_cast<size_t>(count); ++done) {
    size_t hit = hay.find(needle, pos);
    if (hit == std::u32string::npos) break;
    // The matched bytes are measured in s, the text that is actually copied, not in hay.
    resultBytes = resultBytes - utf8Length(s.data() + hit, needle.size()) + withBytes;
    ctx.checkStringLength(resultBytes);
    pos = hit + needle.size();
  }
  std::u32string out;
  size_t pos = 0;
  int32_t done = 0;
  // The second pass repeats the searches of the first pass, so it builds exactly the length that
  // was checked.
  while (count == -1 || done < count) {
    size_t hit = hay.find(needle, pos);
    if (hit == std::u32string::npos) break;
    out.append(s, pos, hit - pos);
    out += with;
    pos = hit + needle.size();
    ++done;
  }
  // Appends the text after the last replaced hit; if nothing was replaced, this is all of s.
  out.append(s, pos, std::u32string::npos);
  return Variant(encode(out));
}

Variant fnSplit(std::span<Variant> a, BuiltinContext&) {
  // Split(expression[, delimiter[, count[, compare]]])
  Variant v = val(a, 0);
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  std::string s = v.ToString();
  // An omitted delimiter is a single space; an empty delimiter returns the whole text as one
  // element.
  std::string delim = has(a, 1) ? strArg(a, 1) : " ";
  int32_t count = longArg(a, 2, -1);
  // Split compares only as binary (0) or text (1).
  if (longArg(a, 3, 0) == 2) RaiseError(err::InvalidProcedureCall);
  CompareMode mode = compareArg(a, 3);
  if (count < -1) RaiseError(err::InvalidProcedureCall);
  std::vector<Variant> parts;
  // Empty text or a count of 0 gives an array with no elements.
  if (s.empty() || count == 0) return Variant(SafeArray::FromVector(std::move(parts)));
  if (delim.empty()) {
    parts.emplace_back(s);
    return Variant(SafeArray::FromVector(std::move(parts)));
  }
  std::u32string text = decode(s), sep = decode(delim);
  std::u32string hay = mode == CompareMode::Text ? fold(text) : text;
  std::u32string needle = mode == CompareMode::Text ? fold(sep) : sep;
  size_t pos = 0;
  // Stops at count - 1 pieces so that the last piece keeps the rest: Split("a,b,c", ",", 2) gives
  // "a" and "b,c".
  while (count == -1 || static_cast<int32_t>(parts.size()) < count - 1) {
    size_t hit = hay.find(needle, pos);
    if (hit == std::u32string::npos) break;
    parts.emplace_back(encode(std::u32string_view(text).substr(pos, hit - pos)));
    pos = hit + needle.size();
  }
  // The remainder is always added, so a trailing delimiter leaves a final empty element: "a,"
  // splits into "a" and "".
  parts.emplace_back(encode(std::u32string_view(text).substr(pos)));
  return Variant(SafeArray::FromVector(std::move(parts)));
}

Variant fnJoin(std::span<Variant> a, BuiltinContext& ctx) {
  Variant list = val(a, 0);
  if (!list.IsArray()) RaiseError(err::TypeMismatch);
  std::string delim = has(a, 1) ? strArg(a, 1) : " ";
  const SafeArray* arr = list.AsArray();
  // Only one-dimensional arrays can be joined; more dimensions raise SubscriptOutOfRange.
  if (arr->Dimensions() > 1) RaiseError(err::SubscriptOutOfRange);
  std::string out;
  bool first = true;
  for (const Variant& item : arr->Elements()) {
    // Null elements join as empty text.
    std::string text = item.IsNull() ? std::string() : item.ToString();
    ctx.checkStringLength(out.size() + (first ? 0 : delim.size()) + text.size());  // before growing
    if (!first) out += delim;
    first = false;
    out += text;
  }
  return Variant(std::move(out));
}

Variant trimmed(std::span<Variant> a, bool left, bool right) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  std::string s = v.ToString();
  size_t b = 0, e = s.size();
  // Only the space character is trimmed; tabs and line breaks stay.
  if (left)
    while (b < e && s[b] == ' ') ++b;
  if (right)
    while (e > b && s[e - 1] == ' ') --e;
  return Variant(s.substr(b, e - b));
}

Variant fnTrim(std::span<Variant> a, BuiltinContext&) { return trimmed(a, true, true); }
Variant fnLTrim(std::span<Variant> a, BuiltinContext&) { return trimmed(a, true, false); }
Variant fnRTrim(std::span<Variant> a, BuiltinContext&) { return trimmed(a, false, true); }

Variant changeCase(std::span<Variant> a, bool upper) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  std::string s = v.ToString();
  return Variant(upper ? UpperCase(s) : LowerCase(s));
}

Variant fnLCase(std::span<Variant> a, BuiltinContext&) { return changeCase(a, false); }
Variant fnUCase(std::span<Variant> a, BuiltinContext&) { return changeCase(a, true); }

Variant fnStrComp(std::span<Variant> a, BuiltinContext&) {
  Variant v1 = val(a, 0), v2 = val(a, 1);
  CompareMode mode = compareArg(a, 2);
  if (v1.IsNull() || v2.IsNull()) return Variant::Null();
  return Variant(static_cast<int16_t>(CompareStrings(v1.ToString(), v2.ToString(), mode)));
}

Variant fnStrReverse(std::span<Variant> a, BuiltinContext&) {
  // Reverses code points rather than bytes, so no multi-byte character is split.
  std::u32string s = decode(strArg(a, 0));
  std::reverse(s.begin(), s.end());
  return Variant(encode(s));
}

std::string repeatChar(char32_t c, int32_t n) {
  std::string one;
  utf8::Append(one, c);
  std::string out;
  out.reserve(one.size() * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) out += one;
  return out;
}

Variant fnString(std::span<Variant> a, BuiltinContext& ctx) {
  int32_t n = longArg(a, 0, 0);
  if (n < 0) RaiseError(err::InvalidProcedureCall);
  // Checks n first, before the character is known, so a huge count fails early; the byte-exact
  // check follows once the character has been read.
  ctx.checkStringLength(static_cast<size_t>(n));
  Variant c = val(a, 1);
  if (c.IsNull()) return Variant::Null();
  char32_t ch;
  // A string gives its first character. Any other value gives its low eight bits as a code point:
  // 321 & 0xFF is 65, so String(3, 321) is "AAA".
  if (c.IsString()) {
    const std::string& s = c.AsString();
    if (s.empty()) RaiseError(err::InvalidProcedureCall);
    size_t i = 0;
    ch = utf8::Next(s, i);
  } else {
    ch = static_cast<char32_t>(c.ToLong() & 0xFF);
  }
  ctx.checkStringLength(static_cast<size_t>(n) * utf8Length(&ch, 1));  // characters of several bytes
  return Variant(repeatChar(ch, n));
}

Variant fnSpace(std::span<Variant> a, BuiltinContext& ctx) {
  int32_t n = longArg(a, 0, 0);
  if (n < 0) RaiseError(err::InvalidProcedureCall);
  ctx.checkStringLength(static_cast<size_t>(n));
  return Variant(std::string(static_cast<size_t>(n), ' '));
}

Variant fnAscW(std::span<Variant> a, BuiltinContext&) {
  std::string s = strArg(a, 0);
  if (s.empty()) RaiseError(err::InvalidProcedureCall);
  size_t i = 0;
  char32_t c = utf8::Next(s, i);
  // Code points above 0xFFFF come back as Long. The rest are read as unsigned 16-bit values and
  // stored as Integer, so U+FFFF gives -1 and U+8000 gives -32768.
  if (c > 0xFFFF) return Variant(static_cast<int32_t>(c));
  return Variant(static_cast<int16_t>(static_cast<uint16_t>(c)));
}

// Windows-1252 code of a character for Asc; '?' when it has none.
int16_t ansiCode(char32_t c) {
  static const char32_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Below 0x80, and from 0xA0 to 0xFF, the code is the code point itself. Other characters are
  // looked up in k80, and a match gives 0x80 plus its index.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int16_t>(c);
  for (int i = 0; i < 32; ++i)
    if (k80[i] == c && c != 0) return static_cast<int16_t>(0x80 + i);
  // Any other character reads as '?', that is, 63.
  return '?';
}

char32_t fromAnsi(int32_t code) {
  static const char32_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // Only codes 0x80 to 0x9F go through the table; every other code from 0 to 255 is used as the
  // code point itself.
  if (code >= 0x80 && code < 0xA0) return k80[code - 0x80];
  return static_cast<char32_t>(code);
}

Variant fnAsc(std::span<Variant> a, BuiltinContext&) {
  std::string s = strArg(a, 0);
  if (s.empty()) RaiseError(err::InvalidProcedureCall);
  size_t i = 0;
  return Variant(ansiCode(utf8::Next(s, i)));
}

Variant fnChr(std::span<Variant> a, BuiltinContext&) {
  int32_t code = longArg(a, 0, 0);
  // Chr and ChrB accept only 0 to 255.
  if (code < 0 || code > 255) RaiseError(err::InvalidProcedureCall);
  std::string out;
  utf8::Append(out, fromAnsi(code));
  return Variant(std::move(out));
}

Variant fnChrW(std::span<Variant> a, BuiltinContext&) {
  int32_t code = longArg(a, 0, 0);
  // Negative codes from -32768 wrap into the upper half, so ChrW(-1) is U+FFFF.
  if (code < -32768 || code > 65535) RaiseError(err::InvalidProcedureCall);
  if (code < 0) code += 65536;
  std::string out;
  utf8::Append(out, static_cast<char32_t>(code));
  return Variant(std::move(out));
}

Variant fnFilter(std::span<Variant> a, BuiltinContext&) {
  // Filter(inputStrings, value[, include[, compare]])
  Variant list = val(a, 0);
  if (list.IsNull()) RaiseError(err::InvalidUseOfNull);
  // Needs a one-dimensional array; anything else raises TypeMismatch.
  if (!list.IsArray() || list.AsArray()->Dimensions() != 1) RaiseError(err::TypeMismatch);
  std::u32string match = decode(strArg(a, 1));
  // include is true by default; false keeps the items that do not contain the match.
  bool include = has(a, 2) ? val(a, 2).ToBool() : true;
  CompareMode mode = compareArg(a, 3);
  std::vector<Variant> out;
  for (const Variant& item : list.AsArray()->Elements()) {
    // A Null element raises instead of being skipped.
    if (item.IsNull()) RaiseError(err::InvalidUseOfNull);
    std::string text = item.ToString();
    // Each item is decoded, and under Text compare folded along with the match, for every test.
    bool found = findChars(decode(text), match, 0, mode) != std::u32string::npos;
    if (found == include) out.emplace_back(std::move(text));
  }
  return Variant(SafeArray::FromVector(std::move(out)));
}

}  // namespace

// AscB and ChrB use the same handlers as Asc and Chr.
const Builtin kStringBuiltins[] = {
    {"Len", fnLen, 1, 1, false},         {"Left", fnLeft, 2, 2, false},
    {"Right", fnRight, 2, 2, false},     {"Mid", fnMid, 2, 3, false},
    {"InStr", fnInStr, 2, 4, false},     {"InStrRev", fnInStrRev, 2, 4, false},
    {"Replace", fnReplace, 3, 6, false}, {"Split", fnSplit, 1, 4, false},
    {"Join", fnJoin, 1, 2, false},       {"Trim", fnTrim, 1, 1, false},
    {"LTrim", fnLTrim, 1, 1, false},     {"RTrim", fnRTrim, 1, 1, false},
    {"LCase", fnLCase, 1, 1, false},     {"UCase", fnUCase, 1, 1, false},
    {"StrComp", fnStrComp, 2, 3, false}, {"StrReverse", fnStrReverse, 1, 1, false},
    {"String", fnString, 2, 2, false},   {"Space", fnSpace, 1, 1, false},
    {"Asc", fnAsc, 1, 1, false},         {"AscB", fnAsc, 1, 1, false},
    {"AscW", fnAscW, 1, 1, false},       {"Chr", fnChr, 1, 1, false},
    {"ChrB", fnChr, 1, 1, false},        {"ChrW", fnChrW, 1, 1, false},
    {"Filter", fnFilter, 2, 4, false},   {nullptr, nullptr, 0, 0, false},
};

}  // namespace qd::vbs

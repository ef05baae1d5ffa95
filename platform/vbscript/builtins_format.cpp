// FormatNumber, FormatCurrency, FormatPercent (en-US forms) and Escape/Unescape.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/automation/utf8.h"
#include "platform/vbscript/builtin_args.h"
#include "platform/vbscript/builtins.h"

namespace qd::vbs {
namespace {

// Marks an omitted or -2 tristate. It is also passed to longArg as the default, so an omitted
// argument reads as this value.
constexpr int kUseDefault = -2;

// Tristate argument: -1 True, 0 False, -2 (or omitted) the locale default.
bool tristate(std::span<Variant> a, size_t i, bool localeDefault) {
  int32_t v = longArg(a, i, kUseDefault);
  if (v == kUseDefault) return localeDefault;
  // Only -1 and 0 are accepted besides -2; 1, for example, raises InvalidProcedureCall.
  if (v != 0 && v != -1) RaiseError(err::InvalidProcedureCall);
  return v != 0;
}

// |x| with `digits` decimals, halves rounded away from zero on the decimal value.
std::string fixedDigits(double x, int digits) {
  double scale = std::pow(10.0, digits);
  char buf[64];
  // Printing with 15 significant digits first drops binary noise: 1.005 times 100 is 100.49999...,
  // which reads back as 100.5 and rounds to 101.
  std::snprintf(buf, sizeof buf, "%.15g", std::fabs(x) * scale);
  double rounded = std::round(std::strtod(buf, nullptr));
  // Divides back and prints exactly `digits` decimals, so 101 / 100 gives "1.01".
  std::snprintf(buf, sizeof buf, "%.*f", digits, rounded / scale);
  return buf;
}

std::string formatted(double x, int digits, bool leadingDigit, bool parens, bool group, const char* prefix,
                      const char* suffix) {
  // The body is unsigned; the sign is added at the end, so grouping and the leading-digit rule see
  // digits only.
  std::string body = fixedDigits(x, digits);
  size_t point = body.find('.');
  std::string whole = body.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : body.substr(point);
  if (group && whole.size() > 3) {
    std::string grouped;
    // first is the length of the leading group: "1234567" has first = 1 and becomes 1,234,567,
    // while "123456" has first = 0 and gets a comma before index 3.
    size_t first = whole.size() % 3;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (i != 0 && (i - first) % 3 == 0 && i >= first) grouped += ',';
      grouped += whole[i];
    }
    whole = grouped;
  }
  // Without a leading digit, 0.5 prints as ".5". A bare "0" with no fraction is kept.
  if (!leadingDigit && whole == "0" && !fraction.empty()) whole.clear();
  std::string text = std::string(prefix) + whole + fraction + suffix;
  // Negative only when the rounded text is not zero, so -0.001 with two digits prints "0.00" with
  // no sign or parentheses.
  bool negative = x < 0 && std::strtod(body.c_str(), nullptr) != 0;
  if (!negative) return text;
  // Parentheses take the place of the minus sign and enclose the prefix and suffix as well, as in
  // ($1.50).
  return parens ? "(" + text + ")" : "-" + text;
}

Variant formatCommon(std::span<Variant> a, double factor, bool parensDefault, const char* prefix, const char* suffix) {
  Variant v = val(a, 0);
  if (v.IsNull()) RaiseError(err::TypeMismatch);  // Null is no number to format
  // Empty formats as zero.
  if (v.IsEmpty()) v = Variant(int16_t(0));
  double x = v.ToDouble() * factor;
  int32_t digits = longArg(a, 1, -1);
  // -1 or an omitted count means two decimals.
  if (digits == -1) digits = 2;
  if (digits < 0 || digits > 255) RaiseError(err::InvalidProcedureCall);
  // Counts from 16 to 255 are accepted but printed with 15 decimals.
  if (digits > 15) digits = 15;
  bool leading = tristate(a, 2, true);
  bool parens = tristate(a, 3, parensDefault);
  bool group = tristate(a, 4, true);
  return Variant(formatted(x, digits, leading, parens, group, prefix, suffix));
}

Variant fnFormatNumber(std::span<Variant> a, BuiltinContext&) { return formatCommon(a, 1, false, "", ""); }
Variant fnFormatCurrency(std::span<Variant> a, BuiltinContext&) { return formatCommon(a, 1, true, "$", ""); }
// Percent scales by 100 before rounding, so 0.125 with two digits gives "12.50%".
Variant fnFormatPercent(std::span<Variant> a, BuiltinContext&) { return formatCommon(a, 100, false, "", "%"); }

// Characters that Escape leaves as they are; every other character is percent-encoded.
bool keptByEscape(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '*' ||
         c == '_' || c == '+' || c == '-' || c == '.' || c == '/';
}

Variant fnEscape(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  std::string s = v.ToString(), out;
  char buf[16];
  for (size_t i = 0; i < s.size();) {
    char32_t c = utf8::Next(s, i);
    if (keptByEscape(c)) {
      // The narrowing cast loses nothing, because every kept character is ASCII.
      out += static_cast<char>(c);
    } else if (c < 0x100) {
      // Code points below 0x100 take the two-digit form: a space becomes %20 and é (0xE9) becomes
      // %E9.
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned>(c));
      out += buf;
    } else {
      // Characters beyond the first plane go out as their two UTF-16 halves.
      auto unit = [&](unsigned u) {
        std::snprintf(buf, sizeof buf, "%%u%04X", u);
        out += buf;
      };
      if (c >= 0x10000) {
        // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits give %uD83D and its low ten
        // bits give %uDE00.
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        unit(static_cast<unsigned>(c));
      }
    }
  }
  return Variant(std::move(out));
}

// Returns -1 for any character that is not a hex digit, which hexAt treats as failure.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly n hex digits starting at `at` and fails without reading past the end, so a
// truncated "%u12" is not decoded by this path.
bool hexAt(const std::string& s, size_t at, size_t n, unsigned& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t k = 0; k < n; ++k) {
    int h = hexValue(s[at + k]);
    if (h < 0) return false;
    out = out * 16 + static_cast<unsigned>(h);
  }
  return true;
}

Variant fnUnescape(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  std::string s = v.ToString(), out;
  char32_t pendingHigh = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned code;
    char32_t c;
    size_t len;
    // %uXXXX is tried before %XX; an escape that parses as neither is copied through as a literal
    // '%' by the UTF-8 branch.
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == 'u' && hexAt(s, i + 2, 4, code)) {
      c = code;
      len = 6;
    } else if (s[i] == '%' && hexAt(s, i + 1, 2, code)) {
      c = code;
      len = 3;
    } else {
      size_t j = i;
      c = utf8::Next(s, j);
      len = j - i;
    }
    i += len;
    // A high surrogate half is held instead of written, until the next character shows whether it
    // pairs.
    if (c >= 0xD800 && c < 0xDC00) {
      pendingHigh = c;
      continue;
    }
    // Joins the held high half with this low half, so %uD83D%uDE00 rebuilds U+1F600.
    if (c >= 0xDC00 && c < 0xE000 && pendingHigh) c = 0x10000 + ((pendingHigh - 0xD800) << 10) + (c - 0xDC00);
    // Cleared after every character that is not a high half, so a high half pairs only with the
    // character right after it.
    pendingHigh = 0;
    utf8::Append(out, c);
  }
  return Variant(std::move(out));
}

}  // namespace

const Builtin kFormatBuiltins[] = {
    {"FormatNumber", fnFormatNumber, 1, 5, false},   {"FormatCurrency", fnFormatCurrency, 1, 5, false},
    {"FormatPercent", fnFormatPercent, 1, 5, false}, {"Escape", fnEscape, 1, 1, false},
    {"Unescape", fnUnescape, 1, 1, false},           {nullptr, nullptr, 0, 0, false},
};

}  // namespace qd::vbs

/*
 * Recognises and writes SQL literals, operators and identifiers found in text. Small cursor
 * readers (QuotedLength, ReadNumber, ReadChar, ReadDate, ReadTime) advance an index only as far as
 * they match and report success. The public checks build on them, and each check accepts the text
 * only when the readers consume all of it. The writers double quotes or brackets so that a value
 * stays inside one literal or identifier. The functions share no state.
 */
#include "qdsql10/sql/sql_literals.h"

#include "base/text.h"
#include "platform/automation/variant.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qd::basSqlLiterals {

namespace {

// The blanks around and inside SQL literals and operators.
constexpr std::string_view kBlanks = " \t\r\n";

// Length of the quoted text starting at text[0] == '\'', or 0 when it does not close.
size_t QuotedLength(std::string_view text) {
  // A doubled quote stands for one quote inside the text, so scanning goes past it; the first
  // single quote closes the text. For "'it''s' x" the result is 7.
  if (text.empty() || text[0] != '\'') return 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '\'') continue;
    if (i + 1 < text.size() && text[i + 1] == '\'') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return 0;
}

}  // namespace

bool IsNumericLiteral(std::string_view text) {
  size_t i = 0;
  // At least one digit is needed in the integer or decimal part ("." and "-" fail, ".5" and "5."
  // pass). An exponent needs a digit ("1e" fails). Trailing blanks make the text fail.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t exponent = 0;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

namespace {

// Reads 1 to `most` digits at `i`; -1 when there are none.
int ReadNumber(std::string_view text, size_t& i, size_t least, size_t most) {
  size_t start = i;
  int value = 0;
  while (i < text.size() && i - start < most && IsAsciiDigit(text[i])) value = value * 10 + (text[i++] - '0');
  return i - start < least ? -1 : value;
}

bool ReadChar(std::string_view text, size_t& i, char c) {
  // The index moves only on a match, so a failed optional read leaves the cursor where it was.
  if (i < text.size() && text[i] == c) return ++i, true;
  return false;
}

// yyyy-mm-dd, yyyy/m/d or m/d/yyyy, a day the calendar has.
bool ReadDate(std::string_view text, size_t& i) {
  size_t start = i;
  int year = ReadNumber(text, i, 1, 4), month = 0, day = 0;
  // Exactly four leading digits select the year-first form. Otherwise the number read is the month
  // of m/d/yyyy: "3/7/2024" gives month 3, day 7, year 2024.
  if (year >= 0 && i - start == 4) {
    // The separator after the year must be '-' or '/', and the same one must follow the month, so
    // "2024-1/5" fails.
    if (i >= text.size() || (text[i] != '-' && text[i] != '/')) return false;
    char separator = text[i++];
    month = ReadNumber(text, i, 1, 2);
    if (!ReadChar(text, i, separator)) return false;
    day = ReadNumber(text, i, 1, 2);
  } else {
    month = year;
    // A first number of three digits fits neither form.
    if (i - start > 2 || !ReadChar(text, i, '/')) return false;
    day = ReadNumber(text, i, 1, 2);
    if (!ReadChar(text, i, '/')) return false;
    // The year must be exactly four digits; otherwise it reads -1, which the year check rejects.
    year = ReadNumber(text, i, 4, 4);
  }
  // Year-first text with a year below 100, such as "0099-01-01", fails here, as does a missing
  // month or day (-1).
  if (year < 100 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // kDays allows 29 days in month 2; the leap rule then limits that day to leap years, where a
  // year divisible by 100 is leap only when it is also divisible by 400.
  return day <= kDays[month - 1] && (month != 2 || day <= 28 || leap);
}

// h:mm or h:mm:ss, optionally followed by AM or PM (then the hour is 1 to 12).
bool ReadTime(std::string_view text, size_t& i) {
  int hour = ReadNumber(text, i, 1, 2);
  if (hour < 0 || !ReadChar(text, i, ':')) return false;
  // Minutes, and seconds when present, need exactly two digits and must be at most 59, so "7:5"
  // fails.
  int minute = ReadNumber(text, i, 2, 2), second = 0;
  if (minute < 0 || minute > 59) return false;
  if (ReadChar(text, i, ':')) second = ReadNumber(text, i, 2, 2);
  if (second < 0 || second > 59) return false;
  size_t at = i;
  // One blank before AM or PM is tried on a copy of the cursor; without a marker, i stays at the
  // end of the time and the blank is not consumed.
  ReadChar(text, at, ' ');
  if (at + 2 <= text.size() && (text[at] == 'A' || text[at] == 'a' || text[at] == 'P' || text[at] == 'p') &&
      (text[at + 1] == 'M' || text[at + 1] == 'm')) {
    i = at + 2;
    return hour >= 1 && hour <= 12;
  }
  return hour <= 23;
}

}  // namespace

// The text inside one layer of date delimiters as the formatting writes them
// (#...#, '...', {d '...' }, {t '...' }, {ts '...' }); the text itself otherwise.
static std::string_view WithoutDateDelimiters(std::string_view text) {
  // A #...# value is returned with only the hashes removed. For an ODBC escape, the inside is
  // trimmed and then loses its quotes below: "{d '2024-01-31' }" gives 2024-01-31.
  if (text.size() >= 2 && text.front() == '#' && text.back() == '#') return text.substr(1, text.size() - 2);
  for (std::string_view head : {"{d ", "{t ", "{ts "})
    if (text.substr(0, head.size()) == head && text.back() == '}') {
      text = Trim(text.substr(head.size(), text.size() - head.size() - 1), kBlanks);
      break;
    }
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') return text.substr(1, text.size() - 2);
  return text;
}

bool IsDateValueText(std::string_view text, bool timeAlone) {
  text = WithoutDateDelimiters(Trim(text, kBlanks));
  size_t i = 0;
  // A bare time is tried first when allowed; i is reset because a failed read may have advanced
  // it.
  if (timeAlone && ReadTime(text, i) && i == text.size()) return true;
  i = 0;
  if (!ReadDate(text, i)) return false;
  if (i == text.size()) return true;
  // Date and time must be separated by exactly one blank.
  return ReadChar(text, i, ' ') && ReadTime(text, i) && i == text.size();
}

bool IsNumberValueText(std::string_view text) {
  text = Trim(text, kBlanks);
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
  return IsNumericLiteral(text);
}

bool IsQuotedTextLiteral(std::string_view text) {
  // An N or n prefix marks a national text and is set aside before the quote check.
  if (!text.empty() && (text[0] == 'N' || text[0] == 'n')) text.remove_prefix(1);
  size_t length = QuotedLength(text);
  return length != 0 && length == text.size();
}

bool IsDateLiteral(std::string_view text) {
  if (text.size() >= 2 && text.front() == '#' && text.back() == '#')
    return text.substr(1, text.size() - 2).find_first_of("#'") == std::string_view::npos;
  // Any quoted text counts, so the date check adds only the # and ODBC forms to IsSingleLiteral.
  if (IsQuotedTextLiteral(text)) return true;
  for (std::string_view head : {"{d ", "{t ", "{ts "}) {
    if (text.substr(0, head.size()) != head) continue;
    std::string_view rest = text.substr(head.size());
    size_t length = QuotedLength(rest);
    // After the quoted part only blanks and the closing brace may follow.
    return length != 0 && Trim(rest.substr(length), kBlanks) == "}";
  }
  return false;
}

bool IsSingleLiteral(std::string_view text) {
  return IsNumericLiteral(text) || IsQuotedTextLiteral(text) || IsDateLiteral(text);
}

bool IsLiteralList(std::string_view text) {
  text = Trim(text, kBlanks);
  // "()" fails because its single empty item is not numeric; a trailing comma, as in "(1,)", fails
  // the same way.
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  std::string_view inner = text.substr(1, text.size() - 2);
  while (true) {
    inner = Trim(inner, kBlanks);
    size_t length = 0;
    std::string_view rest = inner;
    // N counts as a prefix only before a quote; otherwise the item goes to the numeric branch.
    if (!rest.empty() && (rest[0] == 'N' || rest[0] == 'n') && rest.size() > 1 && rest[1] == '\'') {
      rest.remove_prefix(1);
      length = 1;
    }
    if (!rest.empty() && rest[0] == '\'') {
      // Quoted items are measured with QuotedLength, so a comma inside quotes does not end the
      // item.
      size_t quoted = QuotedLength(rest);
      if (quoted == 0) return false;
      length += quoted;
    } else {
      size_t end = inner.find(',');
      std::string_view item = Trim(inner.substr(0, end), kBlanks);
      if (!IsNumericLiteral(item)) return false;
      // An unquoted item runs to the next comma, or to the end when there is none.
      length = end == std::string_view::npos ? inner.size() : end;
    }
    inner = Trim(inner.substr(length), kBlanks);
    if (inner.empty()) return true;
    if (inner[0] != ',') return false;
    inner.remove_prefix(1);
  }
}

std::string LowerListTexts(std::string_view text) {
  // The reads below index rest[0] and use QuotedLength without checks, so they rely on this
  // validation having passed.
  if (!IsLiteralList(text)) return std::string(text);
  text = Trim(text, kBlanks);
  std::string_view inner = text.substr(1, text.size() - 2);
  std::string out = "(";
  while (true) {
    inner = Trim(inner, kBlanks);
    std::string_view rest = inner;
    size_t length = 0;
    if ((rest[0] == 'N' || rest[0] == 'n') && rest.size() > 1 && rest[1] == '\'') {
      rest.remove_prefix(1);
      length = 1;
    }
    if (rest[0] == '\'') {
      size_t quoted = QuotedLength(rest);
      out += "lower(" + std::string(rest.substr(0, quoted)) + ")";
      length += quoted;
    } else {
      size_t end = inner.find(',');
      length = end == std::string_view::npos ? inner.size() : end;
      out += Trim(inner.substr(0, length), kBlanks);
    }
    inner = Trim(inner.substr(length), kBlanks);
    if (inner.empty()) break;
    out += ", ";
    // The character skipped here is the comma that validation guarantees.
    inner.remove_prefix(1);
  }
  return out + ")";
}

std::string EscapedTextLiteral(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

bool IsTemplateAroundLiteral(std::string_view formatted, std::string_view filledTemplate) {
  size_t mark = filledTemplate.find("%1");
  // The template must contain "%1" exactly once. For template "x > %1", the text "x > 5" gives
  // inner "5", which is a numeric literal.
  if (mark == std::string_view::npos || filledTemplate.find("%1", mark + 2) != std::string_view::npos) return false;
  std::string_view before = filledTemplate.substr(0, mark), after = filledTemplate.substr(mark + 2);
  if (formatted.size() < before.size() + after.size() || formatted.substr(0, before.size()) != before ||
      formatted.substr(formatted.size() - after.size()) != after)
    return false;
  std::string_view inner = formatted.substr(before.size(), formatted.size() - before.size() - after.size());
  bool betweenQuotes = !before.empty() && before.back() == '\'' && !after.empty() && after.front() == '\'';
  // When "%1" stands between quotes, as in lower('%1'), the filled part may be any text without a
  // quote, since a quote would close the literal early.
  if (betweenQuotes) return inner.find('\'') == std::string_view::npos;
  return IsSingleLiteral(inner);
}

std::string ContainsPattern(std::string_view text, int32_t providerType) {
  // Providers 1 and 2 escape wildcards in brackets; every other provider uses a backslash and an
  // ESCAPE clause. For "50%": provider 1 gives '%50[%]%', provider 3 gives '%50\%%' ESCAPE '\'.
  bool brackets = providerType == 1 || providerType == 2;
  std::string escaped;
  bool wildcard = false;
  for (char c : text) {
    // PostgreSQL's LIKE reads a backslash as its escape character even without ESCAPE.
    bool special = c == '%' || c == '_' || (brackets && c == '[') || (providerType == 4 && c == '\\');
    wildcard = wildcard || special;
    if (special && brackets) {
      escaped += '[';
      escaped += c;
      escaped += ']';
      continue;
    }
    if (!brackets && (special || c == '\\')) escaped += '\\';
    // Quotes are doubled on the escaped path too, so the pattern stays one text literal.
    if (c == '\'') escaped += '\'';
    escaped += c;
  }
  // With no special character, the plain quoted form is used, with no ESCAPE clause.
  if (!wildcard) return EscapedTextLiteral("%" + std::string(text) + "%");
  if (brackets) return "'%" + escaped + "%'";
  return "'%" + escaped + "%' ESCAPE '\\'";
}

std::string NormalizeOperator(std::string_view op) {
  std::string out;
  bool blank = false;
  // "is  not\tnull" gives "IS NOT NULL": every run of blanks becomes one space before the next
  // character, and letters are made upper case.
  for (char c : Trim(op, kBlanks)) {
    if (kBlanks.find(c) != std::string_view::npos) {
      blank = true;
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += AsciiUpper(c);
  }
  return out;
}

bool IsAllowedOperator(std::string_view op) {
  std::string n = NormalizeOperator(op);
  // The normalized text must equal an entry exactly, so "LIKE2" or "= =" fail.
  for (std::string_view allowed : {"=", "<>", "!=", "<", ">", "<=", ">=", "LIKE", "NOT LIKE", "IN", "NOT IN", "IS",
                                   "IS NOT", "IS NULL", "IS NOT NULL", "BETWEEN", "NOT BETWEEN", "CONTAINS", "UPDATE"})
    if (n == allowed) return true;
  return false;
}

bool IsBracketedIdentifier(std::string_view name) {
  size_t i = 0;
  while (true) {
    // Each part must start with '[' right where the previous part ended or after a '.'.
    if (i >= name.size() || name[i] != '[') return false;
    ++i;
    size_t start = i;
    while (true) {
      if (i >= name.size()) return false;
      if (name[i] == ']') {
        // Inside a part, "]]" stands for one ']' and does not close it.
        if (i + 1 < name.size() && name[i + 1] == ']') {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    // An empty part "[]" fails. After a part, only the end of the text or a '.' before another
    // part may follow, so "[a]." and "[a]x" fail while "[a]]b].[c]" passes.
    if (i == start) return false;
    ++i;  // the closing bracket
    if (i == name.size()) return true;
    if (name[i] != '.') return false;
    ++i;
  }
}

std::string SafeIdentifier(std::string_view name) {
  // Text that is already bracketed is kept, so it is not wrapped twice. Other text becomes a
  // single identifier: "t.c" gives "[t.c]", not "[t].[c]".
  if (IsBracketedIdentifier(name)) return std::string(name);
  std::string out = "[";
  for (char c : name) {
    if (c == ']') out += ']';
    out += c;
  }
  return out + "]";
}

// The leading decimal number of a text, rounded half to even; 0 when there is none.
int32_t LeadingNumber(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  char* end = nullptr;
  // strtod reads the longest number at the start, so "12abc" reads 12.
  double number = std::strtod(start, &end);
  if (end == start || !std::isfinite(number)) return 0;
  // strtod also reads hex and inf/nan forms; only a plain decimal number counts.
  std::string_view read(start, static_cast<size_t>(end - start));
  // A read containing other characters is rejected: "0x1A" and "infinity" give 0.
  if (read.find_first_not_of("+-0123456789.eE") != std::string_view::npos) return 0;
  return RoundToLong(number);
}

}  // namespace qd::basSqlLiterals

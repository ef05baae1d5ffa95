/*
 * Converts a column value between three forms: the raw cell a Cursor reports (null, integer, real,
 * text, blob), the Variant a Field hands to scripts, and the text of the persisted XML format.
 * Reading goes from cellToVariant to fromInteger, fromReal or fromText, which choose the Variant
 * subtype by the column's ADO type. Values written by scripts pass through coerceToFieldType.
 * variantToXmlText and xmlTextToVariant make the persisted round trip, with parseIsoDateTime and
 * formatIsoDateTime handling dates. xmlTextToVariant checks text more strictly than fromText
 * before handing it on.
 */
#include "platform/ado/field_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "platform/ado/ado_error.h"
#include "platform/automation/error.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"

namespace qd::ado {

bool isDateType(int t) { return t == adDate || t == adDBDate || t == adDBTime || t == adDBTimeStamp; }

// adBoolean counts as numeric, so boolean text that is neither true nor false also goes through
// number parsing in fromText.
bool isNumericType(int t) {
  switch (t) {
    case adSmallInt:
    case adInteger:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDecimal:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBigInt:
    case adNumeric:
    case adBoolean: return true;
    default: return false;
  }
}

bool isTextType(int t) {
  switch (t) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
    case adGUID: return true;
    default: return false;
  }
}

namespace {

// Reads exactly `digits` decimal digits at i and advances i only on success. It fails when the
// text ends early or holds a non-digit, so "2026-1-05" is refused.
bool readInt(std::string_view s, size_t& i, int digits, int& out) {
  if (i + digits > s.size()) return false;
  out = 0;
  for (int k = 0; k < digits; ++k) {
    char c = s[i + k];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  i += digits;
  return true;
}

// Currency is stored scaled by 10000, so 5 becomes 50000. A small or tiny int outside its range
// falls through to the 64-bit Variant instead of wrapping, and so do types without a case, such as
// adInteger, adBigInt and adTinyInt.
Variant fromInteger(int64_t v, int adoType) {
  switch (adoType) {
    case adBoolean: return Variant(v != 0);
    case adCurrency: return Variant::Currency(v * 10000);
    case adSmallInt:
      if (v >= -32768 && v <= 32767) return Variant(static_cast<int16_t>(v));
      break;
    case adUnsignedTinyInt:
      if (v >= 0 && v <= 255) return Variant(static_cast<uint8_t>(v));
      break;
    case adSingle: return Variant(static_cast<float>(v));
    case adDouble:
    case adNumeric:
    case adDecimal: return Variant(static_cast<double>(v));
    default: break;
  }
  return Variant(v);  // Long, or Double past 32 bits
}

// Date types take the real directly as an OLE date number. Unlisted types keep the double.
Variant fromReal(double v, int adoType) {
  switch (adoType) {
    case adBoolean: return Variant(v != 0);
    case adCurrency: return Variant::Currency(DoubleToCurrency(v));
    case adSingle: return Variant(static_cast<float>(v));
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: return Variant::Date(v);
    default: return Variant(v);
  }
}

// Date columns try ISO first and then the OLE date parser; a date that cannot be parsed stays
// text. For other column types, a whole number below 9.2e18 in magnitude goes through fromInteger
// unless the column is floating, so "42" becomes int16 42 for adSmallInt and 42.0 for adDouble.
// Text that parses as nothing stays a string.
Variant fromText(std::string_view text, int adoType) {
  if (isDateType(adoType)) {
    double d;
    if (parseIsoDateTime(text, d) || TryParseOleDate(text, d)) return Variant::Date(d);
    return Variant(text);
  }
  if (isNumericType(adoType)) {
    double d;
    if (adoType == adBoolean) {
      if (EqualsNoCase(text, "true")) return Variant(true);
      if (EqualsNoCase(text, "false")) return Variant(false);
    }
    int64_t scaled;
    // Currency text is parsed straight into scaled form before the double path below is tried.
    if (adoType == adCurrency && TryParseCurrency(text, scaled)) return Variant::Currency(scaled);  // exact
    if (TryParseNumber(text, d)) {
      if (d == std::floor(d) && std::fabs(d) < 9.2e18 && adoType != adDouble && adoType != adSingle &&
          adoType != adNumeric && adoType != adDecimal)
        return fromInteger(static_cast<int64_t>(d), adoType);
      return fromReal(d, adoType);
    }
  }
  return Variant(text);
}

// A blob becomes a SafeArray of byte Variants, one element per byte.
Variant bytesToArray(std::string_view bytes) {
  std::vector<Variant> items;
  items.reserve(bytes.size());
  for (unsigned char c : bytes) items.emplace_back(static_cast<uint8_t>(c));
  return Variant(SafeArray::FromVector(std::move(items)));
}

}  // namespace

// Requires YYYY-MM-DD. A time part after 'T' or a blank needs HH:MM, with seconds and a fraction
// optional, and a trailing 'Z' is accepted and ignored. Anything after that fails. "2026-12-13
// 15:30:00.250" gives the parts 2026/12/13 15:30:00 plus a fraction of 0.250.
bool parseIsoDateTime(std::string_view s, double& oleDate) {
  size_t i = 0;
  DateTimeParts p;
  if (!readInt(s, i, 4, p.year) || i >= s.size() || s[i++] != '-' || !readInt(s, i, 2, p.month) || i >= s.size() ||
      s[i++] != '-' || !readInt(s, i, 2, p.day))
    return false;
  double fraction = 0;
  if (i < s.size()) {
    if (s[i] != 'T' && s[i] != ' ') return false;
    ++i;
    if (!readInt(s, i, 2, p.hour) || i >= s.size() || s[i++] != ':' || !readInt(s, i, 2, p.minute)) return false;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!readInt(s, i, 2, p.second)) return false;
      if (i < s.size() && s[i] == '.') {
        size_t start = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // Only the digits are taken and "0." is put in front: ".250" reads as 0.25, and a '.' with
        // no digits reads as 0.
        fraction = std::atof(std::string("0.").append(s.substr(start, i - start)).c_str());
      }
    }
    if (i < s.size() && s[i] == 'Z') ++i;
    if (i != s.size()) return false;
  }
  // Each field is checked against its own bounds only. Whether the day exists in that month is
  // left to MakeOleDate.
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 || p.second > 59)
    return false;
  // Any AutomationError from MakeOleDate becomes a false result, so callers see one failure path.
  try {
    oleDate = MakeOleDate(p);
  } catch (const AutomationError&) {
    return false;
  }
  // The fraction of a second is added as a fraction of a day and moves the value away from zero,
  // so dates before the epoch subtract it. For 0.250 s that is 0.25/86400.
  if (fraction > 0) oleDate += (oleDate >= 0 ? 1 : -1) * fraction / 86400.0;
  return true;
}

// Writes whole seconds only; no fraction of a second appears in the text.
std::string formatIsoDateTime(double oleDate) {
  DateTimeParts p = SplitOleDate(oleDate);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  return buf;
}

// Blobs ignore the column type. The final Null covers a kind value outside the enumerators.
Variant cellToVariant(Cursor& cursor, int column, int adoType) {
  switch (cursor.kind(column)) {
    case CellKind::Null: return Variant::Null();
    case CellKind::Integer: return fromInteger(cursor.integer(column), adoType);
    case CellKind::Real: return fromReal(cursor.real(column), adoType);
    case CellKind::Text: return fromText(cursor.text(column), adoType);
    case CellKind::Blob: return bytesToArray(cursor.text(column));
  }
  return Variant::Null();
}

// Plain text columns assign into the target's existing string. Date and numeric columns need
// fromText's conversion, so they build a new Variant.
void assignCell(Variant& target, Cursor& cursor, int column, int adoType) {
  if (cursor.kind(column) == CellKind::Text && !isDateType(adoType) && !isNumericType(adoType)) {
    target.AssignString(cursor.text(column));
    return;
  }
  target = cellToVariant(cursor, column, adoType);
}

// An object is first replaced by its default value, and Null and Empty return unchanged. adBigInt
// rounds through a double with llround, so 2.5 becomes 3. For date types, string values try ISO
// first and then ToDate. Binary and variant columns keep the value as it is, and other types
// become strings. Any AutomationError raised while converting becomes the ADO wrong-value-type
// error.
Variant coerceToFieldType(const Variant& value, int adoType) {
  Variant v = value.IsObject() ? value.ValueOf() : value;
  if (v.IsNull() || v.IsEmpty()) return v;
  try {
    switch (adoType) {
      case adBoolean: return Variant(v.ToBool());
      case adUnsignedTinyInt: return Variant(v.ToByte());
      case adSmallInt: return Variant(v.ToInteger());
      case adInteger: return Variant(v.ToLong());
      case adBigInt: {
        double d = v.ToDouble();
        return Variant(static_cast<int64_t>(std::llround(d)));
      }
      case adSingle: return Variant(v.ToSingle());
      case adDouble:
      case adNumeric:
      case adDecimal: return Variant(v.ToDouble());
      case adCurrency: return Variant::Currency(v.ToCurrency());
      case adDate:
      case adDBDate:
      case adDBTime:
      case adDBTimeStamp: {
        if (v.IsString()) {
          double d;
          if (parseIsoDateTime(v.AsString(), d)) return Variant::Date(d);
        }
        return Variant::Date(v.ToDate());
      }
      case adBinary:
      case adVarBinary:
      case adLongVarBinary:
      case adVariant: return v;
      default: return v.IsString() ? v : Variant(v.ToString());
    }
  } catch (const AutomationError&) {
    raiseAdo(adoerr::WrongValueType, "ADODB.Field");
  }
}

// Date columns and date values use the ISO form, cut to the first 10 characters for adDBDate and
// to what follows 'T' for adDBTime: 2026-12-13T15:30:00 gives "2026-12-13" or "15:30:00". Booleans
// become True or False, and byte arrays become lowercase hex with two digits per byte.
std::optional<std::string> variantToXmlText(const Variant& value, int adoType) {
  if (value.IsNull() || value.IsEmpty()) return std::nullopt;
  if (isDateType(adoType) || value.IsDate()) {
    double d = value.ToDate();
    std::string iso = formatIsoDateTime(d);
    if (adoType == adDBDate) return iso.substr(0, 10);
    if (adoType == adDBTime) return iso.substr(11);
    return iso;
  }
  if (adoType == adBoolean || value.IsBoolean()) return std::string(value.ToBool() ? "True" : "False");
  if (value.IsArray()) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (const Variant& b : value.AsArray()->Elements()) {
      uint8_t byte = b.ToByte();
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
    return out;
  }
  if (value.Type() == VarType::Double) {
    // Round-trip precision; the script formatting keeps only 15 digits.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", value.AsDouble());
    return std::string(buf);
  }
  // Currency is written by FormatCurrency from the scaled value, with no detour through a double.
  if (value.Type() == VarType::Currency) {
    std::string s = FormatCurrency(value.AsCurrency());
    return s;
  }
  return value.ToString();
}

namespace {

bool isIntegerType(int adoType) {
  return adoType == adTinyInt || adoType == adUnsignedTinyInt || adoType == adSmallInt || adoType == adInteger ||
         adoType == adBigInt;
}

// An optionally signed run of digits within the range of the integer column type.
bool isIntegerText(std::string_view text, int adoType) {
  // A leading '+' is dropped because from_chars does not accept it. The whole trimmed text must be
  // read, so "1.7" and "12abc" fail, and a value past the int64 range fails through from_chars'
  // error code. adBigInt has no further bound.
  text = Trim(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int64_t value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  switch (adoType) {
    case adTinyInt: return value >= -128 && value <= 127;
    case adUnsignedTinyInt: return value >= 0 && value <= 255;
    case adSmallInt: return value >= -32768 && value <= 32767;
    case adInteger: return value >= INT32_MIN && value <= INT32_MAX;
    default: return true;
  }
}

// Gives -1 for a character that is not a hex digit, which the binary branch of xmlTextToVariant
// uses to refuse the text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Integer, currency and boolean types are tested before the general numeric case because
// isNumericType also covers them.
const char* describeXmlValueType(int adoType) {
  if (isIntegerType(adoType)) return "an integer in the range of its type";
  if (adoType == adCurrency) return "a currency amount";
  if (adoType == adBoolean) return "a boolean";
  if (isDateType(adoType)) return "a date or time";
  if (adoType == adBinary || adoType == adVarBinary || adoType == adLongVarBinary) return "hexadecimal bytes";
  if (isNumericType(adoType)) return "a number";
  return "a text";
}

// Binary text must be an even number of hex digits: "0aFF" gives the bytes 0x0A and 0xFF, and an
// odd length or a non-hex digit gives nothing. Booleans also accept 1 and 0.
std::optional<Variant> xmlTextToVariant(const std::string& text, int adoType) {
  if (adoType == adBinary || adoType == adVarBinary || adoType == adLongVarBinary) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
      int high = hexValue(text[i]), low = hexValue(text[i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes += static_cast<char>(high * 16 + low);
    }
    return bytesToArray(bytes);
  }
  if (adoType == adBoolean) {
    if (text == "1" || EqualsNoCase(text, "true")) return Variant(true);
    if (text == "0" || EqualsNoCase(text, "false")) return Variant(false);
  }
  // A time has no date, so the OLE zero day 1899-12-30 is put in front to make a full ISO text. If
  // that fails, the text goes on to the general path.
  if (adoType == adDBTime) {
    double d;
    if (parseIsoDateTime("1899-12-30T" + text, d)) return Variant::Date(d);
  }
  if (adoType == adVariant) return Variant(text);
  double number;
  // These checks come first because fromText returns a string for text it cannot convert. Without
  // them, "abc" for adInteger would come back as text instead of nothing.
  if (isIntegerType(adoType) && !isIntegerText(text, adoType)) return std::nullopt;
  if (isNumericType(adoType) && !TryParseNumber(text, number)) return std::nullopt;
  int64_t scaled;
  if (adoType == adCurrency && !TryParseCurrency(text, scaled)) return std::nullopt;  // out of range
  Variant value = fromText(text, adoType);
  // A date column whose text fromText left as a string is refused.
  if (isDateType(adoType) && !value.IsDate()) return std::nullopt;
  return value;
}

}  // namespace qd::ado

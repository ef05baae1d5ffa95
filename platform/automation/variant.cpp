/*
 * Implements Variant's reference-counted payloads, its VBScript conversions and the text and
 * number helpers they rely on. String payloads are StringData blocks with an atomic count, and
 * every empty string shares one static block; AppendToString and AssignString edit text in place
 * only when this variant is its sole holder, and otherwise build a new block. Each conversion
 * switches on the type tag: integer targets go through ToRoundedInteger (round half to even, then
 * range check), and objects are first reduced to a scalar by ValueOf's chain of default members.
 * Numbers in text are read by TryParseNumber into a double, and decimal text is read exactly into
 * scaled Currency by ReadCurrencyText. ReleaseValues flattens chains of releases through a
 * thread-local list so that freeing deeply linked values cannot recurse.
 */
#include "platform/automation/variant.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/text.h"
#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"

namespace qd {

// refs counts the variants holding this block; the release that takes it from 1 deletes it. Text
// may be changed only while refs is 1, and never in the shared empty block.
struct Variant::StringData {
  std::atomic<int32_t> refs;
  std::string text;
};

namespace {

// Shared by every empty string; its count never reaches zero.
Variant::StringData* EmptyStringData() {
  static auto* data = new Variant::StringData{{1 << 30}, std::string()};
  return data;
}

template <class I>
std::string IntegerText(I value) {
  // 24 bytes hold the longest 64-bit value, "-9223372036854775808" (20 characters), so to_chars
  // always succeeds and r.ptr marks the end of the digits.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// Round half to even.
double RoundHalfEven(double d) {
  // Examples: 2.5 gives floor 2, diff 0.5, 2 is even, so 2; 3.5 gives 4; -2.5 gives floor -3,
  // fmod(-3, 2) is -1, so -3 + 1 = -2.
  double fl = std::floor(d);
  double diff = d - fl;
  if (diff > 0.5) return fl + 1;
  if (diff < 0.5) return fl;
  return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

// Currency (scaled) to an integer, half to even.
int64_t CurrencyToInteger(int64_t scaled) {
  // C++ division truncates toward zero, so r carries the sign of scaled. 35000 (3.5) gives q 3, r
  // 5000, q odd, so 4; -25000 gives q -2, r -5000, q even, so -2; -35000 gives q -3 and becomes
  // -4.
  int64_t q = scaled / 10000;
  int64_t r = scaled % 10000;
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  else if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

// Whole-number value of a Variant for CByte/CInt/CLng, range-checked.
int64_t ToRoundedInteger(const Variant& v, int64_t lo, int64_t hi) {
  int64_t value = 0;
  switch (v.Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: RaiseError(err::InvalidUseOfNull);
    case VarType::Boolean: value = v.AsBool() ? -1 : 0; break;
    case VarType::Byte: value = v.AsByte(); break;
    case VarType::Integer: value = v.AsInteger(); break;
    case VarType::Long: value = v.AsLong(); break;
    case VarType::Currency: value = CurrencyToInteger(v.AsCurrency()); break;
    case VarType::Object: return ToRoundedInteger(v.ValueOf(), lo, hi);
    default: {
      double d = v.ToDouble();
      if (!std::isfinite(d)) RaiseError(err::Overflow);
      d = RoundHalfEven(d);
      // The bounds passed in (0..255, int16, int32) are all exactly representable as doubles, so
      // this comparison is exact.
      if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) RaiseError(err::Overflow);
      return static_cast<int64_t>(d);
    }
  }
  if (value < lo || value > hi) RaiseError(err::Overflow);
  return value;
}

}  // namespace

// --- construction -------------------------------------------------------------

Variant::Variant(std::string v) : type_(VarType::String) {
  // Every empty string shares one block, so "" never allocates; the increment pairs with the
  // decrement that ReleasePayload will make.
  if (v.empty()) {
    u_.str = EmptyStringData();
    u_.str->refs.fetch_add(1, std::memory_order_relaxed);
  } else {
    u_.str = new StringData{{1}, std::move(v)};
  }
}

Variant::Variant(std::string_view v) : Variant(std::string(v)) {}

// A null pointer becomes an empty string, because constructing std::string from nullptr is
// undefined.
Variant::Variant(const char* v) : Variant(std::string(v ? v : "")) {}

Variant::Variant(Object* obj) noexcept : type_(VarType::Object) {
  // All 8 payload bytes are zeroed before the pointer is stored, so the payload is fully defined
  // whatever the pointer size.
  u_.i64 = 0;
  u_.obj = obj;
  if (obj) obj->AddRef();
}

// The Ref's count passes to this variant through release(), so no AddRef is made here; a null
// array yields Empty rather than an array variant with no array.
Variant::Variant(Ref<SafeArray> array) noexcept {
  u_.i64 = 0;
  if (array) {
    type_ = VarType::Array | VarType::Variant;
    u_.arr = array.release();
  } else {
    type_ = VarType::Empty;
  }
}

Variant Variant::MakeArray(std::initializer_list<Variant> items) {
  return Variant(SafeArray::FromVector(std::vector<Variant>(items)));
}

// Called only when NeedsRefCount holds; the last branch therefore covers the array types, each
// guarded against a null pointer.
void Variant::AddRefPayload() const noexcept {
  if (type_ == VarType::String) {
    u_.str->refs.fetch_add(1, std::memory_order_relaxed);
  } else if (type_ == VarType::Object) {
    if (u_.obj) u_.obj->AddRef();
  } else if (u_.arr) {
    u_.arr->AddRef();
  }
}

// Takes the type and payload by value so that operator= can install the new value before releasing
// the old one. The increment can be relaxed because its caller already holds a reference; the
// decrement is acq_rel so that the thread that deletes sees every write made by other holders.
void Variant::ReleasePayload(VarType type, Payload payload) noexcept {
  if (type == VarType::String) {
    if (payload.str->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete payload.str;
  } else if (type == VarType::Object) {
    if (payload.obj) payload.obj->Release();
  } else if (payload.arr) {
    payload.arr->Release();
  }
}

// No type check: the caller must know that the variant holds a String.
const std::string& Variant::AsString() const noexcept { return u_.str->text; }

// Reads u_.str without checking the type, so the variant must already be a String. The shared
// empty block is never appended to, since that would change "" for every holder. For a shared
// 10-byte text plus 3 bytes the reserve is max(13, 20) = 20, leaving room for later appends, which
// then run in place once this variant is the sole holder.
void Variant::AppendToString(std::string_view tail) {
  if (tail.empty()) return;
  StringData* data = u_.str;
  if (data != EmptyStringData() && data->refs.load(std::memory_order_acquire) == 1) {
    data->text.append(tail);
    return;
  }
  std::string text;
  text.reserve(std::max(data->text.size() + tail.size(), 2 * data->text.size()));
  text.append(data->text).append(tail);
  *this = Variant(std::move(text));
}

void Variant::AssignString(std::string_view text) {
  // The type is checked here, so any variant may be assigned; every case except a sole-owned
  // non-empty String builds a fresh block.
  if (type_ == VarType::String && u_.str != EmptyStringData() && u_.str->refs.load(std::memory_order_acquire) == 1) {
    u_.str->text.assign(text);
    return;
  }
  *this = Variant(text);
}

// With a count above 1 the clone becomes this variant's own array and its reference to the shared
// one is dropped, so other holders keep the old elements. With a count of 1 the array is written
// in place.
SafeArray& Variant::MutableArray() {
  if (!IsArray()) RaiseError(err::TypeMismatch);
  if (u_.arr->RefCount() > 1) {
    Ref<SafeArray> copy = u_.arr->Clone(true);
    u_.arr->Release();
    u_.arr = copy.release();
  }
  return *u_.arr;
}

// Boolean, Date and Empty are excluded here, although IsNumeric below accepts Empty and Boolean.
bool Variant::IsNumericType() const noexcept {
  switch (type_) {
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: return true;
    default: return false;
  }
}

// --- conversions ----------------------------------------------------------------

bool Variant::ToBool() const {
  // Strings are trimmed and then compared by ASCII case: "true" is True, "0" is False, "-3.5" and
  // "&H1" are True; any other text raises 13. Error and array types raise 13 as well.
  switch (type_) {
    case VarType::Empty: return false;
    case VarType::Null: RaiseError(err::InvalidUseOfNull);
    case VarType::Boolean: return u_.b;
    case VarType::Byte: return u_.byte != 0;
    case VarType::Integer: return u_.i16 != 0;
    case VarType::Long: return u_.i32 != 0;
    case VarType::Single: return u_.f != 0;
    case VarType::Double:
    case VarType::Date: return u_.d != 0;
    case VarType::Currency: return u_.i64 != 0;
    case VarType::String: {
      std::string_view s = Trim(AsString());
      // "#TRUE#" and "#FALSE#" are how a Boolean is written in some text formats.
      if (EqualsAsciiNoCase(s, "True") || EqualsAsciiNoCase(s, "#TRUE#")) return true;
      if (EqualsAsciiNoCase(s, "False") || EqualsAsciiNoCase(s, "#FALSE#")) return false;
      double d;
      if (TryParseNumber(s, d)) return d != 0;
      RaiseError(err::TypeMismatch);
    }
    case VarType::Object: return ValueOf().ToBool();
    default: RaiseError(err::TypeMismatch);
  }
}

// 254.5 rounds to 254; 255.5 rounds to 256 and raises 6.
uint8_t Variant::ToByte() const { return static_cast<uint8_t>(ToRoundedInteger(*this, 0, 255)); }

// The fast path returns the stored value directly, skipping the range check it would always pass.
int16_t Variant::ToInteger() const {
  if (type_ == VarType::Integer) return u_.i16;
  return static_cast<int16_t>(ToRoundedInteger(*this, INT16_MIN, INT16_MAX));
}

int32_t Variant::ToLong() const {
  if (type_ == VarType::Long) return u_.i32;
  return static_cast<int32_t>(ToRoundedInteger(*this, INT32_MIN, INT32_MAX));
}

// Only finite values beyond FLT_MAX raise 6 (for example 1e39); infinities and NaN convert through
// unchanged.
float Variant::ToSingle() const {
  if (type_ == VarType::Single) return u_.f;
  double d = ToDouble();
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) RaiseError(err::Overflow);
  return static_cast<float>(d);
}

// True is -1; Currency 15000 gives 1.5; a Date gives its raw OLE day number.
double Variant::ToDouble() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: RaiseError(err::InvalidUseOfNull);
    case VarType::Boolean: return u_.b ? -1 : 0;
    case VarType::Byte: return u_.byte;
    case VarType::Integer: return u_.i16;
    case VarType::Long: return u_.i32;
    case VarType::Single: return u_.f;
    case VarType::Double:
    case VarType::Date: return u_.d;
    case VarType::Currency: return static_cast<double>(u_.i64) / 10000.0;
    case VarType::String: {
      double d;
      if (!TryParseNumber(AsString(), d)) RaiseError(err::TypeMismatch);
      return d;
    }
    case VarType::Object: return ValueOf().ToDouble();
    default: RaiseError(err::TypeMismatch);
  }
}

namespace {
// A decimal text as Currency; texts of other forms (&H, &O) are read as before, through a double.
enum class CurrencyText { NotDecimal, Value, OutOfRange };
// Declared ahead so that ToCurrency can use it before its definition further down.
CurrencyText ReadCurrencyText(std::string_view text, int64_t& scaled) noexcept;
}  // namespace

int64_t Variant::ToCurrency() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: RaiseError(err::InvalidUseOfNull);
    case VarType::Boolean: return u_.b ? -10000 : 0;
    case VarType::Byte: return int64_t{u_.byte} * 10000;
    case VarType::Integer: return int64_t{u_.i16} * 10000;
    case VarType::Long: return int64_t{u_.i32} * 10000;
    case VarType::Currency: return u_.i64;
    case VarType::Object: return ValueOf().ToCurrency();
    case VarType::String: {
      // Decimal text is read exactly; a double would lose the last digits of large amounts.
      int64_t scaled;
      CurrencyText read = ReadCurrencyText(AsString(), scaled);
      if (read == CurrencyText::Value) return scaled;
      if (read == CurrencyText::OutOfRange) RaiseError(err::Overflow);
      return DoubleToCurrency(ToDouble());
    }
    default: return DoubleToCurrency(ToDouble());
  }
}

// Only strings are parsed as date text (13 when that fails); numbers are taken as OLE day numbers,
// and those outside the valid range raise 6.
double Variant::ToDate() const {
  switch (type_) {
    case VarType::Date: return u_.d;
    case VarType::Null: RaiseError(err::InvalidUseOfNull);
    case VarType::String: {
      double d;
      if (!TryParseOleDate(AsString(), d)) RaiseError(err::TypeMismatch);
      return d;
    }
    case VarType::Object: return ValueOf().ToDate();
    default: {
      double d = ToDouble();
      if (!IsValidOleDate(d)) RaiseError(err::Overflow);
      return d;
    }
  }
}

// Error and array variants reach the default branch and raise 13; Empty gives an empty string.
std::string Variant::ToString() const {
  switch (type_) {
    case VarType::Empty: return std::string();
    case VarType::Null: RaiseError(err::InvalidUseOfNull);
    case VarType::Boolean: return u_.b ? "True" : "False";
    case VarType::Byte: return IntegerText(u_.byte);
    case VarType::Integer: return IntegerText(u_.i16);
    case VarType::Long: return IntegerText(u_.i32);
    case VarType::Single: return FormatSingle(u_.f);
    case VarType::Double: return FormatDouble(u_.d);
    case VarType::Currency: return FormatCurrency(u_.i64);
    case VarType::Date: return FormatOleDate(u_.d);
    case VarType::String: return AsString();
    case VarType::Object: return ValueOf().ToString();
    default: RaiseError(err::TypeMismatch);
  }
}

Ref<Object> Variant::ToObject() const {
  if (type_ != VarType::Object) RaiseError(err::ObjectRequired);
  return Ref<Object>(u_.obj);
}

// Empty and Null targets ignore the current value, and Variant returns a copy unchanged; every
// other target goes through the matching To method and its errors.
Variant Variant::ConvertTo(VarType type) const {
  switch (type) {
    case VarType::Empty: return Variant();
    case VarType::Null: return Null();
    case VarType::Boolean: return Variant(ToBool());
    case VarType::Byte: return Variant(ToByte());
    case VarType::Integer: return Variant(ToInteger());
    case VarType::Long: return Variant(ToLong());
    case VarType::Single: return Variant(ToSingle());
    case VarType::Double: return Variant(ToDouble());
    case VarType::Currency: return Currency(ToCurrency());
    case VarType::Date: return Date(ToDate());
    case VarType::String: return Variant(ToString());
    case VarType::Variant: return *this;
    default: RaiseError(err::TypeMismatch);
  }
}

// At most 16 DefaultValue calls are made: when the value is still an object after the 16th, 13 is
// raised. A Nothing at any step raises 91.
Variant Variant::ValueOf() const {
  if (type_ != VarType::Object) return *this;
  Variant value = *this;
  // A default member may itself return an object with a default member.
  for (int depth = 0; value.IsObject(); ++depth) {
    if (value.IsNothing()) RaiseError(err::ObjectVariableNotSet);
    if (depth == 16) RaiseError(err::TypeMismatch);
    value = value.AsObject()->DefaultValue();
  }
  return value;
}

// Unlike ToBool, which raises 94 for Null, Null is treated as False here.
bool Variant::IsTrue() const {
  if (type_ == VarType::Boolean) return u_.b;
  if (type_ == VarType::Null) return false;
  return ToBool();
}

// --- value helpers ---------------------------------------------------------------

bool TryParseNumber(std::string_view text, double& out) noexcept {
  // &H/&O need at least one digit after the prefix; from_chars must use every digit, and a sign is
  // not accepted there. "&HFFFF" gives 65535, which fits in 16 bits and reads as Integer -1;
  // "&H10000" gives Long 65536; "&HFFFFFFFF" gives -1. Anything above 32 bits is rejected.
  std::string_view s = Trim(text);
  if (s.empty()) return false;
  if (s[0] == '&') {
    if (s.size() < 3) return false;
    int base = (s[1] == 'H' || s[1] == 'h') ? 16 : (s[1] == 'O' || s[1] == 'o') ? 8 : 0;
    if (!base) return false;
    std::string_view digits = s.substr(2);
    uint64_t value = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || value > 0xFFFFFFFFu) return false;
    // As in hex literals: up to 16 bits is an Integer, up to 32 bits a Long.
    if (value <= 0xFFFF) out = static_cast<int16_t>(static_cast<uint16_t>(value));
    else out = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
  }
  // sign, digits with thousands commas, optional fraction, optional exponent
  char buf[128];
  size_t n = 0;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    if (s[i] == '-') buf[n++] = '-';
    ++i;
  }
  bool digits = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == ',' && digits) {
      continue;
    } else {
      break;
    }
    if (n + 1 >= sizeof buf) return false;
    buf[n++] = c;
  }
  if (i < s.size() && s[i] == '.') {
    buf[n++] = '.';
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      digits = true;
      if (n + 1 >= sizeof buf) return false;
      buf[n++] = s[i];
    }
  }
  // ".5" and "1." are numbers; "." or "-" alone is not.
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    if (n + 2 >= sizeof buf) return false;
    buf[n++] = 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) buf[n++] = s[i++];
    bool expDigits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      expDigits = true;
      if (n + 1 >= sizeof buf) return false;
      buf[n++] = s[i];
    }
    if (!expDigits) return false;
  }
  if (i != s.size()) return false;
  double value;
  auto r = std::from_chars(buf, buf + n, value);
  if (r.ec != std::errc() || r.ptr != buf + n) return false;  // out of range too
  out = value;
  return true;
}

namespace {

// Keeps at most 64 significant digits in digits, with value = digits × 10^exponent. "12.34567"
// gives digits "1234567" and exponent -5, which is -1 after the shift to 1/10000 units; kept
// "123456" and dropped "7" round up to 123457 (12.3457).
CurrencyText ReadCurrencyText(std::string_view text, int64_t& scaled) noexcept {
  std::string_view s = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // The value is digits * 10^exponent; leading zeros are dropped.
  std::string digits;
  int64_t exponent = 0;
  bool anyDigit = false;
  bool sticky = false;   // a non-zero digit was left out beyond the 64 kept
  bool tooLong = false;  // more than 64 digits before the decimal point: far beyond the range
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == ',' && anyDigit) continue;
    if (c < '0' || c > '9') break;
    anyDigit = true;
    if (digits.size() >= 64) tooLong = true;
    else if (!digits.empty() || c != '0') digits += c;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      anyDigit = true;
      // Zeros before the first significant fraction digit only move the exponent: "0.00005" ends
      // as digits "5" with exponent -5.
      if (digits.empty() && s[i] == '0') {
        --exponent;
        continue;
      }
      if (digits.size() >= 64) {
        sticky = sticky || s[i] != '0';
        continue;
      }
      digits += s[i];
      --exponent;
    }
  }
  if (!anyDigit) return CurrencyText::NotDecimal;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    int64_t value = 0;
    bool expDigits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      expDigits = true;
      // Accumulation stops at 100000, which already sends any value out of range or down to zero,
      // so a long exponent cannot overflow.
      if (value < 100000) value = value * 10 + (s[i] - '0');
    }
    if (!expDigits) return CurrencyText::NotDecimal;
    exponent += expNegative ? -value : value;
  }
  if (i != s.size()) return CurrencyText::NotDecimal;
  if (tooLong) return CurrencyText::OutOfRange;
  exponent += 4;  // to units of 1/10000
  if (digits.empty()) {
    scaled = 0;
    return CurrencyText::Value;
  }
  // Split into the kept whole part and the dropped digits that decide the rounding.
  std::string kept = digits;
  std::string dropped;
  if (exponent >= 0) {
    // digits starts with a non-zero digit, so an exponent above 20 would give more than 19 kept
    // digits; returning here avoids appending a huge run of zeros.
    if (exponent > 20) return CurrencyText::OutOfRange;
    kept.append(static_cast<size_t>(exponent), '0');
  } else if (static_cast<uint64_t>(-exponent) > digits.size()) {
    kept.clear();  // below half a unit: rounds to zero
  } else if (static_cast<uint64_t>(-exponent) == digits.size()) {
    kept.clear();
    dropped = digits;
  } else {
    kept = digits.substr(0, digits.size() - static_cast<size_t>(-exponent));
    dropped = digits.substr(kept.size());
  }
  // 19 digits are at most 9999999999999999999, and after rounding at most 10^19, both below 2^64.
  if (kept.size() > 19) return CurrencyText::OutOfRange;
  uint64_t magnitude = 0;  // at most 19 digits (plus one from rounding): fits 64 bits
  for (char c : kept) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  if (!dropped.empty()) {
    bool above =
        dropped[0] > '5' || (dropped[0] == '5' && (sticky || dropped.find_first_not_of('0', 1) != std::string::npos));
    bool half = dropped[0] == '5' && !above;
    if (above || (half && magnitude % 2 == 1)) ++magnitude;
  }
  // A negative value may reach 2^63, which is INT64_MIN; 0 - magnitude in unsigned arithmetic then
  // converts to it.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return CurrencyText::OutOfRange;
  scaled = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return CurrencyText::Value;
}

}  // namespace

// Text that is not decimal and values out of range both give false.
bool TryParseCurrency(std::string_view text, int64_t& scaled) noexcept {
  return ReadCurrencyText(text, scaled) == CurrencyText::Value;
}

// Empty and Boolean count as numeric, Date does not. For objects, any automation error raised
// while reading the default value (438, 13 past the depth limit) makes the answer false instead of
// propagating; Null and arrays fall to default and give false.
bool IsNumeric(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: return true;
    case VarType::String: {
      double d;
      return TryParseNumber(v.AsString(), d);
    }
    case VarType::Object:
      if (v.IsNothing()) return false;
      try {
        return IsNumeric(v.ValueOf());
      } catch (const AutomationError&) {
        return false;
      }
    default: return false;
  }
}

// Only Date values and strings that parse as dates count; numbers are never dates here.
bool IsDate(const Variant& v) {
  if (v.IsDate()) return true;
  if (v.IsString()) {
    double d;
    return TryParseOleDate(v.AsString(), d);
  }
  return false;
}

// Arrays are tested first because their tag (Array | Variant) matches no case below; every array
// reports "Variant()".
std::string TypeName(const Variant& v) {
  if (v.IsArray()) return "Variant()";
  switch (v.Type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Integer: return "Integer";
    case VarType::Long: return "Long";
    case VarType::Single: return "Single";
    case VarType::Double: return "Double";
    case VarType::Currency: return "Currency";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    case VarType::Object: return v.IsNothing() ? "Nothing" : std::string(v.AsObject()->TypeName());
    case VarType::Error: return "Error";
    case VarType::Boolean: return "Boolean";
    case VarType::Decimal: return "Decimal";
    case VarType::Byte: return "Byte";
    default: return "Unknown";
  }
}

namespace {

// to_chars general form with upper-case exponent, as VBScript prints numbers.
template <class F>
std::string FormatFloating(F value, int precision) {
  // Returning early keeps negative zero from printing "-0". 1e20 prints "1e+20" from to_chars and
  // becomes "1E+20".
  if (value == 0) return "0";  // also -0
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  for (char* p = buf; p != r.ptr; ++p) {
    if (*p == 'e') *p = 'E';
  }
  return std::string(buf, r.ptr);
}

}  // namespace

std::string FormatDouble(double d) { return FormatFloating(d, 15); }

std::string FormatSingle(float f) { return FormatFloating(f, 7); }

std::string FormatCurrency(int64_t scaled) {
  // The magnitude is taken in unsigned arithmetic so that INT64_MIN negates without overflow.
  uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string text = scaled < 0 ? "-" : "";
  text += IntegerText(magnitude / 10000);
  auto fraction = static_cast<unsigned>(magnitude % 10000);
  // Trailing zeros of the four decimals are trimmed: 10500 gives "0500", then "05", so "1.05";
  // 30000 prints "3"; -15000 prints "-1.5".
  if (fraction) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04u", fraction);
    size_t len = 4;
    while (digits[len - 1] == '0') --len;
    text += '.';
    text.append(digits, len);
  }
  return text;
}

int32_t RoundToLong(double d) {
  if (!std::isfinite(d)) RaiseError(err::Overflow);
  d = RoundHalfEven(d);
  // 2147483647.5 rounds half to even to 2147483648 and raises 6.
  if (d < -2147483648.0 || d > 2147483647.0) RaiseError(err::Overflow);
  return static_cast<int32_t>(d);
}

int16_t RoundToInteger(double d) {
  if (!std::isfinite(d)) RaiseError(err::Overflow);
  d = RoundHalfEven(d);
  if (d < -32768.0 || d > 32767.0) RaiseError(err::Overflow);
  return static_cast<int16_t>(d);
}

// 0.5 gives 5000; NaN and infinities raise 6 before scaling.
int64_t DoubleToCurrency(double d) {
  if (!std::isfinite(d)) RaiseError(err::Overflow);
  double scaled = RoundHalfEven(d * 10000.0);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0) RaiseError(err::Overflow);
  return static_cast<int64_t>(scaled);
}

// Only objects and arrays are moved to pending; scalars and strings are simply dropped by clear().
// Values are taken from the back, last first.
void ReleaseValues(std::vector<Variant>& values) {
  // Values whose release is pending on this thread. Only the outermost call releases;
  // a release it causes that comes back here only adds to the list.
  thread_local std::vector<Variant> pending;
  thread_local bool releasing = false;
  for (Variant& v : values)
    if (v.IsObject() || v.IsArray()) pending.push_back(std::move(v));
  values.clear();
  if (releasing) return;
  releasing = true;
  while (!pending.empty()) {
    // The value is moved out of pending before it is cleared, because a nested call can push onto
    // pending during Clear and reallocate its storage.
    Variant last = std::move(pending.back());
    pending.pop_back();
    last.Clear();  // may come back here and add to pending
  }
  releasing = false;
}

}  // namespace qd

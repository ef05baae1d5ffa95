// VBScript operators on Variants: comparison, arithmetic, concatenation, logic.

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/variant.h"

namespace qd {
namespace {

// Numeric operand kinds in promotion order.
enum class Kind : uint8_t { Byte, Integer, Long, Single, Double, Currency, Date };

// Tagged numeric operand. kind decides which of i or d holds the value, and the other stays zero.
// Currency sits in i scaled by 10000, so 1.25 is stored as i = 12500.
struct Num {
  Kind kind;
  int64_t i = 0;  // Byte, Integer, Long; Currency scaled by 10000
  double d = 0;   // Single, Double, Date
  // Integral kinds convert exactly and Currency is unscaled, so i = 12500 gives 1.25. Single,
  // Double and Date already live in d.
  double AsDouble() const {
    switch (kind) {
      case Kind::Byte:
      case Kind::Integer:
      case Kind::Long: return static_cast<double>(i);
      case Kind::Currency: return static_cast<double>(i) / 10000.0;
      default: return d;
    }
  }
  // Puts integral and Currency operands on one scale, so Long 3 becomes 30000. Floating kinds go
  // through DoubleToCurrency.
  int64_t AsCurrency() const {
    switch (kind) {
      case Kind::Byte:
      case Kind::Integer:
      case Kind::Long: return i * 10000;
      case Kind::Currency: return i;
      default: return DoubleToCurrency(d);
    }
  }
  // Relies on Byte, Integer and Long being the first three enumerators of Kind.
  bool IsIntegral() const { return kind <= Kind::Long; }
};

// Operand of an arithmetic operator: Empty is Integer 0, Boolean Integer -1/0,
// text a Double. v must not be Null (callers check first).
Num ToNum(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return {Kind::Integer, 0};
    case VarType::Boolean: return {Kind::Integer, v.AsBool() ? -1 : 0};
    case VarType::Byte: return {Kind::Byte, v.AsByte()};
    case VarType::Integer: return {Kind::Integer, v.AsInteger()};
    case VarType::Long: return {Kind::Long, v.AsLong()};
    case VarType::Single: return {Kind::Single, 0, v.AsSingle()};
    case VarType::Double: return {Kind::Double, 0, v.AsDouble()};
    case VarType::Currency: return {Kind::Currency, v.AsCurrency()};
    case VarType::Date: return {Kind::Date, 0, v.AsDate()};
    case VarType::String: return {Kind::Double, 0, v.ToDouble()};
    // An object operand is replaced by its ValueOf result and converted again. A Null value raises
    // InvalidUseOfNull here, because callers check for Null only on the operands they were given.
    case VarType::Object: {
      Variant value = v.ValueOf();
      if (value.IsNull()) RaiseError(err::InvalidUseOfNull);
      return ToNum(value);
    }
    // Any other type, such as Null or an array, raises TypeMismatch.
    default: RaiseError(err::TypeMismatch);
  }
}

// Smallest of Byte/Integer/Long (not below minKind) holding v, else Double.
Variant FitInteger(int64_t v, Kind minKind) {
  // Example: v = 300 with minKind Byte fails the Byte test and returns Integer 300. v = 40000 with
  // minKind Integer returns Long. Anything outside 32 bits becomes a Double instead of raising
  // Overflow.
  if (minKind == Kind::Byte && v >= 0 && v <= 255) return Variant(static_cast<uint8_t>(v));
  if (minKind <= Kind::Integer && v >= INT16_MIN && v <= INT16_MAX) return Variant(static_cast<int16_t>(v));
  if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
  return Variant(static_cast<double>(v));
}

Variant FitSingle(double d) {
  // A magnitude beyond float range keeps the result as a Double rather than producing an infinite
  // Single.
  if (std::fabs(d) <= FLT_MAX) return Variant(static_cast<float>(d));
  return Variant(d);
}

Variant CheckedDouble(double d) {
  if (!std::isfinite(d)) RaiseError(err::Overflow);
  return Variant(d);
}

Variant CheckedDate(double d) {
  // Raises Overflow when the serial number falls outside the range IsValidOleDate accepts.
  if (!IsValidOleDate(d)) RaiseError(err::Overflow);
  return Variant::Date(d);
}

// Takes __int128 so that sums and products of two int64 scaled values can be range-checked before
// they are narrowed back to int64.
Variant CheckedCurrency(__int128 scaled) {
  if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min()) {
    RaiseError(err::Overflow);
  }
  return Variant::Currency(static_cast<int64_t>(scaled));
}

// Uses the enum order. Byte with Long gives Long, and Single with Currency gives Currency, which
// sends that pair down the Currency path.
Kind Wider(Kind a, Kind b) { return a > b ? a : b; }

enum class ArithOp { Add, Sub, Mul };

// Chooses the result type from the wider operand kind. Date is handled first, then Currency, then
// the integral kinds, and last Single/Double. Integral results may grow into a larger type;
// floating results raise Overflow when not finite.
Variant Arithmetic(ArithOp op, const Num& x, const Num& y) {
  // Date: +/- keep the Date (Date - Date is a Double); * works on the values.
  if (x.kind == Kind::Date || y.kind == Kind::Date) {
    double a = x.AsDouble(), b = y.AsDouble();
    if (op == ArithOp::Add) return CheckedDate(a + b);
    if (op == ArithOp::Sub) {
      // Date minus Date is a span in days, so it is a Double. A number minus a Date stays a Date.
      if (x.kind == Kind::Date && y.kind == Kind::Date) return CheckedDouble(a - b);
      return CheckedDate(a - b);
    }
    return CheckedDouble(a * b);
  }
  Kind kind = Wider(x.kind, y.kind);
  if (kind == Kind::Currency) {
    if (op == ArithOp::Mul) {
      if (x.kind == Kind::Currency && y.kind == Kind::Currency) {
        // Two scaled values multiply to scale 10^8, so the product is divided by 10000 and rounded
        // half to even. Example: 1.5 * 0.0001 gives p = 15000, q = 1, r = 5000. Since q is odd it
        // rounds up to 2, which is 0.0002.
        __int128 p = static_cast<__int128>(x.i) * y.i;
        __int128 q = p / 10000, r = p % 10000;
        if (r > 5000 || (r == 5000 && (q & 1))) ++q;
        else if (r < -5000 || (r == -5000 && (q & 1))) --q;
        return CheckedCurrency(q);
      }
      if (x.IsIntegral() || y.IsIntegral()) {
        const Num& c = x.kind == Kind::Currency ? x : y;
        const Num& n = x.kind == Kind::Currency ? y : x;
        // A scaled value times a plain integer keeps scale 10000. For 1.25 * 3 that is 12500 * 3 =
        // 37500, or 3.75.
        return CheckedCurrency(static_cast<__int128>(c.i) * n.i);
      }
      // A Currency times a Single or Double is multiplied as doubles and converted back with
      // DoubleToCurrency.
      return Variant::Currency(DoubleToCurrency(x.AsDouble() * y.AsDouble()));
    }
    // Both operands are brought to the 10000 scale and added or subtracted exactly in 128 bits.
    __int128 a = x.AsCurrency(), b = y.AsCurrency();
    return CheckedCurrency(op == ArithOp::Add ? a + b : a - b);
  }
  if (kind <= Kind::Long) {
    // Operands are at most 32-bit, so the int64 result cannot overflow. FitInteger then promotes
    // as needed: Byte 200 + Byte 100 gives Integer 300, and Integer 32767 + 1 gives Long 32768.
    int64_t r = op == ArithOp::Add ? x.i + y.i : op == ArithOp::Sub ? x.i - y.i : x.i * y.i;
    return FitInteger(r, kind);
  }
  double a = x.AsDouble(), b = y.AsDouble();
  double r = op == ArithOp::Add ? a + b : op == ArithOp::Sub ? a - b : a * b;
  // Single with Long widens to Double, as in VB.
  if (kind == Kind::Single && x.kind != Kind::Long && y.kind != Kind::Long) {
    // Single arithmetic with Byte, Integer or another Single raises Overflow on an infinite
    // result. A finite result beyond float range comes back as a Double.
    if (!std::isfinite(r)) RaiseError(err::Overflow);
    return FitSingle(r);
  }
  return CheckedDouble(r);
}

// Fast path for the common Long/Integer/Double pairs; null when not taken.
inline bool FastArith(ArithOp op, const Variant& a, const Variant& b, Variant& out) {
  // Covers only Long/Integer pairs and Double/Double pairs. Every other combination, including
  // Null, Object and Byte, returns false so the caller falls back to the general path.
  VarType ta = a.Type(), tb = b.Type();
  if ((ta == VarType::Long || ta == VarType::Integer) && (tb == VarType::Long || tb == VarType::Integer)) {
    int64_t x = ta == VarType::Long ? a.AsLong() : a.AsInteger();
    int64_t y = tb == VarType::Long ? b.AsLong() : b.AsInteger();
    int64_t r = op == ArithOp::Add ? x + y : op == ArithOp::Sub ? x - y : x * y;
    // Any Long operand makes Long the minimum result kind. Integer with Integer stays Integer
    // unless the value spills, as in 32767 * 2, which gives Long.
    Kind k = (ta == VarType::Long || tb == VarType::Long) ? Kind::Long : Kind::Integer;
    out = FitInteger(r, k);
    return true;
  }
  if (ta == VarType::Double && tb == VarType::Double) {
    double r = op == ArithOp::Add   ? a.AsDouble() + b.AsDouble()
               : op == ArithOp::Sub ? a.AsDouble() - b.AsDouble()
                                    : a.AsDouble() * b.AsDouble();
    out = CheckedDouble(r);
    return true;
  }
  return false;
}

// Operand of \ and Mod: rounded to Byte/Integer/Long.
Num ToIntegralNum(const Variant& v) {
  Num n = ToNum(v);
  if (n.IsIntegral()) return n;
  // Currency is converted through a Currency Variant's ToLong rather than by dividing i by 10000.
  if (n.kind == Kind::Currency) return {Kind::Long, Variant::Currency(n.i).ToLong()};
  return {Kind::Long, RoundToLong(n.d)};
}

// Operand of the logical operators.
enum class LKind : uint8_t { Boolean, Byte, Integer, Long };
// Operand of a logical operator. v holds the bits as a sign-extended int32, and kind decides the
// result type.
struct LNum {
  LKind kind;
  int32_t v;
};

LNum ToLogical(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return {LKind::Integer, 0};
    case VarType::Boolean: return {LKind::Boolean, v.AsBool() ? -1 : 0};
    case VarType::Byte: return {LKind::Byte, v.AsByte()};
    case VarType::Integer: return {LKind::Integer, v.AsInteger()};
    case VarType::Long: return {LKind::Long, v.AsLong()};
    // Numeric text becomes a rounded Long. Other text is read as a Boolean through ToBool.
    case VarType::String: {
      std::string_view s = v.AsString();
      double d;
      if (TryParseNumber(s, d)) return {LKind::Long, RoundToLong(d)};
      return {LKind::Boolean, v.ToBool() ? -1 : 0};
    }
    case VarType::Object: {
      Variant value = v.ValueOf();
      if (value.IsNull()) RaiseError(err::InvalidUseOfNull);
      return ToLogical(value);
    }
    // Floating, Currency and Date operands are converted to Long through ToLong.
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date: return {LKind::Long, v.ToLong()};
    default: RaiseError(err::TypeMismatch);
  }
}

// Equal kinds keep their type, so Byte with Byte stays Byte. A Long on either side wins. Boolean
// with Byte, or Byte with Integer, gives Integer.
LKind LogicalResultKind(LKind a, LKind b) {
  if (a == b) return a;
  if (a == LKind::Long || b == LKind::Long) return LKind::Long;
  return LKind::Integer;  // mixes of Boolean, Byte, Integer
}

// Bitwise results of two in-range Integer operands stay within 16 bits, so the int16_t cast keeps
// the value. Byte results are masked by the callers before they get here.
Variant MakeLogical(LKind kind, int32_t v) {
  switch (kind) {
    case LKind::Boolean: return Variant(v != 0);
    case LKind::Byte: return Variant(static_cast<uint8_t>(v));
    case LKind::Integer: return Variant(static_cast<int16_t>(v));
    case LKind::Long: return Variant(v);
  }
  return Variant();
}

// All bits set for the operand's own width (True, 255, -1).
bool AllOnes(const LNum& n) { return n.kind == LKind::Byte ? n.v == 255 : n.v == -1; }
// The all-ones value is what False Imp Null produces for the other operand's kind.
int32_t AllOnesValue(LKind kind) { return kind == LKind::Byte ? 255 : -1; }

enum class LogicOp { And, Or, Xor, Eqv, Imp };

// Works on two's-complement bits. Example: True Imp False is ~(-1) | 0 = 0, which is False.
int32_t ApplyLogic(LogicOp op, int32_t a, int32_t b) {
  switch (op) {
    case LogicOp::And: return a & b;
    case LogicOp::Or: return a | b;
    case LogicOp::Xor: return a ^ b;
    case LogicOp::Eqv: return ~(a ^ b);
    case LogicOp::Imp: return ~a | b;
  }
  return 0;
}

Variant Logic(LogicOp op, const Variant& a, const Variant& b) {
  // Both Boolean: work on -1/0 and report any nonzero result as True, so the result stays Boolean.
  if (a.Type() == VarType::Boolean && b.Type() == VarType::Boolean) {
    int32_t r = ApplyLogic(op, a.AsBool() ? -1 : 0, b.AsBool() ? -1 : 0);
    return Variant(r != 0);
  }
  bool nullA = a.IsNull(), nullB = b.IsNull();
  if (nullA && nullB) return Variant::Null();
  // With exactly one Null operand, the other operand alone can decide the result only when its
  // value forces it. Otherwise the result is Null.
  if (nullA || nullB) {
    LNum other = ToLogical(nullA ? b : a);
    switch (op) {
      case LogicOp::And:  // Null And False = False
        // Only a zero operand decides And. Null And 0 (Byte) gives Byte 0, and Null And 5 gives
        // Null.
        return other.v == 0 ? MakeLogical(other.kind, 0) : Variant::Null();
      case LogicOp::Or:  // Null Or True = True
        // Only an operand whose bits are all set decides Or. Null Or 255 (Byte) gives Byte 255,
        // and Null Or 1 gives Null.
        return AllOnes(other) ? MakeLogical(other.kind, other.v) : Variant::Null();
      case LogicOp::Imp:
        // With Null on the left, only an all-ones right side decides the result. With Null on the
        // right, a zero left side makes the result all ones in that side's kind. Xor and Eqv with
        // Null are always Null.
        if (nullA) return AllOnes(other) ? MakeLogical(other.kind, other.v) : Variant::Null();      // Null Imp True
        return other.v == 0 ? MakeLogical(other.kind, AllOnesValue(other.kind)) : Variant::Null();  // False Imp Null
      default: return Variant::Null();
    }
  }
  LNum x = ToLogical(a), y = ToLogical(b);
  LKind kind = LogicalResultKind(x.kind, y.kind);
  int32_t r = ApplyLogic(op, x.v, y.v);
  // Complemented Byte results would go negative, so they are cut back to 8 bits. Byte 5 Eqv Byte 3
  // is ~6, which masks to 249.
  if (kind == LKind::Byte) r &= 0xFF;
  return MakeLogical(kind, r);
}

// --- comparison helpers ---

enum class CmpClass : uint8_t { Empty, Number, String };

inline CompareResult Order(double a, double b) {
  return a < b ? CompareResult::Less : a > b ? CompareResult::Greater : CompareResult::Equal;
}
inline CompareResult Order(int64_t a, int64_t b) {
  return a < b ? CompareResult::Less : a > b ? CompareResult::Greater : CompareResult::Equal;
}
inline CompareResult FromInt(int c) {
  return c < 0 ? CompareResult::Less : c > 0 ? CompareResult::Greater : CompareResult::Equal;
}

// Booleans are treated as Integer -1/0, so True < False holds. Integral pairs compare exactly,
// integral/Currency pairs compare on the 10000 scale, and the rest compare as doubles.
CompareResult CompareNumbers(const Variant& a, const Variant& b) {
  Num x = a.IsBoolean() ? Num{Kind::Integer, a.AsBool() ? -1 : 0} : ToNum(a);
  Num y = b.IsBoolean() ? Num{Kind::Integer, b.AsBool() ? -1 : 0} : ToNum(b);
  if (x.IsIntegral() && y.IsIntegral()) return Order(x.i, y.i);
  if ((x.IsIntegral() || x.kind == Kind::Currency) && (y.IsIntegral() || y.kind == Kind::Currency)) {
    return Order(x.AsCurrency(), y.AsCurrency());
  }
  // A Single against a Double compares at the Single's precision: CSng(0.1) = 0.1.
  if ((x.kind == Kind::Single && y.kind == Kind::Double) || (x.kind == Kind::Double && y.kind == Kind::Single)) {
    double dx = x.AsDouble(), dy = y.AsDouble();
    constexpr double kMax = std::numeric_limits<float>::max();
    // If either value is beyond float range, the Single-precision rounding is skipped and the
    // plain double comparison below is used.
    if (std::fabs(dx) <= kMax && std::fabs(dy) <= kMax)
      return Order(double(static_cast<float>(dx)), double(static_cast<float>(dy)));
  }
  return Order(x.AsDouble(), y.AsDouble());
}

// Decides how Compare treats an operand. Null and Object are handled before this is called, and
// any remaining type raises TypeMismatch.
CmpClass Classify(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return CmpClass::Empty;
    case VarType::String: return CmpClass::String;
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date: return CmpClass::Number;
    default: RaiseError(err::TypeMismatch);
  }
}

// A literal string compared with a number takes the number's type.
bool LiteralAsNumber(const Variant& literal, const Variant& number, double& out) {
  // Against a Date, text that parses as a date is used as its serial. Text that does not parse as
  // a date still gets the numeric parse at the end.
  if (number.IsDate() && TryParseOleDate(literal.AsString(), out)) return true;
  // Against a Boolean, "True" and "False" in any letter case map to -1 and 0, matching how
  // CompareNumbers treats the Boolean.
  if (number.IsBoolean()) {
    std::string_view s = literal.AsString();
    if (EqualsAsciiNoCase(s, "True") || EqualsAsciiNoCase(s, "False")) {
      out = EqualsAsciiNoCase(s, "True") ? -1 : 0;
      return true;
    }
  }
  return TryParseNumber(literal.AsString(), out);
}

// A Null comparison produces a Null Variant, so the predicates passed in never see
// CompareResult::Null.
Variant FromCompare(CompareResult r, bool (*test)(CompareResult)) {
  if (r == CompareResult::Null) return Variant::Null();
  return Variant(test(r));
}

}  // namespace

// --- comparison -------------------------------------------------------------------

CompareResult Compare(const Variant& a, const Variant& b, CompareMode mode, uint8_t flags) {
  // Same-type Long, Integer, Double, Date and String pairs are compared directly. Other same-type
  // pairs, such as Byte or Currency, go through the general path.
  VarType ta = a.Type(), tb = b.Type();
  if (ta == tb) {
    switch (ta) {
      case VarType::Long: return Order(int64_t{a.AsLong()}, int64_t{b.AsLong()});
      case VarType::Integer: return Order(int64_t{a.AsInteger()}, int64_t{b.AsInteger()});
      case VarType::Double:
      case VarType::Date: return Order(a.AsDouble(), b.AsDouble());
      case VarType::String: return FromInt(CompareStrings(a.AsString(), b.AsString(), mode));
      default: break;
    }
  }
  // If either side is an object, ValueOf is called on both operands and the comparison starts over
  // on the results.
  if (ta == VarType::Object || tb == VarType::Object) {
    return Compare(a.ValueOf(), b.ValueOf(), mode, flags);
  }
  // A Null operand makes the whole comparison Null, which the Op functions pass on as a Null
  // Variant.
  if (ta == VarType::Null || tb == VarType::Null) return CompareResult::Null;
  CmpClass ca = Classify(a), cb = Classify(b);
  if (ca == CmpClass::Empty && cb == CmpClass::Empty) return CompareResult::Equal;
  // Empty compares as an empty string against text and as Integer 0 against a number. Empty
  // against Empty is Equal.
  if (ca == CmpClass::Empty) {
    if (cb == CmpClass::String) return FromInt(CompareStrings(std::string_view(), b.AsString(), mode));
    return CompareNumbers(Variant(int16_t{0}), b);
  }
  if (cb == CmpClass::Empty) {
    if (ca == CmpClass::String) return FromInt(CompareStrings(a.AsString(), std::string_view(), mode));
    return CompareNumbers(a, Variant(int16_t{0}));
  }
  if (ca == CmpClass::String && cb == CmpClass::String) {
    return FromInt(CompareStrings(a.AsString(), b.AsString(), mode));
  }
  if (ca == CmpClass::Number && cb == CmpClass::Number) return CompareNumbers(a, b);
  // One number, one string.
  const bool stringIsLeft = ca == CmpClass::String;
  const Variant& str = stringIsLeft ? a : b;
  const Variant& num = stringIsLeft ? b : a;
  // The flags mark which side was written as a literal. Only a literal on exactly one side changes
  // how a number and a string compare.
  const bool stringIsLiteral = (flags & (stringIsLeft ? kLeftIsLiteral : kRightIsLiteral)) != 0;
  const bool numberIsLiteral = (flags & (stringIsLeft ? kRightIsLiteral : kLeftIsLiteral)) != 0;
  if (stringIsLiteral && !numberIsLiteral) {
    double value;
    if (LiteralAsNumber(str, num, value)) {
      // The number is always passed first, so when the string was on the left the result is
      // negated to restore the caller's operand order.
      CompareResult r = CompareNumbers(num, Variant(value));
      return stringIsLeft ? static_cast<CompareResult>(-static_cast<int>(r)) : r;
    }
  } else if (numberIsLiteral && !stringIsLiteral) {
    // A literal number against non-literal text is compared as text, using the number's ToString
    // form.
    std::string text = num.ToString();
    int c = CompareStrings(stringIsLeft ? std::string_view(str.AsString()) : std::string_view(text),
                           stringIsLeft ? std::string_view(text) : std::string_view(str.AsString()), mode);
    return FromInt(c);
  }
  // Both or neither side literal, or literal text that fails to parse: any number orders before
  // any string.
  return stringIsLeft ? CompareResult::Greater : CompareResult::Less;  // number < string
}

// Each comparison operator maps a CompareResult onto a Boolean and lets Null through unchanged.
Variant OpEq(const Variant& a, const Variant& b, CompareMode mode, uint8_t flags) {
  return FromCompare(Compare(a, b, mode, flags), [](CompareResult r) { return r == CompareResult::Equal; });
}
Variant OpNe(const Variant& a, const Variant& b, CompareMode mode, uint8_t flags) {
  return FromCompare(Compare(a, b, mode, flags), [](CompareResult r) { return r != CompareResult::Equal; });
}
Variant OpLt(const Variant& a, const Variant& b, CompareMode mode, uint8_t flags) {
  return FromCompare(Compare(a, b, mode, flags), [](CompareResult r) { return r == CompareResult::Less; });
}
Variant OpLe(const Variant& a, const Variant& b, CompareMode mode, uint8_t flags) {
  // "Not greater" covers both Less and Equal.
  return FromCompare(Compare(a, b, mode, flags), [](CompareResult r) { return r != CompareResult::Greater; });
}
Variant OpGt(const Variant& a, const Variant& b, CompareMode mode, uint8_t flags) {
  return FromCompare(Compare(a, b, mode, flags), [](CompareResult r) { return r == CompareResult::Greater; });
}
Variant OpGe(const Variant& a, const Variant& b, CompareMode mode, uint8_t flags) {
  return FromCompare(Compare(a, b, mode, flags), [](CompareResult r) { return r != CompareResult::Less; });
}

// Identity test. Both sides must be objects or ObjectRequired is raised, and equality is the
// AsObject result compared with ==.
bool OpIs(const Variant& a, const Variant& b) {
  if (!a.IsObject() || !b.IsObject()) RaiseError(err::ObjectRequired);
  return a.AsObject() == b.AsObject();
}

// --- arithmetic ---------------------------------------------------------------------

Variant OpAdd(const Variant& a, const Variant& b) {
  // Operands are unwrapped before the Null and string tests. That way an object whose value is
  // Null yields Null, and one whose value is text concatenates, where ToNum would raise or convert
  // instead.
  Variant out;
  if (FastArith(ArithOp::Add, a, b, out)) return out;
  if (a.IsObject() || b.IsObject()) return OpAdd(a.ValueOf(), b.ValueOf());
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  // String + String and String + Empty concatenate. Empty + String returns the string unchanged. A
  // string paired with a number is converted to Double and added.
  if (a.IsString() && (b.IsString() || b.IsEmpty())) return OpConcat(a, b);
  if (b.IsString() && a.IsEmpty()) return b;
  return Arithmetic(ArithOp::Add, ToNum(a), ToNum(b));
}

// Object operands are unwrapped inside ToNum, so an object whose value is Null raises
// InvalidUseOfNull rather than returning Null.
Variant OpSub(const Variant& a, const Variant& b) {
  Variant out;
  if (FastArith(ArithOp::Sub, a, b, out)) return out;
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  return Arithmetic(ArithOp::Sub, ToNum(a), ToNum(b));
}

Variant OpMul(const Variant& a, const Variant& b) {
  Variant out;
  if (FastArith(ArithOp::Mul, a, b, out)) return out;
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  return Arithmetic(ArithOp::Mul, ToNum(a), ToNum(b));
}

Variant OpDiv(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  Num x = ToNum(a), y = ToNum(b);
  double divisor = y.AsDouble(), dividend = x.AsDouble();
  // 0 / 0 raises Overflow, while any other value divided by zero raises DivisionByZero.
  if (divisor == 0) RaiseError(dividend == 0 ? err::Overflow : err::DivisionByZero);
  double r = dividend / divisor;
  if (!std::isfinite(r)) RaiseError(err::Overflow);
  auto small = [](Kind k) { return k == Kind::Byte || k == Kind::Integer || k == Kind::Single; };
  // The result is a Single only when one side is a Single and both sides are Byte, Integer or
  // Single. Integer 1 / Single 4 gives Single 0.25, while Long / Single gives a Double.
  if ((x.kind == Kind::Single || y.kind == Kind::Single) && small(x.kind) && small(y.kind)) return FitSingle(r);
  // Currency / Currency gives a Double. Currency divided by an integral value stays Currency. Any
  // other mix gives a Double.
  if (x.kind == Kind::Currency && (y.IsIntegral() || y.kind == Kind::Currency)) {
    if (y.kind == Kind::Currency) return Variant(r);
    return Variant::Currency(DoubleToCurrency(r));
  }
  return Variant(r);
}

Variant OpIntDiv(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  Num x = ToIntegralNum(a), y = ToIntegralNum(b);
  if (y.i == 0) RaiseError(err::DivisionByZero);
  return FitInteger(x.i / y.i, Wider(x.kind, y.kind));
}

Variant OpMod(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  Num x = ToIntegralNum(a), y = ToIntegralNum(b);
  if (y.i == 0) RaiseError(err::DivisionByZero);
  // The remainder takes the sign of the dividend, so -7 Mod 2 = -1. Byte Mod Byte stays Byte.
  return FitInteger(x.i % y.i, Wider(x.kind, y.kind));
}

Variant OpPow(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  // Always computed and returned as a Double, whatever the operand kinds.
  double x = ToNum(a).AsDouble(), y = ToNum(b).AsDouble();
  double r = std::pow(x, y);
  // This test comes before the finiteness test, so 0 ^ -1 raises InvalidProcedureCall rather than
  // Overflow. A NaN result, as in (-8) ^ 0.5, raises the same error.
  if (std::isnan(r) || (x == 0 && y < 0)) RaiseError(err::InvalidProcedureCall);
  if (!std::isfinite(r)) RaiseError(err::Overflow);
  return Variant(r);
}

Variant OpNeg(const Variant& a) {
  switch (a.Type()) {
    case VarType::Null: return a;
    case VarType::Empty: return Variant(int16_t{0});
    // True is -1, so its negation is Integer 1. A Byte has no negative range and becomes an
    // Integer, so -5 fits.
    case VarType::Boolean: return Variant(static_cast<int16_t>(a.AsBool() ? 1 : 0));
    case VarType::Byte: return Variant(static_cast<int16_t>(-a.AsByte()));
    // Negating Integer -32768 gives 32768, which FitInteger turns into a Long. Negating Long
    // INT32_MIN turns it into a Double.
    case VarType::Integer: return FitInteger(-int64_t{a.AsInteger()}, Kind::Integer);
    case VarType::Long: return FitInteger(-int64_t{a.AsLong()}, Kind::Long);
    case VarType::Single: return Variant(-a.AsSingle());
    case VarType::Double: return Variant(-a.AsDouble());
    case VarType::Currency:
      // The most negative scaled Currency has no positive counterpart in int64, so negating it
      // raises Overflow.
      if (a.AsCurrency() == std::numeric_limits<int64_t>::min()) RaiseError(err::Overflow);
      return Variant::Currency(-a.AsCurrency());
    case VarType::Date: return CheckedDate(-a.AsDate());
    case VarType::String: return Variant(-a.ToDouble());
    case VarType::Object: return OpNeg(a.ValueOf());
    default: RaiseError(err::TypeMismatch);
  }
}

// When either string is empty, the other operand is returned as is and no new string is built.
Variant OpConcat(const Variant& a, const Variant& b) {
  if (a.IsString() && b.IsString()) {
    const std::string& x = a.AsString();
    const std::string& y = b.AsString();
    if (y.empty()) return a;
    if (x.empty()) return b;
    std::string r;
    r.reserve(x.size() + y.size());
    r.append(x).append(y);
    return Variant(std::move(r));
  }
  if (a.IsObject() || b.IsObject()) return OpConcat(a.ValueOf(), b.ValueOf());
  // Null & Null stays Null. With one Null side, the result is the other side as text, so Null
  // never makes the result Null.
  if (a.IsNull() && b.IsNull()) return a;
  if (a.IsNull()) return b.IsString() ? b : Variant(b.ToString());
  if (b.IsNull()) return a.IsString() ? a : Variant(a.ToString());
  return Variant(a.ToString() + b.ToString());
}

// --- logic --------------------------------------------------------------------------

Variant OpNot(const Variant& a) {
  // Boolean flips its value. Other types complement their bits in their own logical kind, so Not
  // Byte 0 gives 255 and Not Integer 0 gives -1.
  switch (a.Type()) {
    case VarType::Null: return a;
    case VarType::Boolean: return Variant(!a.AsBool());
    default: {
      LNum n = ToLogical(a);
      int32_t r = ~n.v;
      if (n.kind == LKind::Byte) r &= 0xFF;
      return MakeLogical(n.kind, r);
    }
  }
}

// Each binary logical operator goes through Logic, which handles the Boolean fast path, Null, and
// mixed-kind promotion.
Variant OpAnd(const Variant& a, const Variant& b) { return Logic(LogicOp::And, a, b); }
Variant OpOr(const Variant& a, const Variant& b) { return Logic(LogicOp::Or, a, b); }
Variant OpXor(const Variant& a, const Variant& b) { return Logic(LogicOp::Xor, a, b); }
Variant OpEqv(const Variant& a, const Variant& b) { return Logic(LogicOp::Eqv, a, b); }
Variant OpImp(const Variant& a, const Variant& b) { return Logic(LogicOp::Imp, a, b); }

}  // namespace qd

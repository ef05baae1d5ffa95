// Conversions, type tests, arrays and math.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/safe_array.h"
#include "platform/vbscript/builtin_args.h"
#include "platform/vbscript/builtins.h"

namespace qd::vbs {
namespace {

// Shared by the C* conversions: Null raises, and Empty with String returns "" without calling
// ConvertTo. Every other case is left to ConvertTo.
Variant convert(std::span<Variant> a, VarType type) {
  Variant v = val(a, 0);
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  if (v.IsEmpty() && type == VarType::String) return Variant("");
  return v.ConvertTo(type);
}

Variant fnCStr(std::span<Variant> a, BuiltinContext&) { return convert(a, VarType::String); }
Variant fnCInt(std::span<Variant> a, BuiltinContext&) { return convert(a, VarType::Integer); }
Variant fnCLng(std::span<Variant> a, BuiltinContext&) { return convert(a, VarType::Long); }
Variant fnCDbl(std::span<Variant> a, BuiltinContext&) { return convert(a, VarType::Double); }
Variant fnCSng(std::span<Variant> a, BuiltinContext&) { return convert(a, VarType::Single); }
Variant fnCBool(std::span<Variant> a, BuiltinContext&) { return convert(a, VarType::Boolean); }
// True is all bits set: CByte(True) is 255.
Variant fnCByte(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  // Checked before convert, so Booleans never reach ConvertTo, and CByte(False) is 0.
  if (v.IsBoolean()) return Variant(uint8_t(v.AsBool() ? 255 : 0));
  return convert(a, VarType::Byte);
}
Variant fnCCur(std::span<Variant> a, BuiltinContext&) { return convert(a, VarType::Currency); }
// Text that is no date but a number is that day number: CDate("1") is 12/31/1899.
Variant fnCDate(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  double day;
  // Only text that IsDate rejects but that parses as a number takes this path; text that is a
  // date, and values of any other type, go through convert.
  if (v.IsString() && !IsDate(v) && TryParseNumber(v.AsString(), day)) return Variant(day).ConvertTo(VarType::Date);
  return convert(a, VarType::Date);
}

Variant radix(std::span<Variant> a, int bitsPerDigit) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  // Types of 16 bits or fewer count as narrow, so negatives print in 16 bits: Hex(-1) as Integer
  // gives FFFF, while as Long it gives FFFFFFFF.
  bool narrow =
      v.Type() == VarType::Integer || v.Type() == VarType::Byte || v.Type() == VarType::Boolean || v.IsEmpty();
  int32_t n = v.ToLong();
  uint32_t bits = narrow && n >= -32768 && n < 0 ? static_cast<uint16_t>(n) : static_cast<uint32_t>(n);
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // mask keeps one digit's bits (0xF for hex, 0x7 for octal). Digits are taken from the low end
  // and put in front, and the do loop makes zero print as "0".
  uint32_t mask = (1u << bitsPerDigit) - 1;
  do {
    out.insert(out.begin(), kDigits[bits & mask]);
    bits >>= bitsPerDigit;
  } while (bits);
  return Variant(std::move(out));
}

Variant fnHex(std::span<Variant> a, BuiltinContext&) { return radix(a, 4); }
Variant fnOct(std::span<Variant> a, BuiltinContext&) { return radix(a, 3); }

// What a type test looks at: an object's default value when it has one to read,
// otherwise the object itself.
Variant tested(const Variant& v) {
  // Values that are not objects, and null object references, are tested as they are.
  if (!v.IsObject() || !v.AsObject()) return v;
  try {
    // ValueOf reads the default value; an AutomationError, such as from an object without one,
    // falls back to the object itself.
    return v.ValueOf();
  } catch (const AutomationError&) {
    return v;
  }
}

Variant fnIsArray(std::span<Variant> a, BuiltinContext&) { return Variant(tested(a[0]).IsArray()); }
Variant fnIsDate(std::span<Variant> a, BuiltinContext&) { return Variant(IsDate(tested(a[0]))); }
Variant fnIsEmpty(std::span<Variant> a, BuiltinContext&) { return Variant(tested(a[0]).IsEmpty()); }
Variant fnIsNull(std::span<Variant> a, BuiltinContext&) { return Variant(tested(a[0]).IsNull()); }
Variant fnIsNumeric(std::span<Variant> a, BuiltinContext&) { return Variant(IsNumeric(tested(a[0]))); }
// IsObject and TypeName look at the argument itself, not at a default value.
Variant fnIsObject(std::span<Variant> a, BuiltinContext&) { return Variant(a[0].IsObject()); }
Variant fnTypeName(std::span<Variant> a, BuiltinContext&) { return Variant(TypeName(a[0])); }
// An object with a default property: the type of that property's value.
Variant fnVarType(std::span<Variant> a, BuiltinContext&) {
  return Variant(static_cast<int16_t>(tested(a[0]).VarTypeNumber()));
}

Variant fnArray(std::span<Variant> a, BuiltinContext&) {
  // Copies every argument, in order, into a new array; with no arguments the array has no
  // elements.
  std::vector<Variant> items(a.begin(), a.end());
  return Variant(SafeArray::FromVector(std::move(items)));
}

const SafeArray& arrayArg(std::span<Variant> a) {
  // Only a[0] is checked, so UBound and LBound need the array itself, not an object holding one.
  if (!a[0].IsArray()) RaiseError(err::TypeMismatch);
  return *a[0].AsArray();
}

Variant fnUBound(std::span<Variant> a, BuiltinContext&) {
  const SafeArray& arr = arrayArg(a);
  // The dimension is 1 when omitted.
  return Variant(arr.UBound(longArg(a, 1, 1)));
}

Variant fnLBound(std::span<Variant> a, BuiltinContext&) {
  const SafeArray& arr = arrayArg(a);
  return Variant(arr.LBound(longArg(a, 1, 1)));
}

// --- math ---------------------------------------------------------------------

double number(std::span<Variant> a, size_t i) {
  // Null raises here; callers that pass Null through check for it before calling.
  Variant v = val(a, i);
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  return v.ToDouble();
}

// Prepares input for Abs, Sgn, Int, Fix and, except for Booleans, Round. Text and dates become
// Double, Booleans become Integer -1 or 0, and Empty becomes Integer 0. Null and numeric types
// pass through, and anything else raises TypeMismatch.
Variant numericValue(std::span<Variant> a) {
  Variant v = val(a, 0);
  if (v.IsString() || v.IsDate()) return Variant(v.ToDouble());
  if (v.IsBoolean()) return Variant(static_cast<int16_t>(v.AsBool() ? -1 : 0));
  if (v.IsEmpty()) return Variant(int16_t(0));
  if (!v.IsNull() && !v.IsNumericType()) RaiseError(err::TypeMismatch);
  return v;
}

Variant fnAbs(std::span<Variant> a, BuiltinContext&) {
  Variant v = numericValue(a);
  if (v.IsNull()) return v;
  // Works on the Variant through Compare and OpNeg rather than on a double.
  return Compare(v, Variant(int16_t(0))) == CompareResult::Less ? OpNeg(v) : v;
}

Variant fnSgn(std::span<Variant> a, BuiltinContext&) {
  Variant v = numericValue(a);
  // Unlike Abs, Sgn raises on Null.
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  double d = v.ToDouble();
  return Variant(static_cast<int16_t>(d > 0 ? 1 : d < 0 ? -1 : 0));
}

Variant truncated(std::span<Variant> a, bool floorIt) {
  Variant v = numericValue(a);
  // Integer types and Null have nothing to truncate and come back unchanged.
  switch (v.Type()) {
    case VarType::Null:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: return v;
    case VarType::Single: {
      float f = v.AsSingle();
      return Variant(floorIt ? std::floor(f) : std::trunc(f));
    }
    case VarType::Currency: {
      // Currency is stored scaled by 10000, so a stored 123456 becomes 12.3456 before truncation.
      double d = static_cast<double>(v.AsCurrency()) / 10000.0;
      return Variant::Currency(DoubleToCurrency(floorIt ? std::floor(d) : std::trunc(d)));
    }
    default: {
      double d = v.ToDouble();
      // Int floors and Fix truncates: Int(-1.5) is -2, while Fix(-1.5) is -1.
      return Variant(floorIt ? std::floor(d) : std::trunc(d));
    }
  }
}

Variant fnInt(std::span<Variant> a, BuiltinContext&) { return truncated(a, true); }
Variant fnFix(std::span<Variant> a, BuiltinContext&) { return truncated(a, false); }

Variant fnRound(std::span<Variant> a, BuiltinContext&) {
  // Booleans skip numericValue, so Round(True) returns True itself rather than -1.
  Variant v = val(a, 0).IsBoolean() ? val(a, 0) : numericValue(a);
  if (v.IsNull()) return v;
  int32_t digits = longArg(a, 1, 0);
  if (digits < 0) RaiseError(err::InvalidProcedureCall);
  // Integer types come back unchanged, but only after the digits check, so Round(5, -1) still
  // raises.
  if (v.IsBoolean() || v.Type() == VarType::Byte || v.Type() == VarType::Integer || v.Type() == VarType::Long) return v;
  double d = v.ToDouble();
  double scale = std::pow(10.0, digits);
  // nearbyint rounds half to even in the default rounding mode (banker's rounding).
  double scaled = d * scale;
  // Examples: 2.5 rounds to 2 and 3.5 to 4; with one digit, 0.25 scales to 2.5 and gives 0.2.
  double r = std::nearbyint(scaled);
  // With no digits there is no division, so r stays exact.
  double out = digits == 0 ? r : r / scale;
  // Currency and Single keep their type; every other type comes back as Double.
  if (v.Type() == VarType::Currency) return Variant::Currency(DoubleToCurrency(out));
  if (v.Type() == VarType::Single) return Variant(static_cast<float>(out));
  return Variant(out);
}

Variant fnSqr(std::span<Variant> a, BuiltinContext&) {
  // Null returns Null before number() would raise on it; Exp and Log do the same.
  if (val(a, 0).IsNull()) return Variant::Null();
  double d = number(a, 0);
  if (d < 0) RaiseError(err::InvalidProcedureCall);
  return Variant(std::sqrt(d));
}

Variant fnExp(std::span<Variant> a, BuiltinContext&) {
  if (val(a, 0).IsNull()) return Variant::Null();
  double r = std::exp(number(a, 0));
  // exp overflows to infinity for arguments above about 709.78, and that raises Overflow.
  if (!std::isfinite(r)) RaiseError(err::Overflow);
  return Variant(r);
}

Variant fnLog(std::span<Variant> a, BuiltinContext&) {
  if (val(a, 0).IsNull()) return Variant::Null();
  double d = number(a, 0);
  // Zero and negative values raise; std::log is the natural logarithm.
  if (d <= 0) RaiseError(err::InvalidProcedureCall);
  return Variant(std::log(d));
}

Variant fnSin(std::span<Variant> a, BuiltinContext&) {
  return val(a, 0).IsNull() ? Variant::Null() : Variant(std::sin(number(a, 0)));
}
Variant fnCos(std::span<Variant> a, BuiltinContext&) {
  return val(a, 0).IsNull() ? Variant::Null() : Variant(std::cos(number(a, 0)));
}
Variant fnTan(std::span<Variant> a, BuiltinContext&) {
  return val(a, 0).IsNull() ? Variant::Null() : Variant(std::tan(number(a, 0)));
}
Variant fnAtn(std::span<Variant> a, BuiltinContext&) {
  return val(a, 0).IsNull() ? Variant::Null() : Variant(std::atan(number(a, 0)));
}

// Rnd's linear congruential generator on 24 bits.
float nextRnd(BuiltinContext& ctx) {
  // The state lives in the context, so each context keeps its own sequence. Dividing the 24-bit
  // state by 16777216 maps it into [0, 1), and lastRnd keeps the value for Rnd(0).
  ctx.rndSeed = (ctx.rndSeed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  ctx.lastRnd = static_cast<float>(ctx.rndSeed) / 16777216.0f;
  return ctx.lastRnd;
}

Variant fnRnd(std::span<Variant> a, BuiltinContext& ctx) {
  if (has(a, 0)) {
    float n = static_cast<float>(number(a, 0));
    // Rnd(0) repeats the last value without advancing the state.
    if (n == 0) return Variant(ctx.lastRnd);
    // A negative argument reseeds from its float bits, so the same negative number always restarts
    // the same sequence.
    if (n < 0) {
      uint32_t bits;
      std::memcpy(&bits, &n, sizeof bits);
      ctx.rndSeed = (bits + (bits >> 24)) & 0xFFFFFFu;
    }
  }
  return Variant(nextRnd(ctx));
}

Variant fnRandomize(std::span<Variant> a, BuiltinContext& ctx) {
  // Without an argument the seed is the clock converted from days to seconds.
  double seed = has(a, 0) ? number(a, 0) : ctx.now() * 86400.0;
  uint64_t bits;
  std::memcpy(&bits, &seed, sizeof bits);
  // XORs the double's two 32-bit halves. Its low 16 bits become bits 8 to 23 of the seed, and the
  // seed's low 8 bits are kept.
  uint32_t mix = static_cast<uint32_t>(bits >> 32) ^ static_cast<uint32_t>(bits);
  ctx.rndSeed = ((mix & 0xFFFF) << 8 | (ctx.rndSeed & 0xFF)) & 0xFFFFFFu;
  // Randomize returns Empty.
  return Variant();
}

}  // namespace

const Builtin kConversionBuiltins[] = {
    {"CStr", fnCStr, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"CInt", fnCInt, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"CLng", fnCLng, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"CDbl", fnCDbl, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"CSng", fnCSng, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"CBool", fnCBool, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"CByte", fnCByte, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"CCur", fnCCur, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"CDate", fnCDate, 1, 1, false, false, BuiltinUse::ValueOnly},
    {"Hex", fnHex, 1, 1, false},
    {"Oct", fnOct, 1, 1, false},
    {"IsArray", fnIsArray, 1, 1, false, true},
    {"IsDate", fnIsDate, 1, 1, false, true},
    {"IsEmpty", fnIsEmpty, 1, 1, false, true},
    {"IsNull", fnIsNull, 1, 1, false, true},
    {"IsNumeric", fnIsNumeric, 1, 1, false, true},
    {"IsObject", fnIsObject, 1, 1, false, true},
    {"TypeName", fnTypeName, 1, 1, false, true},
    {"VarType", fnVarType, 1, 1, false, true},
    {"Array", fnArray, 0, 127, false, true},
    {"UBound", fnUBound, 1, 2, false},
    {"LBound", fnLBound, 1, 2, false},
    {nullptr, nullptr, 0, 0, false},
};

const Builtin kMathBuiltins[] = {
    {"Abs", fnAbs, 1, 1, false},     {"Sgn", fnSgn, 1, 1, false},
    {"Int", fnInt, 1, 1, false},     {"Fix", fnFix, 1, 1, false},
    {"Round", fnRound, 1, 2, false}, {"Sqr", fnSqr, 1, 1, false},
    {"Exp", fnExp, 1, 1, false},     {"Log", fnLog, 1, 1, false},
    {"Sin", fnSin, 1, 1, false},     {"Cos", fnCos, 1, 1, false},
    {"Tan", fnTan, 1, 1, false},     {"Atn", fnAtn, 1, 1, false},
    {"Rnd", fnRnd, 0, 1, false},     {"Randomize", fnRandomize, 0, 1, false, false, BuiltinUse::StatementOnly},
    {nullptr, nullptr, 0, 0, false},
};

}  // namespace qd::vbs

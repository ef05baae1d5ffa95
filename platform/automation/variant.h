#pragma once
// qd::Variant: the automation value with VBScript semantics.
//
// 16 bytes: a VarType tag and an 8-byte payload. Scalars never allocate.
// Strings are UTF-8 held in a shared immutable buffer, so copying a string
// Variant only bumps a count. Objects are held by reference (Object::AddRef).
// Arrays (SafeArray) are shared by reference count and copied on write: copy a
// Variant freely, and call MutableArray() before changing elements, which
// clones the array when someone else still holds it. That gives VBScript's
// "assignment copies the array" semantics without copying on every move.
//
// Conversions follow the automation rules (CInt/CLng round half to even,
// overflow raises 6, impossible conversions 13, Null where not allowed 94).
// Operators (OpAdd ... OpImp, Compare) are free functions below.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/text_compare.h"
#include "platform/automation/ref.h"

namespace qd {

class Object;
class SafeArray;

// Automation VarType numbers. An array Variant reports Array | Variant (8204).
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,  // int16
  Long = 3,     // int32
  Single = 4,   // float
  Double = 5,
  Currency = 6,  // int64 scaled by 10000
  Date = 7,      // OLE date (double days since 1899-12-30)
  String = 8,
  Object = 9,
  Error = 10,  // SCODE; Missing is Error with kDispParamNotFound
  Boolean = 11,
  Variant = 12,  // element type of variant arrays
  Decimal = 14,  // reserved, not produced
  Byte = 17,
  Array = 8192,  // flag
};

constexpr VarType operator|(VarType a, VarType b) {
  return static_cast<VarType>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}

class Variant {
 public:
  // --- construction -------------------------------------------------------
  Variant() noexcept : type_(VarType::Empty) { u_.i64 = 0; }
  // Small scalars fill the whole payload in one store (zero-extended, which on this
  // little-endian layout is the member's value followed by zero bytes): writing zero
  // and then a narrower member makes the next 8-byte copy wait on two stores.
  Variant(bool v) noexcept : type_(VarType::Boolean) { u_.i64 = v ? 1 : 0; }
  Variant(uint8_t v) noexcept : type_(VarType::Byte) { u_.i64 = v; }
  Variant(int16_t v) noexcept : type_(VarType::Integer) { u_.i64 = static_cast<uint16_t>(v); }
  Variant(int32_t v) noexcept : type_(VarType::Long) { u_.i64 = static_cast<uint32_t>(v); }
  Variant(float v) noexcept : type_(VarType::Single) { u_.i64 = std::bit_cast<uint32_t>(v); }
  Variant(double v) noexcept : type_(VarType::Double) { u_.d = v; }
  // Other integer types (size_t, int64_t, unsigned): Long when the value fits,
  // Double otherwise (there is no 64-bit integer subtype).
  template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
           !std::is_same_v<I, uint8_t> && !std::is_same_v<I, int16_t> && !std::is_same_v<I, int32_t>) Variant(I v)
  noexcept {
    if (static_cast<long double>(v) >= -2147483648.0L && static_cast<long double>(v) <= 2147483647.0L) {
      type_ = VarType::Long;
      u_.i64 = static_cast<uint32_t>(static_cast<int32_t>(v));
    } else {
      type_ = VarType::Double;
      u_.d = static_cast<double>(v);
    }
  }
  Variant(std::string v);
  Variant(std::string_view v);
  Variant(const char* v);
  // Object reference; a null pointer gives Nothing (Object type, no object).
  Variant(Object* obj) noexcept;
  template <class T>
  requires std::is_base_of_v<Object, T> Variant(const Ref<T>& obj)
  noexcept : Variant(static_cast<Object*>(obj.get())) {}
  // Array (Array | Variant). A null array pointer gives Empty.
  Variant(Ref<SafeArray> array) noexcept;

  static Variant Null() noexcept {
    Variant v;
    v.type_ = VarType::Null;
    return v;
  }
  static Variant Nothing() noexcept { return Variant(static_cast<Object*>(nullptr)); }
  static Variant Missing() noexcept { return Error(static_cast<int32_t>(0x80020004u)); }
  static Variant Error(int32_t scode) noexcept {
    Variant v;
    v.type_ = VarType::Error;
    v.u_.i32 = scode;
    return v;
  }
  static Variant Boolean(bool b) noexcept { return Variant(b); }
  static Variant Byte(uint8_t b) noexcept { return Variant(b); }
  static Variant Integer(int16_t i) noexcept { return Variant(i); }
  static Variant Long(int32_t i) noexcept { return Variant(i); }
  static Variant Single(float f) noexcept { return Variant(f); }
  static Variant Double(double d) noexcept { return Variant(d); }
  // Currency from its scaled value (1.5 is 15000).
  static Variant Currency(int64_t scaled) noexcept {
    Variant v;
    v.type_ = VarType::Currency;
    v.u_.i64 = scaled;
    return v;
  }
  static Variant Date(double oleDate) noexcept {
    Variant v;
    v.type_ = VarType::Date;
    v.u_.d = oleDate;
    return v;
  }
  // 1-D array with lower bound 0 of the given items (VBScript's Array()).
  static Variant MakeArray(std::initializer_list<Variant> items);

  Variant(const Variant& other) noexcept : type_(other.type_), u_(other.u_) {
    if (NeedsRefCount()) AddRefPayload();
  }
  Variant(Variant&& other) noexcept : type_(other.type_), u_(other.u_) {
    other.type_ = VarType::Empty;
    other.u_.i64 = 0;
  }
  Variant& operator=(const Variant& other) noexcept {
    Variant copy(other);
    Swap(copy);
    return *this;
  }
  [[gnu::always_inline]] Variant& operator=(Variant&& other) noexcept {
    // The old value is released last: releasing an object can run code that reads
    // this variant, which must already hold the new value.
    if (this == &other) return *this;
    VarType oldType = type_;
    Payload old = u_;
    type_ = other.type_;
    u_ = other.u_;
    other.type_ = VarType::Empty;
    other.u_.i64 = 0;
    if (NeedsRefCount(oldType)) ReleasePayload(oldType, old);
    return *this;
  }
  [[gnu::always_inline]] ~Variant() {
    if (NeedsRefCount(type_)) ReleasePayload(type_, u_);
  }
  void Swap(Variant& other) noexcept {
    std::swap(type_, other.type_);
    std::swap(u_, other.u_);
  }
  void Clear() noexcept { Variant().Swap(*this); }

  // Appends text to a String variant. The text is changed in place when this variant
  // alone holds it (so a loop of appends costs linear time); shared text is copied
  // first. The variant must hold a String.
  void AppendToString(std::string_view tail);
  // Makes this variant the String text. When it already holds a String that no other
  // variant shares, the text is replaced in place, reusing its memory (a row buffer
  // refilled row after row allocates nothing).
  void AssignString(std::string_view text);

  // --- type ---------------------------------------------------------------
  VarType Type() const noexcept { return type_; }
  // VarType() as VBScript reports it (8204 for arrays).
  int VarTypeNumber() const noexcept { return static_cast<int>(type_); }
  bool IsEmpty() const noexcept { return type_ == VarType::Empty; }
  bool IsNull() const noexcept { return type_ == VarType::Null; }
  bool IsMissing() const noexcept { return type_ == VarType::Error && u_.i32 == static_cast<int32_t>(0x80020004u); }
  bool IsString() const noexcept { return type_ == VarType::String; }
  bool IsBoolean() const noexcept { return type_ == VarType::Boolean; }
  bool IsObject() const noexcept { return type_ == VarType::Object; }
  bool IsNothing() const noexcept { return type_ == VarType::Object && u_.obj == nullptr; }
  bool IsArray() const noexcept { return (static_cast<uint16_t>(type_) & 0x2000) != 0; }
  bool IsError() const noexcept { return type_ == VarType::Error; }
  bool IsDate() const noexcept { return type_ == VarType::Date; }
  // Byte, Integer, Long, Single, Double, Currency.
  bool IsNumericType() const noexcept;

  // --- raw access (the type must match; no conversion) --------------------
  bool AsBool() const noexcept { return u_.b; }
  uint8_t AsByte() const noexcept { return u_.byte; }
  int16_t AsInteger() const noexcept { return u_.i16; }
  int32_t AsLong() const noexcept { return u_.i32; }
  float AsSingle() const noexcept { return u_.f; }
  double AsDouble() const noexcept { return u_.d; }
  int64_t AsCurrency() const noexcept { return u_.i64; }
  double AsDate() const noexcept { return u_.d; }
  int32_t AsError() const noexcept { return u_.i32; }
  const std::string& AsString() const noexcept;           // String only
  Object* AsObject() const noexcept { return u_.obj; }    // Object only; null for Nothing
  SafeArray* AsArray() const noexcept { return u_.arr; }  // arrays only
  // The array for writing: clones it first when it is shared (copy on write).
  SafeArray& MutableArray();

  // --- conversions (VBScript CBool, CByte, CInt, CLng, CSng, CDbl, CCur, CDate, CStr)
  // Objects convert through their default member. Null raises 94, anything
  // impossible raises 13, values out of range raise 6.
  bool ToBool() const;
  uint8_t ToByte() const;
  int16_t ToInteger() const;
  int32_t ToLong() const;
  float ToSingle() const;
  double ToDouble() const;
  int64_t ToCurrency() const;  // scaled by 10000
  double ToDate() const;       // OLE date
  std::string ToString() const;
  // Object reference: Nothing gives null; a non-object raises 424.
  Ref<Object> ToObject() const;
  // Converts to the given scalar type (Empty, Null, Boolean, Byte, Integer,
  // Long, Single, Double, Currency, Date, String); others raise 13.
  Variant ConvertTo(VarType type) const;
  // The value itself, or for an object its default member's value (error 438
  // when it has none, 91 for Nothing).
  Variant ValueOf() const;
  // Truth of an If/While condition: Null is False, otherwise ToBool().
  bool IsTrue() const;

  struct StringData;  // shared immutable text (implementation detail)

 private:
  union Payload;
  bool NeedsRefCount() const noexcept { return NeedsRefCount(type_); }
  static bool NeedsRefCount(VarType t) noexcept {
    return t == VarType::String || t == VarType::Object ||
           (static_cast<uint16_t>(t) & static_cast<uint16_t>(VarType::Array)) != 0;
  }
  void AddRefPayload() const noexcept;
  static void ReleasePayload(VarType type, Payload payload) noexcept;

  VarType type_;
  union Payload {
    bool b;
    uint8_t byte;
    int16_t i16;
    int32_t i32;
    int64_t i64;
    float f;
    double d;
    StringData* str;
    Object* obj;
    SafeArray* arr;
  } u_;
};

static_assert(sizeof(Variant) == 16);

// --- value helpers ---------------------------------------------------------

// Numeric text as IsNumeric/CDbl read it: blanks around, sign, thousands
// commas, decimal point, exponent, &H hex and &O octal. False when not a number.
bool TryParseNumber(std::string_view text, double& out) noexcept;
// The decimal forms TryParseNumber reads (blanks, sign, thousands commas,
// fraction, exponent) as Currency, exactly: the scaled value rounded half to
// even at the fourth decimal. False for other texts (&H, &O, not a number) and
// for values outside the Currency range.
bool TryParseCurrency(std::string_view text, int64_t& scaled) noexcept;
// VBScript IsNumeric, IsDate, TypeName ("Integer", "Nothing", "Variant()", the
// object's class name, ...).
bool IsNumeric(const Variant& v);
bool IsDate(const Variant& v);
std::string TypeName(const Variant& v);

// Empties the values. Objects and arrays that this frees, and those they hold in turn,
// are released one after another rather than recursively, so that a long chain (a
// linked list of objects, arrays nested a million deep) cannot exhaust the stack.
void ReleaseValues(std::vector<Variant>& values);

// Text of numbers as VBScript prints them: 15 significant digits for Double
// ("0.3", "1E+20", "1.5E-07"), 7 for Single, Currency up to 4 decimals.
std::string FormatDouble(double d);
std::string FormatSingle(float f);
std::string FormatCurrency(int64_t scaled);

// Round half to even into a range; raise 6 when out of range.
int32_t RoundToLong(double d);
int16_t RoundToInteger(double d);
int64_t DoubleToCurrency(double d);  // scaled, rounded half to even; 6 on overflow

// --- comparison ------------------------------------------------------------

enum class CompareResult : int8_t { Less = -1, Equal = 0, Greater = 1, Null = 2 };

// Which operands are literal constants in the script. VBScript converts the
// other operand to a literal's type (x = "5" with x = 5 is True); two
// variables of number and string compare as "number < string".
enum CompareFlags : uint8_t { kCompareNone = 0, kLeftIsLiteral = 1, kRightIsLiteral = 2 };

// VBScript comparison: numbers (Byte..Currency, Date, Boolean) numerically,
// strings in the mode given, Empty as 0 or "" to match the other side,
// number < string, Null on either side gives CompareResult::Null. Objects
// compare by their default value.
CompareResult Compare(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary,
                      uint8_t flags = kCompareNone);

// Comparison operators: Boolean, or Null when either side is Null.
Variant OpEq(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary, uint8_t flags = 0);
Variant OpNe(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary, uint8_t flags = 0);
Variant OpLt(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary, uint8_t flags = 0);
Variant OpLe(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary, uint8_t flags = 0);
Variant OpGt(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary, uint8_t flags = 0);
Variant OpGe(const Variant& a, const Variant& b, CompareMode mode = CompareMode::Binary, uint8_t flags = 0);
// `Is`: both must be objects (424 otherwise); same object or both Nothing.
bool OpIs(const Variant& a, const Variant& b);

// --- arithmetic and logic ----------------------------------------------------
// Result types follow VBScript: Byte < Integer < Long < Single < Double <
// Currency, promoted on overflow (Byte -> Integer -> Long -> Double); Date
// +/- number is a Date; Empty is Integer 0; Boolean is Integer -1/0 in
// arithmetic; Null gives Null. Errors: 11 division by zero, 6 overflow,
// 13 non-numeric text.
Variant OpAdd(const Variant& a, const Variant& b);  // two strings concatenate
Variant OpSub(const Variant& a, const Variant& b);
Variant OpMul(const Variant& a, const Variant& b);
Variant OpDiv(const Variant& a, const Variant& b);     // /  (Double, Single, Currency)
Variant OpIntDiv(const Variant& a, const Variant& b);  // \  operands rounded to integers
Variant OpMod(const Variant& a, const Variant& b);
Variant OpPow(const Variant& a, const Variant& b);  // ^  always Double
Variant OpNeg(const Variant& a);
// &: text of both sides; Null & x = x, Null & Null = Null.
Variant OpConcat(const Variant& a, const Variant& b);
// Bitwise on Boolean/Byte/Integer/Long (others rounded to Long) with Null's
// three-valued rules (Null And False = False, Null Or True = True, ...).
Variant OpNot(const Variant& a);
Variant OpAnd(const Variant& a, const Variant& b);
Variant OpOr(const Variant& a, const Variant& b);
Variant OpXor(const Variant& a, const Variant& b);
Variant OpEqv(const Variant& a, const Variant& b);
Variant OpImp(const Variant& a, const Variant& b);

}  // namespace qd

// Object is needed wherever a Ref<Object> from ToObject() is destroyed; include
// it here, after Variant is complete, so variant.h alone is enough for callers.
#include "platform/automation/object.h"

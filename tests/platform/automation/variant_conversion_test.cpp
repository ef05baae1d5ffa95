/*
 * Checks how Variant converts between its types: rounding to integers, the error numbers raised
 * for overflow, for text that is not a number, for Null and for non-objects, which text counts as
 * numeric, Boolean parsing, the text form of each type, exact Currency parsing, type names, and
 * the sharing of string buffers between copies. Currency values are scaled integers, 10000 per
 * unit, as Currency(15000) printing "1.5" shows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/automation/ole_date.h"
#include "platform/automation/variant.h"
#include "tests/support/error_number.h"

using qd::Variant;
using qd::VarType;
using qd::testing::ErrorNumberOf;

// Halves go to the even neighbour in both directions, so 2.5 gives 2 and 3.5 gives 4, while other
// fractions round to the nearest, as -0.6 gives -1.
TEST(VariantConversion, IntegerConversionsRoundHalfToEven) {
  struct Case {
    double in;
    int32_t lng;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.6, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Variant(c.in).ToLong(), c.lng) << c.in;
    EXPECT_EQ(Variant(c.in).ToInteger(), c.lng) << c.in;
  }
  // Text is parsed first and then rounded the same way, so "2.5" also gives 2.
  EXPECT_EQ(Variant("2.5").ToLong(), 2);
  EXPECT_EQ(Variant::Currency(25000).ToLong(), 2);    // 2.5
  EXPECT_EQ(Variant::Currency(-35000).ToLong(), -4);  // -3.5
  // True converts to -1, and Empty converts to 0.
  EXPECT_EQ(Variant(true).ToLong(), -1);
  EXPECT_EQ(Variant().ToLong(), 0);
}

TEST(VariantConversion, OutOfRangeAndImpossibleConversionsRaise) {
  struct Case {
    std::function<void()> fn;
    int32_t number;
  } cases[] = {
      {[] { (void)Variant(32767.5).ToInteger(); }, 6},
      {[] { (void)Variant(-32768.6).ToInteger(); }, 6},
      {[] { (void)Variant(2147483647.5).ToLong(); }, 6},
      {[] { (void)Variant(256.0).ToByte(); }, 6},
      {[] { (void)Variant(-1).ToByte(); }, 6},
      {[] { (void)Variant(1e40).ToSingle(); }, 6},
      {[] { (void)Variant(1e300).ToCurrency(); }, 6},
      {[] { (void)Variant(1e10).ToDate(); }, 6},
      {[] { (void)Variant("abc").ToDouble(); }, 13},
      {[] { (void)Variant("abc").ToBool(); }, 13},
      {[] { (void)Variant("12/45/2020").ToDate(); }, 13},
      {[] { (void)Variant::Null().ToLong(); }, 94},
      {[] { (void)Variant::Null().ToString(); }, 94},
      {[] { (void)Variant::Null().ToBool(); }, 94},
      {[] { (void)Variant(5).ToObject(); }, 424},
      {[] {
         (void)Variant::MakeArray({1, 2}).ToString();
       },
       13},
  };
  // Rounding happens before the range check: 32767.5 rounds to 32768, one past the Integer
  // maximum, and 2147483647.5 to one past the Long maximum, so both raise 6. Null raises 94 on
  // each conversion shown, and an array converted to text raises 13.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ErrorNumberOf(cases[i].fn), cases[i].number) << "case " << i;
  // 255.4 rounds down to 255 and fits a Byte, unlike 256.0 above.
  EXPECT_EQ(Variant(255.4).ToByte(), 255);
}

TEST(VariantConversion, NumericText) {
  struct Case {
    const char* text;
    bool numeric;
    double value;
  } cases[] = {
      {"1e3", true, 1000},   {" 12 ", true, 12},  {"-1.5", true, -1.5}, {"+.5", true, 0.5}, {"1.", true, 1},
      {"1,000", true, 1000}, {"&HFF", true, 255}, {"&hFFFF", true, -1}, {"&O17", true, 15}, {"1.5E-07", true, 1.5e-7},
      {"", false, 0},        {" ", false, 0},     {".", false, 0},      {"1e", false, 0},   {"12abc", false, 0},
      {",5", false, 0},      {"&H", false, 0},    {"--1", false, 0},    {"1 2", false, 0},
  };
  // Each text must get the same answer from TryParseNumber and from IsNumeric on a String variant;
  // the parsed value is checked only when parsing succeeds. The table shows a thousands comma
  // accepted after digits but not in front, hex and octal prefixes, and "&hFFFF" read as -1 while
  // "&HFF" stays 255.
  for (const auto& c : cases) {
    double d = 0;
    EXPECT_EQ(qd::TryParseNumber(c.text, d), c.numeric) << c.text;
    if (c.numeric) {
      EXPECT_DOUBLE_EQ(d, c.value) << c.text;
    }
    EXPECT_EQ(qd::IsNumeric(Variant(c.text)), c.numeric) << c.text;
  }
  EXPECT_DOUBLE_EQ(Variant("1e3").ToDouble(), 1000);
  // Empty counts as numeric; Null and a Date do not, even though a Date holds a number.
  EXPECT_TRUE(qd::IsNumeric(Variant()));
  EXPECT_FALSE(qd::IsNumeric(Variant::Null()));
  EXPECT_FALSE(qd::IsNumeric(Variant::Date(1)));
}

TEST(VariantConversion, BooleanFromTextAndNumbers) {
  // Text must spell True or False, ignoring case and surrounding spaces, or be numeric text, where
  // nonzero means true; any nonzero number, such as 0.1, is true.
  EXPECT_TRUE(Variant("true").ToBool());
  EXPECT_TRUE(Variant(" TRUE ").ToBool());
  EXPECT_FALSE(Variant("False").ToBool());
  EXPECT_TRUE(Variant("-1").ToBool());
  EXPECT_FALSE(Variant("0").ToBool());
  EXPECT_TRUE(Variant(0.1).ToBool());
  EXPECT_FALSE(Variant().ToBool());
  // IsTrue treats Null as false, whereas ToBool on Null raises 94.
  EXPECT_FALSE(Variant::Null().IsTrue());
}

TEST(VariantConversion, TextOfValues) {
  struct Case {
    Variant v;
    const char* text;
  } cases[] = {
      {Variant(0.1 + 0.2), "0.3"},
      {Variant(1e20), "1E+20"},
      {Variant(1.5e-7), "1.5E-07"},
      {Variant(1e15), "1E+15"},
      {Variant(123456789012345.0), "123456789012345"},
      {Variant(0.0001), "0.0001"},
      {Variant(-0.0), "0"},
      {Variant(2.0), "2"},
      {Variant(-1.25), "-1.25"},
      {Variant(1.0f / 3.0f), "0.3333333"},
      {Variant(int16_t{-7}), "-7"},
      {Variant(uint8_t{200}), "200"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(), ""},
      {Variant::Currency(15000), "1.5"},
      {Variant::Currency(-12345), "-1.2345"},
      {Variant::Currency(20000), "2"},
      {Variant::Date(qd::DateSerial(2026, 12, 13) + qd::TimeSerial(15, 30, 35)), "12/13/2026 3:30:35 PM"},
      {Variant::Date(qd::DateSerial(2026, 12, 13)), "12/13/2026"},
      {Variant::Date(qd::TimeSerial(15, 30, 35)), "3:30:35 PM"},
      {Variant::Date(0), "12:00:00 AM"},
  };
  // The cases imply doubles print with at most 15 significant digits, so 0.1 + 0.2 prints as 0.3,
  // and in E notation with a signed two-digit exponent for 1e15, 1e20 and 1.5e-7. Singles keep 7
  // digits, negative zero prints as 0, and Currency drops trailing zeros. A Date with no time part
  // prints only the date, and one with no date part only the time.
  for (const auto& c : cases) EXPECT_EQ(c.v.ToString(), c.text);
}

// Text becomes Currency exactly over the whole range, as CCur gives it: no
// detour through a double, rounding half to even at the fourth decimal.
TEST(VariantConversion, CurrencyFromTextIsExact) {
  struct Case {
    const char* text;
    int64_t scaled;
  } cases[] = {
      {"900000000000000.1234", 9000000000000001234},
      {"922337203685477.5807", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
      {"  -1,234.5  ", -12345000},
      {"+0.00005", 0},  // half: to even
      {"0.00015", 2},   // half: to even
      {"0.000150000000000000000000000000000000000000000000000000000000000000000001", 2},
      {"0.00025", 2},
      {"0.000051", 1},
      {"1.5E+3", 15000000},
      {"12345E-8", 1},
      {"9.22337203685477E14", 9223372036854770000},
      {"1E-400", 0},
      {"0", 0},
      {".5", 5000},
      {"&H10", 160000},  // hex forms as before
  };
  // ToCurrency and ConvertTo must give the same scaled integer. Worked halves: "0.00015" is 1.5
  // units of 0.0001 and goes to 2, "0.00025" is 2.5 and also goes to 2, "+0.00005" is 0.5 and goes
  // to 0; "12345E-8" is 1.2345 units and gives 1.
  for (const Case& c : cases) {
    EXPECT_EQ(Variant(c.text).ToCurrency(), c.scaled) << c.text;
    EXPECT_EQ(Variant(c.text).ConvertTo(VarType::Currency).AsCurrency(), c.scaled) << c.text;
  }
  struct Failure {
    const char* text;
    int32_t number;
  } failures[] = {
      {"922337203685477.5808", 6}, {"-922337203685477.58086", 6}, {"1E+20", 6}, {"abc", 13}, {"1.2.3", 13}, {"", 13},
  };
  // "922337203685477.5808" is one unit past INT64_MAX, and "-922337203685477.58086" rounds to one
  // unit below INT64_MIN, so both raise 6; malformed or empty text raises 13.
  for (const Failure& f : failures)
    EXPECT_EQ(ErrorNumberOf([&] { (void)Variant(f.text).ToCurrency(); }), f.number) << f.text;
}

TEST(VariantConversion, ConvertToAndTypeNames) {
  EXPECT_EQ(Variant("42").ConvertTo(VarType::Integer).Type(), VarType::Integer);
  // 3.7 becomes 37000 units, and 1.23456789 is 12345.6789 units, which rounds to 12346.
  EXPECT_EQ(Variant(3.7).ConvertTo(VarType::Currency).AsCurrency(), 37000);
  EXPECT_EQ(Variant(1.23456789).ToCurrency(), 12346);
  struct Case {
    Variant v;
    const char* name;
  } cases[] = {{Variant(), "Empty"},
               {Variant::Null(), "Null"},
               {Variant(int16_t{1}), "Integer"},
               {Variant(1), "Long"},
               {Variant(1.0f), "Single"},
               {Variant(1.0), "Double"},
               {Variant::Currency(1), "Currency"},
               {Variant::Date(1), "Date"},
               {Variant("x"), "String"},
               {Variant(true), "Boolean"},
               {Variant(uint8_t{1}), "Byte"},
               {Variant::Nothing(), "Nothing"},
               {Variant::Missing(), "Error"},
               {Variant::MakeArray({1}), "Variant()"}};
  for (const auto& c : cases) EXPECT_EQ(qd::TypeName(c.v), c.name);
  EXPECT_EQ(Variant::MakeArray({1}).VarTypeNumber(), 8204);
  // A size_t small enough for Long becomes Long, but 2^40 from an int64_t does not fit a Long and
  // becomes Double.
  EXPECT_EQ(Variant(size_t{5}).Type(), VarType::Long);
  EXPECT_EQ(Variant(int64_t{1} << 40).Type(), VarType::Double);
}

TEST(VariantConversion, MissingIsErrorParamNotFound) {
  Variant m = Variant::Missing();
  EXPECT_TRUE(m.IsMissing());
  EXPECT_EQ(m.Type(), VarType::Error);
  EXPECT_EQ(static_cast<uint32_t>(m.AsError()), 0x80020004u);
  // Only the specific missing-parameter code counts as Missing; another Error value does not.
  EXPECT_FALSE(Variant::Error(5).IsMissing());
}

TEST(VariantConversion, StringsShareOnCopyAndSurviveMoves) {
  Variant a(std::string(100, 'x'));
  Variant b = a;
  EXPECT_EQ(&a.AsString(), &b.AsString());  // shared buffer
  Variant c = std::move(a);
  // Moving leaves the source Empty instead of sharing the buffer with it.
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(c.AsString(), b.AsString());
  // Replacing b drops its share, and c, which held the same text, keeps it whole.
  b = Variant(7);
  EXPECT_EQ(c.AsString().size(), 100u);
  // Moving a variant onto itself keeps its value.
  Variant& alias = c;
  c = std::move(alias);
  EXPECT_EQ(c.AsString().size(), 100u);
}

// Appending changes text in place only when no other variant shares it.
TEST(VariantConversion, AppendToStringCopiesSharedText) {
  Variant a(std::string("abc"));
  Variant shared = a;
  a.AppendToString("def");
  EXPECT_EQ(a.AsString(), "abcdef");
  EXPECT_EQ(shared.AsString(), "abc");
  const std::string* before = &a.AsString();
  a.AppendToString("g");
  EXPECT_EQ(&a.AsString(), before);  // unique now: same buffer
  EXPECT_EQ(a.AsString(), "abcdefg");
  // Two variants built from empty strings, so that writing to one must not show through the other.
  Variant empty(std::string{});
  Variant other(std::string{});
  empty.AppendToString("x");  // the shared empty string is never written
  EXPECT_EQ(empty.AsString(), "x");
  EXPECT_EQ(other.AsString(), "");
}

// Assigning text reuses the string only when no other variant shares it.
TEST(VariantConversion, AssignStringLeavesSharedTextAlone) {
  // The text is longer than the small-string buffer, so the address check below tests reuse of a
  // heap string rather than of inline storage.
  Variant a(std::string("a text longer than the small-string buffer"));
  Variant shared = a;
  a.AssignString("second");
  EXPECT_EQ(a.AsString(), "second");
  EXPECT_EQ(shared.AsString(), "a text longer than the small-string buffer");
  const std::string* before = &a.AsString();
  a.AssignString("third");
  EXPECT_EQ(&a.AsString(), before);  // unique now: same string
  EXPECT_EQ(a.AsString(), "third");
  Variant number(42);
  // AssignString replaces a non-string value and changes its type to String.
  number.AssignString("42");
  EXPECT_TRUE(number.IsString());
  Variant empty(std::string{});
  Variant other(std::string{});
  empty.AssignString("x");  // the shared empty string is never written
  EXPECT_EQ(empty.AsString(), "x");
  EXPECT_EQ(other.AsString(), "");
}

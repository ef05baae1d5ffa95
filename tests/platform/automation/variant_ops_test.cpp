/*
 * Checks the operators on Variant: comparison across mixed types in Binary and Text modes with the
 * literal flag, arithmetic result types and their widening on overflow, the errors arithmetic
 * raises, concatenation, and the logical operators with Null's three-valued rules. Each table row
 * is checked by index, so a failure names its row.
 */
#include <gtest/gtest.h>

#include "platform/automation/ole_date.h"
#include "platform/automation/variant.h"
#include "tests/support/error_number.h"

using qd::CompareMode;
using qd::CompareResult;
using qd::Variant;
using qd::VarType;
using qd::testing::ErrorNumberOf;

TEST(VariantCompare, RulesOfMixedTypes) {
  struct Case {
    Variant a, b;
    CompareMode mode;
    uint8_t flags;
    CompareResult expected;
  } cases[] = {
      {Variant("10"), Variant("9"), CompareMode::Binary, 0, CompareResult::Less},  // as text
      {Variant(10), Variant(9), CompareMode::Binary, 0, CompareResult::Greater},
      {Variant(10), Variant(9.5), CompareMode::Binary, 0, CompareResult::Greater},
      {Variant("abc"), Variant("ABC"), CompareMode::Binary, 0, CompareResult::Greater},
      {Variant("abc"), Variant("ABC"), CompareMode::Text, 0, CompareResult::Equal},
      {Variant("Ärger"), Variant("ärger"), CompareMode::Text, 0, CompareResult::Equal},
      {Variant("a"), Variant("B"), CompareMode::Text, 0, CompareResult::Less},
      {Variant(5), Variant("4"), CompareMode::Binary, 0, CompareResult::Less},  // number < string
      {Variant("4"), Variant(5), CompareMode::Binary, 0, CompareResult::Greater},
      {Variant(5), Variant("5"), CompareMode::Binary, qd::kRightIsLiteral, CompareResult::Equal},
      {Variant(50), Variant("6"), CompareMode::Binary, qd::kRightIsLiteral, CompareResult::Greater},
      {Variant("05"), Variant(5), CompareMode::Binary, qd::kRightIsLiteral, CompareResult::Less},  // "05" vs "5"
      {Variant(true), Variant("true"), CompareMode::Binary, qd::kRightIsLiteral, CompareResult::Equal},
      {Variant::Date(46369), Variant("12/13/2026"), CompareMode::Binary, qd::kRightIsLiteral, CompareResult::Equal},
      {Variant(), Variant(0), CompareMode::Binary, 0, CompareResult::Equal},
      {Variant(), Variant(""), CompareMode::Binary, 0, CompareResult::Equal},
      {Variant(), Variant(-1), CompareMode::Binary, 0, CompareResult::Greater},
      {Variant(), Variant(), CompareMode::Binary, 0, CompareResult::Equal},
      {Variant(true), Variant(-1), CompareMode::Binary, 0, CompareResult::Equal},
      {Variant::Currency(15000), Variant(1.5), CompareMode::Binary, 0, CompareResult::Equal},
      {Variant::Date(45000), Variant(45000), CompareMode::Binary, 0, CompareResult::Equal},
      {Variant::Null(), Variant(1), CompareMode::Binary, 0, CompareResult::Null},
      {Variant("x"), Variant::Null(), CompareMode::Binary, 0, CompareResult::Null},
  };
  // Strings compare as text, so "10" is less than "9". A number against a string is less unless
  // kRightIsLiteral is set; then the right literal takes the left operand's type, which is why 50
  // beats "6" numerically while "05" against 5 compares as text. Empty acts as 0 or "", and any
  // Null operand gives CompareResult::Null.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(qd::Compare(c.a, c.b, c.mode, c.flags), c.expected) << "case " << i;
  }
  // The operator forms return Null for a Null operand, even when both are Null; otherwise they
  // return a Boolean.
  EXPECT_TRUE(qd::OpEq(Variant::Null(), Variant::Null()).IsNull());
  EXPECT_EQ(qd::OpLt(Variant(1), Variant(2)).Type(), VarType::Boolean);
  EXPECT_TRUE(qd::OpGe(Variant(2), Variant(2)).AsBool());
}

TEST(VariantArithmetic, ResultTypesAndValues) {
  struct Case {
    Variant result;
    VarType type;
    double value;
  } cases[] = {
      {qd::OpAdd(Variant(int16_t{1}), Variant(int16_t{2})), VarType::Integer, 3},
      {qd::OpAdd(Variant(int16_t{32767}), Variant(int16_t{1})), VarType::Long, 32768},
      {qd::OpAdd(Variant(2147483647), Variant(1)), VarType::Double, 2147483648.0},
      {qd::OpMul(Variant(int16_t{300}), Variant(int16_t{300})), VarType::Long, 90000},
      {qd::OpAdd(Variant(uint8_t{200}), Variant(uint8_t{100})), VarType::Integer, 300},
      {qd::OpAdd(Variant(uint8_t{2}), Variant(uint8_t{3})), VarType::Byte, 5},
      {qd::OpSub(Variant(uint8_t{2}), Variant(uint8_t{3})), VarType::Integer, -1},
      {qd::OpAdd(Variant(), Variant()), VarType::Integer, 0},
      {qd::OpAdd(Variant(true), Variant(true)), VarType::Integer, -2},
      {qd::OpAdd(Variant("1"), Variant(1)), VarType::Double, 2},
      {qd::OpAdd(Variant(1.5f), Variant(int16_t{1})), VarType::Single, 2.5},
      {qd::OpAdd(Variant(1.5f), Variant(1)), VarType::Double, 2.5},
      {qd::OpAdd(Variant::Currency(10000), Variant(0.5)), VarType::Currency, 1.5},
      {qd::OpMul(Variant::Currency(15000), Variant::Currency(15000)), VarType::Currency, 2.25},
      {qd::OpAdd(Variant::Date(45000), Variant(1)), VarType::Date, 45001},
      {qd::OpSub(Variant::Date(45000), Variant::Date(44990)), VarType::Double, 10},
      {qd::OpDiv(Variant(1), Variant(2)), VarType::Double, 0.5},
      {qd::OpIntDiv(Variant(7.5), Variant(2)), VarType::Long, 4},  // 7.5 rounds to 8
      {qd::OpIntDiv(Variant(int16_t{-7}), Variant(int16_t{2})), VarType::Integer, -3},
      {qd::OpMod(Variant(-7), Variant(3)), VarType::Long, -1},
      {qd::OpMod(Variant(5.5), Variant(3)), VarType::Long, 0},  // 5.5 rounds to 6
      {qd::OpPow(Variant(2), Variant(10)), VarType::Double, 1024},
      {qd::OpNeg(Variant(int16_t{-32768})), VarType::Long, 32768},
      {qd::OpNeg(Variant(true)), VarType::Integer, 1},
      {qd::OpNeg(Variant("2")), VarType::Double, -2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result.Type(), cases[i].type) << "case " << i;
    EXPECT_DOUBLE_EQ(cases[i].result.ToDouble(), cases[i].value) << "case " << i;
  }
  // Plus on two strings concatenates, and Empty counts as empty text beside a string.
  EXPECT_EQ(qd::OpAdd(Variant("ab"), Variant("cd")).AsString(), "abcd");
  EXPECT_EQ(qd::OpAdd(Variant("ab"), Variant()).AsString(), "ab");
  // Null in either operand gives Null instead of an error.
  EXPECT_TRUE(qd::OpAdd(Variant::Null(), Variant(1)).IsNull());
  EXPECT_TRUE(qd::OpDiv(Variant(1), Variant::Null()).IsNull());
}

TEST(VariantArithmetic, Errors) {
  struct Case {
    std::function<void()> fn;
    int32_t number;
  } cases[] = {
      {[] { qd::OpDiv(Variant(1), Variant(0)); }, 11},
      {[] { qd::OpDiv(Variant(0), Variant(0)); }, 6},
      {[] { qd::OpIntDiv(Variant(1), Variant(0.4)); }, 11},  // 0.4 rounds to 0
      {[] { qd::OpMod(Variant(1), Variant()); }, 11},
      {[] { qd::OpAdd(Variant("a"), Variant(1)); }, 13},
      {[] { qd::OpMul(Variant(1e300), Variant(1e300)); }, 6},
      {[] { qd::OpAdd(Variant::Currency(INT64_MAX), Variant::Currency(1)); }, 6},
      {[] { qd::OpAdd(Variant::Date(2958465), Variant(10)); }, 6},
      {[] { qd::OpIntDiv(Variant(1e12), Variant(1)); }, 6},
      {[] { qd::OpPow(Variant(-8), Variant(0.5)); }, 5},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ErrorNumberOf(cases[i].fn), cases[i].number) << "case " << i;
}

TEST(VariantConcat, NullAndOtherTypes) {
  // Null acts as empty text beside a non-Null operand; only Null & Null stays Null.
  EXPECT_EQ(qd::OpConcat(Variant::Null(), Variant("x")).AsString(), "x");
  EXPECT_EQ(qd::OpConcat(Variant(1), Variant::Null()).AsString(), "1");
  EXPECT_TRUE(qd::OpConcat(Variant::Null(), Variant::Null()).IsNull());
  // Other operands turn into their text, so Empty & True gives "True" and 1.5 gives "1.5".
  EXPECT_EQ(qd::OpConcat(Variant(), Variant(true)).AsString(), "True");
  EXPECT_EQ(qd::OpConcat(Variant("a"), Variant(1.5)).AsString(), "a1.5");
}

TEST(VariantLogic, BitwiseAndNullRules) {
  struct Case {
    Variant result;
    Variant expected;  // compared by type and value; Null by IsNull
  } cases[] = {
      {qd::OpAnd(Variant(true), Variant(false)), Variant(false)},
      {qd::OpOr(Variant(int16_t{12}), Variant(int16_t{3})), Variant(int16_t{15})},
      {qd::OpAnd(Variant(12), Variant(int16_t{10})), Variant(8)},
      {qd::OpXor(Variant(uint8_t{255}), Variant(uint8_t{15})), Variant(uint8_t{240})},
      {qd::OpNot(Variant(int16_t{0})), Variant(int16_t{-1})},
      {qd::OpNot(Variant(uint8_t{1})), Variant(uint8_t{254})},
      {qd::OpNot(Variant(false)), Variant(true)},
      {qd::OpAnd(Variant(2.6), Variant(3)), Variant(3)},  // 2.6 rounds to 3
      {qd::OpEqv(Variant(true), Variant(true)), Variant(true)},
      {qd::OpImp(Variant(true), Variant(false)), Variant(false)},
      {qd::OpAnd(Variant::Null(), Variant(false)), Variant(false)},
      {qd::OpAnd(Variant::Null(), Variant(true)), Variant::Null()},
      {qd::OpOr(Variant::Null(), Variant(true)), Variant(true)},
      {qd::OpOr(Variant::Null(), Variant(false)), Variant::Null()},
      {qd::OpXor(Variant::Null(), Variant(true)), Variant::Null()},
      {qd::OpImp(Variant::Null(), Variant(true)), Variant(true)},
      {qd::OpImp(Variant(false), Variant::Null()), Variant(true)},
      {qd::OpImp(Variant(true), Variant::Null()), Variant::Null()},
      {qd::OpNot(Variant::Null()), Variant::Null()},
  };
  // The result type must match exactly before values are compared, so Long And Integer giving
  // Long, and Not on Byte 1 giving 254 within eight bits, are both checked. With Null, a known
  // operand that settles the result wins: Null And False is False, Null Or True is True, Null Imp
  // True is True and False Imp Null is True; otherwise the result is Null.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    ASSERT_EQ(c.result.Type(), c.expected.Type()) << "case " << i;
    if (!c.expected.IsNull()) {
      EXPECT_EQ(c.result.ToLong(), c.expected.ToLong()) << "case " << i;
    }
  }
}

// Arithmetic on Integer, Long and Double operands takes short paths in the interpreter;
// their results (value and type) and their errors must match the general rules.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

struct Case {
  const char* expression;
  const char* printed;  // "value type", or "error N"
};

class FastPaths : public ::testing::TestWithParam<Case> {};

TEST_P(FastPaths, MatchTheGeneralRules) {
  const Case& c = GetParam();
  std::string code = std::string("On Error Resume Next\nx = ") + c.expression +
                     "\nIf Err.Number Then Out.Print \"error\", Err.Number Else Out.Print x, TypeName(x)\n";
  EXPECT_EQ(testing::run(code), std::string(c.printed) + "\n") << c.expression;
}

const Case kCases[] = {
    {"1 + 1.5", "2.5 Double"},
    {"CLng(70000) * 0.5", "35000 Double"},
    {"6 / 3", "2 Double"},
    {"CInt(1) / CInt(4)", "0.25 Double"},
    {"1.5 / 0", "error 11"},
    {"0 / 0", "error 6"},
    {"0.0 / 0", "error 6"},
    {"1.7E+308 * 10", "error 6"},
    {"1.7E+308 + 1.7E+308", "error 6"},
    {"1 < 1.5", "True Boolean"},
    {"2.0 = 2", "True Boolean"},
    {"CLng(3) - 0.5", "2.5 Double"},
    {"32767 + 1", "32768 Long"},
    {"2147483647 + 1", "2147483648 Double"},
    {"7 Mod 0", "error 11"},
    {"CSng(1) / 2", "0.5 Single"},
};

INSTANTIATE_TEST_SUITE_P(Arithmetic, FastPaths, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace qd::vbs

// Scripts that grow strings or arrays past the host's limits, and scripts that once
// crashed the engine (found by the fuzz targets under fuzz/vbscript): each must end
// with a script error or finish, never crash or exhaust memory.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/vbscript/engine.h"
#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

using testing::Printer;

struct LimitCase {
  const char* name;
  const char* code;
  int number;  // 0: runs to the end
};

class MemoryLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(MemoryLimits, RaiseInsteadOfGrowing) {
  const LimitCase& c = GetParam();
  Engine engine;
  engine.setMaxStringLength(1000);
  engine.setMaxArrayElements(1000);
  Ref<Printer> out(new Printer);
  engine.addObject("Out", out);
  try {
    engine.addCode(c.code);
    EXPECT_EQ(c.number, 0) << "no error from: " << c.code;
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.number(), c.number) << e.info().description;
  }
}

const LimitCase kLimits[] = {
    {"concat_loop", "Do : s = s & \"abcdefgh\" : Loop\n", 14},
    {"doubling", "s = \"x\"\nDo : s = s & s : Loop\n", 14},
    {"plus_on_strings", "s = \"x\"\nDo : s = s + s : Loop\n", 14},
    {"space", "s = Space(1001)\n", 14},
    {"string_fn", "s = String(100000000, \"a\")\n", 14},
    {"replace_growth", "s = Replace(Space(100), \" \", Space(100))\n", 14},
    {"at_the_limit", "s = Space(1000) : t = String(1000, \"a\")\nDim a(999)\nReDim b(9, 99)\n", 0},
    {"dim", "Dim a(1000)\n", 7},
    {"redim", "ReDim a(100000000)\n", 7},
    {"redim_preserve_growth", "ReDim a(0)\nDo : ReDim Preserve a(UBound(a) * 2 + 1) : Loop\n", 7},
    {"dimensions_multiply", "ReDim a(99, 99)\n", 7},
    {"dimensions_overflow", "ReDim a(2147483646, 2147483646, 2147483646, 2147483646)\n", 7},
    {"largest_upper_bound", "ReDim a(2147483647)\n", 7},
    {"handled_by_script", "On Error Resume Next\ns = Space(5000)\nOut.Print Err.Number\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Robustness, MemoryLimits, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(MemoryLimits, HandledErrorIsOutOfStringSpace) {
  EXPECT_EQ(testing::run("On Error Resume Next\ns = Space(300000000)\nOut.Print Err.Number, Err.Description\n"),
            "14 Out of string space\n");
}

// Scripts at the engine's edges (and any that crashed it once). Under a small budget
// each must end with a result or a script error, without a crash or sanitizer report.
const char* const kNoCrash[] = {
    "Dim a(2147483647)\n",  // upper bound + 1 overflowed a 32-bit count
    "ReDim a(-1)\nReDim Preserve a(2147483647)\n",
    "ReDim a(-2)\n",
    "Sub S : S : End Sub\nS\n",
    "Class C\n Sub Class_Terminate : Set o = New C : End Sub\nEnd Class\nSet o = New C\nSet o = Nothing\n",
    "Do : Loop\n",
    "x = Eval(\"Eval(\"\"1 +\"\")\")\n",
    "Execute \"Sub T : Execute \"\"T\"\" : End Sub\" : T\n",
    "x = String(2147483647, \"a\")\n",
    "x = Mid(\"abc\", 2147483647, 2147483647) & Left(\"a\", 2147483647) & Space(0)\n",
    "x = CLng(2147483647) + 1 : y = -32768 \\ -1 : z = &H80000000 Mod -1\n",
    "Set r = New RegExp : r.Pattern = \"(a*)*b\" : x = r.Test(String(25, \"a\"))\n",
};

TEST(NoCrash, RegressionScripts) {
  for (const char* code : kNoCrash) {
    SCOPED_TRACE(code);
    Engine engine;
    engine.setStepLimit(20000);
    engine.setTimeLimit(std::chrono::milliseconds(2000));
    engine.setMaxDepth(200);
    try {
      engine.addCode(code);
    } catch (const ScriptError&) {
    }
  }
}

}  // namespace
}  // namespace qd::vbs

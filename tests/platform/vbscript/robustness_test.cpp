// Scripts that grow strings or arrays past the host's limits, and scripts that once
// crashed the engine (found by the fuzz targets under fuzz/vbscript): each must end
// with a script error or finish, never crash or exhaust memory.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "platform/vbscript/engine.h"
#include "tests/platform/vbscript/script_runners.h"
#include "tests/platform/vbscript/script_test_util.h"
#include "tests/support/sanitizer.h"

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

namespace qd::vbs {
namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Generated scripts that once crashed qdvbs or grew without bound, each run by qdvbs
// in a child process under a CPU-time and memory limit: the run must end with the
// expected exit code (1: a script error, 0: the script finished), not a signal, and
// within the memory limit.
struct ChildCase {
  const char* name;
  std::string code;
  int exitCode;
  const char* stdoutOrError;  // expected in stdout (exit 0) or stderr (exit 1)
};

std::vector<ChildCase> ChildCases() {
  const std::string chain = Repeat(" + 1", 40000);
  return {
      {"operator_chain", "x = 1" + chain + "\n", 1, "compilation error: Out of memory"},
      {"concat_chain", "x = \"a\"" + Repeat(" & \"a\"", 40000) + "\n", 1, "compilation error"},
      {"and_chain", "x = True" + Repeat(" And True", 40000) + "\n", 1, "compilation error"},
      {"continued_chain", "x = 1" + Repeat(" + _\n 1", 20000) + "\n", 1, "compilation error"},
      {"chain_in_eval_and_execute",
       "On Error Resume Next\nx = Eval(\"1" + chain + "\")\nWScript.Echo Err.Number\nErr.Clear\nExecute \"y = 1" +
           chain + "\"\nWScript.Echo Err.Number\n",
       0, "1001\n1001\n"},
      {"long_list_of_objects",
       "Class Node\n Public nxt\nEnd Class\nSet head = Nothing\nFor i = 1 To 200000\n Set n = New Node\n Set n.nxt = "
       "head\n Set head = n\n"
       "Next\nSet n = Nothing\nSet head = Nothing\nWScript.Echo \"released\"\n",
       0, "released\n"},
      {"deeply_nested_arrays",
       "a = Array()\nFor i = 1 To 1000000\n a = Array(a)\nNext\na = Empty\nWScript.Echo \"released\"\n", 0,
       "released\n"},
      {"terminate_makes_a_new_instance",
       "Class C\n Sub Class_Terminate\n  Dim o : Set o = New C\n End Sub\nEnd Class\nSet x = New C\nSet x = Nothing\n"
       "WScript.Echo \"done\"\n",
       0, "done\n"},
      {"execute_in_a_loop", "For i = 1 To 1000000\n Execute \"x = \" & i\nNext\nWScript.Echo x\n", 0, "1000000\n"},
      {"replace_past_the_string_limit", "s = Replace(Space(100000), \" \", Space(50000))\n", 1, "Out of string space"},
      {"join_past_the_string_limit", "Dim a(100)\nFor i = 0 To 100 : a(i) = Space(3000000) : Next\ns = Join(a, \"\")\n",
       1, "Out of string space"},
      {"concat_past_the_string_limit", "s = Space(200000000)\nt = s & s\n", 1, "Out of string space"},
      {"string_of_wide_characters", "s = String(200000000, ChrW(8364))\n", 1, "Out of string space"},
  };
}

TEST(NoCrash, GeneratedScriptsInQdvbs) {
  for (const ChildCase& c : ChildCases()) {
    SCOPED_TRACE(c.name);
    // 1 GiB: the engine's own stack and frame storage fit, the runaway growth these
    // scripts once caused does not.
    const long memoryMiB = 1024;
    testing::ChildRun run = testing::RunQdvbs(c.code, 60, memoryMiB);
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
    // Under AddressSanitizer the cap is its hard_rss_limit_mb, checked now and then, and its
    // quarantine keeps freed blocks: the peak may pass the cap by a few MiB without a fault.
    // A run that really outgrew it is ended by the sanitizer and fails on the exit code.
    if (!qd::testing::kAddressSanitizer) {
      EXPECT_LE(run.peakMiB, memoryMiB);
    }
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string& text = c.exitCode == 0 ? run.out : run.err;
    EXPECT_NE(text.find(c.stdoutOrError), std::string::npos) << text;
  }
}

// Compiling many implicit module variables takes time in proportion to their number.
// The ratio of two sizes is measured in this thread's CPU time, each size at its best of
// three, so a loaded machine (whose busy spells slow single runs) does not change the outcome.
TEST(NoCrash, ManyImplicitGlobalsCompileInLinearTime) {
  auto threadSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  auto seconds = [&](int lines) {
    std::string code;
    for (int i = 0; i < lines; ++i) code += "v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    double start = threadSeconds();
    Engine engine;
    engine.addCode(code);
    return threadSeconds() - start;
  };
  double small = std::min({seconds(5000), seconds(5000), seconds(5000)});
  double large = std::min({seconds(40000), seconds(40000), seconds(40000)});
  // Quadratic growth would make the 8x larger script take about 64x as long.
  EXPECT_LT(large, small * 24 + 0.05) << small << " s for 5000 lines, " << large << " s for 40000";
}

}  // namespace
}  // namespace qd::vbs

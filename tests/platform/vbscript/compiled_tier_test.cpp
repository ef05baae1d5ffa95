// Procedures that call other procedures run on the compiled tier (compiled_code.h); the
// tree walker runs the same scripts with the tier turned off. Each case runs both ways
// and must print what the tree walker printed before the tier existed: whole numbers at
// the ends of their ranges widening to Long and Double, `\` and Mod with Doubles and
// negative numbers, division by zero and other errors under On Error Resume Next,
// recursion to the depth limit, ByRef and ByVal arguments, calls nested in arguments, objects' default values and
// when objects are let go, the statements the tier hands to the tree walker, and the
// position of an error raised in compiled code. The helper Id makes a procedure call a
// procedure, which is what gets it compiled.
#include <gtest/gtest.h>

#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

// One script and what it must print: name becomes the test's suffix through the lambda at the end,
// and output is the whole printed text, ending with an "error at line, column: description" line
// when the script stops on an error.
struct Case {
  const char* name;
  const char* code;
  const char* output;
};

// What the script printed through Out.Print, then the error that stopped it.
std::string RunWithTier(const char* code, bool compiled) {
  // Declared outside the lambda so the printed text outlives the engine and can be returned even
  // when the lambda ran on another thread.
  std::string text;
  // The lambda captures by reference and builds everything the run needs, so the same body can run
  // on this thread or on one with a bigger stack.
  auto script = [&] {
    // A fresh Engine per call, so the compiled run and the tree-walker run of one case share no
    // variables, procedures or Err state.
    Engine engine;
    // The tier is chosen before addCode, which here both loads and runs the script: the expected
    // texts hold Out.Print lines followed by the error that addCode throws.
    engine.setCompiledTier(compiled);
    // The printer is registered as Out, so each Out.Print in a script appends one line to
    // out->text.
    Ref<testing::Printer> out(new testing::Printer);
    engine.addObject("Out", out);
    // Only ScriptError is caught; any other exception escapes and fails the test.
    try {
      engine.addCode(code);
    } catch (const ScriptError& e) {
      out->text += "error at " + std::to_string(e.line()) + ", " + std::to_string(e.column()) + ": " +
                   e.info().description + "\n";
    }
    // Read after the catch, so the error line appended there is part of the result.
    text = out->text;
  };
  // Under AddressSanitizer the run gets a stack of 32 << 20 bytes (32 MiB): recursion_depth must
  // reach Count(1400) and then run out of stack as a script error, not crash the test process.
  if (qd::testing::kAddressSanitizer) testing::onThreadWithStack(size_t(32) << 20, script);
  else script();
  return text;
}

class CompiledTier : public ::testing::TestWithParam<Case> {};

// Each case runs compiled first and then with the tier off, against one expected text, so either
// path drifting from the tree walker's output fails the test.
TEST_P(CompiledTier, PrintsWhatTheTreeWalkerPrints) {
  const Case& c = GetParam();
  EXPECT_EQ(RunWithTier(c.code, true), c.output) << c.code;
  EXPECT_EQ(RunWithTier(c.code, false), c.output) << c.code;
}

const Case kCases[] = {
    {"whole_ends_of_ranges",
     "Function Id(x) : Id = x : End Function\n"
     "Function Up(n) : Up = n + 1 : Id 0 : End Function\n"
     "Function Down(n) : Down = n - 1 : Id 0 : End Function\n"
     "Function Sum(a, b) : Sum = Id(a) + b : End Function\n"
     "Function Times(a, b) : Times = Id(a) * b : End Function\n"
     "For Each v In Array(CInt(32766), CInt(32767), CInt(-32768), 32767, 2147483646, 2147483647, -2147483647 - 1, "
     "CByte(255), 1.5, Empty, \"7\", True)\n"
     "  Out.Print TypeName(v), TypeName(Up(v)), Up(v), TypeName(Down(v)), Down(v)\n"
     "Next\n"
     "Out.Print TypeName(Sum(CInt(32767), CInt(1))), Sum(CInt(32767), CInt(1)), TypeName(Sum(2147483647, 1)), "
     "Sum(2147483647, 1)\n"
     "Out.Print TypeName(Times(CInt(200), CInt(200))), Times(CInt(200), CInt(200)), TypeName(Times(65536, 65536)), "
     "Times(65536, 65536)\n"
     "Out.Print TypeName(Sum(1E+308, 1E+308))\n",
     "Integer Integer 32767 Integer 32765\n"
     "Integer Long 32768 Integer 32766\n"
     "Integer Integer -32767 Long -32769\n"
     "Integer Long 32768 Integer 32766\n"
     "Long Long 2147483647 Long 2147483645\n"
     "Long Double 2147483648 Long 2147483646\n"
     "Long Long -2147483647 Double -2147483649\n"
     "Byte Integer 256 Integer 254\n"
     "Double Double 2.5 Double 0.5\n"
     "Empty Integer 1 Integer -1\n"
     "String Double 8 Double 6\n"
     "Boolean Integer 0 Integer -2\n"
     "Long 32768 Double 2147483648\n"
     "Long 40000 Double 4294967296\n"
     "error at 4, 22: Overflow\n"},
    {"int_div_and_mod",
     "Function Id(x) : Id = x : End Function\n"
     "Function Q(a, b) : Q = TypeName(a \\ b) & \" \" & (a \\ b) & \" \" & TypeName(a Mod b) & \" \" & (a Mod b) : Id "
     "0 : End Function\n"
     "Function Q2(a, b) : Q2 = Id(a) \\ b : End Function\n"
     "Function M2(a, b) : M2 = Id(a) Mod b : End Function\n"
     "For Each p In Array(Array(7, 2), Array(-7, 2), Array(7, -2), Array(7.5, 2), Array(-7.5, 2), Array(2.5, 1), "
     "Array(3.5, 1), Array(-2.5, 1), Array(7, 2.5), Array(CInt(-32768), CInt(-1)), Array(-2147483647 - 1, 1), "
     "Array(1E+10, 3))\n"
     "  Out.Print Q(p(0), p(1)), Q2(p(0), p(1)), TypeName(M2(p(0), p(1))), M2(p(0), p(1))\n"
     "Next\n",
     "Integer 3 Integer 1 3 Integer 1\n"
     "Integer -3 Integer -1 -3 Integer -1\n"
     "Integer -3 Integer 1 -3 Integer 1\n"
     "Long 4 Long 0 4 Long 0\n"
     "Long -4 Long 0 -4 Long 0\n"
     "Long 2 Long 0 2 Long 0\n"
     "Long 4 Long 0 4 Long 0\n"
     "Long -2 Long 0 -2 Long 0\n"
     "Long 3 Long 1 3 Long 1\n"
     "Long 32768 Integer 0 32768 Integer 0\n"
     "Long -2147483648 Long 0 -2147483648 Long 0\n"
     "error at 2, 20: Overflow\n"},
    {"errors_under_resume_next",
     "Function Id(x) : Id = x : End Function\n"
     "Function Div(a, b) : Div = Id(a) / b : End Function\n"
     "Function IDiv(a, b) : IDiv = Id(a) \\ b : End Function\n"
     "Function Modn(a, b) : Modn = Id(a) Mod b : End Function\n"
     "Function Big(a) : Big = Id(a) * a : End Function\n"
     "Function Bad(a) : Bad = Id(a) + \"x\" : End Function\n"
     "Sub Try()\n"
     "  On Error Resume Next\n"
     "  r = \"unset\" : r = Div(1, 0) : Out.Print \"div\", Err.Number, r : Err.Clear\n"
     "  r = \"unset\" : r = IDiv(1, 0) : Out.Print \"idiv\", Err.Number, r : Err.Clear\n"
     "  r = \"unset\" : r = Modn(1, 0) : Out.Print \"mod\", Err.Number, r : Err.Clear\n"
     "  r = \"unset\" : r = Modn(1.5, 0.4) : Out.Print \"mod0\", Err.Number, r : Err.Clear\n"
     "  r = \"unset\" : r = Big(1E+200) : Out.Print \"big\", Err.Number, r : Err.Clear\n"
     "  r = \"unset\" : r = Bad(1) : Out.Print \"bad\", Err.Number, r : Err.Clear\n"
     "  r = \"unset\" : r = Div(0, 0) : Out.Print \"nan\", Err.Number, r : Err.Clear\n"
     "End Sub\n"
     "Try\n",
     "div 11 unset\n"
     "idiv 11 unset\n"
     "mod 11 unset\n"
     "mod0 11 unset\n"
     "big 6 unset\n"
     "bad 13 unset\n"
     "nan 6 unset\n"},
    {"conditions",
     "Function Id(x) : Id = x : End Function\n"
     "Function Small(n) : Id 0 : If n < 2 Then Small = \"yes\" Else Small = \"no\" : End Function\n"
     "Function Pick(n)\n"
     "  Id 0\n"
     "  If n = 1 Then\n"
     "    Pick = \"one\"\n"
     "  ElseIf n >= 10 Then\n"
     "    Pick = \"big\"\n"
     "  ElseIf Id(n) Then\n"
     "    Pick = \"true\"\n"
     "  Else\n"
     "    Pick = \"other\"\n"
     "  End If\n"
     "End Function\n"
     "For Each v In Array(1, CInt(1), 1.5, 2, -1, Empty, \"1\", \"abc\", True, False, Null, 10, 1E+300)\n"
     "  On Error Resume Next\n"
     "  Out.Print TypeName(v), Small(v), Err.Number : Err.Clear\n"
     "  Out.Print Pick(v), Err.Number : Err.Clear\n"
     "Next\n",
     "Integer yes 0\n"
     "one 0\n"
     "Integer yes 0\n"
     "one 0\n"
     "Double yes 0\n"
     "true 0\n"
     "Integer no 0\n"
     "true 0\n"
     "Integer yes 0\n"
     "true 0\n"
     "Empty yes 0\n"
     "other 0\n"
     "String yes 0\n"
     "one 0\n"
     "String no 0\n"
     "big 0\n"
     "Boolean yes 0\n"
     "true 0\n"
     "Boolean yes 0\n"
     "other 0\n"
     "Null no 0\n"
     "other 0\n"
     "Integer no 0\n"
     "big 0\n"
     "Double no 0\n"
     "big 0\n"},
    {"recursion_depth",
     "Function Id(x) : Id = x : End Function\n"
     "Function Deep(n) : Deep = Deep(n + 1) : End Function\n"
     "Function Fib(n) : If n < 2 Then Fib = n Else Fib = Fib(n - 1) + Fib(n - 2) : End Function\n"
     "Function Count(n) : If n = 0 Then Count = 0 Else Count = Count(n - 1) + 1 : End Function\n"
     "On Error Resume Next\n"
     "x = Deep(0) : Out.Print Err.Number, Err.Description : Err.Clear\n"
     "Out.Print Fib(15), TypeName(Fib(15)), Fib(CInt(10)), Fib(10.5)\n"
     "Out.Print Count(1400), Err.Number : Err.Clear\n"
     "Out.Print Count(1600), Err.Number : Err.Clear\n"
     "Out.Print Fib(12), Err.Number\n",
     "28 Out of stack space\n"
     "610 Integer 55 99.5\n"
     "1400 0\n"
     "144 0\n"},
    {"byref_and_byval",
     "Function Id(x) : Id = x : End Function\n"
     "Sub Bump(ByRef x) : x = x + 1 : End Sub\n"
     "Sub Keep(ByVal x) : x = x + 100 : End Sub\n"
     "Sub Twice(ByRef y) : Bump y : Bump y : Keep y : End Sub\n"
     "Sub Copies(y) : Bump (y) : Bump Id(y) : Bump y + 0 : End Sub\n"
     "Sub Elements(a) : Bump a(1) : Id 0 : End Sub\n"
     "Function Swap(ByRef a, ByRef b) : Dim t : t = a : a = b : b = t : Swap = Id(a & b) : End Function\n"
     "Dim g, h, arr(2)\n"
     "g = 1 : Twice g : Out.Print g\n"
     "g = 1 : Copies g : Out.Print g\n"
     "arr(1) = 5 : Elements arr : Out.Print arr(1)\n"
     "g = \"a\" : h = \"b\" : Out.Print Swap(g, h), g, h\n"
     "k = 3 : Twice k : Out.Print k\n"
     "Twice CInt(32767) : Out.Print \"literal passed\"\n"
     "g = CInt(32767) : Twice g : Out.Print TypeName(g), g\n",
     "3\n"
     "1\n"
     "6\n"
     "ba b a\n"
     "5\n"
     "literal passed\n"
     "Long 32769\n"},
    {"values_and_objects",
     "Function Id(x) : Id = x : End Function\n"
     "Class K\n"
     "  Public n\n"
     "  Public Default Property Get V : V = n : End Property\n"
     "  Sub Class_Terminate : Out.Print \"bye\", n, TypeName(seen) & \" \" & seen : End Sub\n"
     "End Class\n"
     "Function Make(n) : Dim o : Set o = New K : o.n = n : Set Make = o : End Function\n"
     "Function UseIt(ByRef x)\n"
     "  x = Make(5) + 1\n"
     "  Out.Print \"x\", x\n"
     "  x = Make(7)\n"
     "  Out.Print \"let\", TypeName(x), x\n"
     "  UseIt = Id(\"s\") & Make(9) & Id(\"t\")\n"
     "  Out.Print \"end\"\n"
     "End Function\n"
     "Dim seen\n"
     "Out.Print UseIt(seen), seen\n"
     "Function Words(a, b) : Words = Id(a) & \"-\" & b : If a < b Then Words = Words & \"<\" : End Function\n"
     "Out.Print Words(\"abc\", \"abd\"), Words(\"b\", \"a\"), Words(Null, 1), Words(Empty, 0)\n",
     "bye 5 Empty \n"
     "x 6\n"
     "bye 7 Integer 6\n"
     "let Integer 7\n"
     "bye 9 Integer 7\n"
     "end\n"
     "s9t 7\n"
     "abc-abd< b-a -1 -0\n"},
    {"statements_run_by_the_tree",
     "Function Id(x) : Id = x : End Function\n"
     "Dim total\n"
     "Function Loops(n)\n"
     "  Dim i, s, a(3)\n"
     "  s = 0\n"
     "  For i = 1 To n\n"
     "    s = s + Id(i)\n"
     "    If s > 20 Then Exit For\n"
     "  Next\n"
     "  Do While s > 5 : s = s - Id(4) : Loop\n"
     "  Select Case Id(s)\n"
     "    Case 1, 2 : s = s * 100\n"
     "    Case Else : s = -s\n"
     "  End Select\n"
     "  a(2) = s : total = total + a(2)\n"
     "  For Each v In a\n"
     "    If Not IsEmpty(v) Then Loops = Loops & v\n"
     "  Next\n"
     "  If n > 6 Then Exit Function\n"
     "  Loops = Loops & \"!\"\n"
     "End Function\n"
     "Out.Print Loops(3), Loops(7), Loops(10), total\n"
     "Function Later(x) : Later = Twice(x) : End Function\n"
     "Function Twice(x) : Twice = x * 2 : End Function\n"
     "Out.Print Later(4)\n"
     "ExecuteGlobal \"Function Twice(x) : Twice = x * 3 : End Function\"\n"
     "Out.Print Later(4)\n"
     "Function Evals(n) : Execute \"m = n + 1\" : Evals = Id(Eval(\"m * 2\")) : End Function\n"
     "Out.Print Evals(4)\n",
     "200! -5 -5 190\n"
     "8\n"
     "12\n"
     "10\n"},
    {"nested_calls",
     "Function Id(x) : Id = x : End Function\n"
     "Function Inc(x) : Inc = x + 1 : End Function\n"
     "Function Dbl(a, b) : Dbl = a * 2 + b : End Function\n"
     "Function Nest(n) : Nest = Dbl(Inc(Dbl(n, Inc(n))), Inc(Inc(n))) : End Function\n"
     "Function Deeper(n) : Deeper = Inc(Inc(Inc(Inc(Inc(n))))) & \"/\" & Dbl(Inc(n), Nest(n)) : End Function\n"
     "For Each v In Array(1, CInt(16000), 1073741823, 1.5, \"2\")\n"
     "  Out.Print Nest(v), TypeName(Nest(v)), Deeper(v)\n"
     "Next\n",
     "13 Integer 6/17\n"
     "112006 Long 16005/144008\n"
     "7516192767 Double 1073741828/9663676415\n"
     "16.5 Double 6.5/21.5\n"
     "20 Double 7/26\n"},
};

// The name generator must return a distinct name made only of letters, digits and underscores for
// each case, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, CompiledTier, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qd::vbs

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

// Operator trees over Integer and Long variables are tried as whole numbers first, trees
// with a Double among their operands as Doubles; an operand of another subtype, a
// division by zero, a result beyond Long or an overflow of Double hands the tree to the
// general path. Nested nodes must keep the types and errors of the general rules.
struct WholeCase {
  const char* setup;  // assigns a and b
  const char* expression;
  const char* printed;  // "value type", or "error N"
};

class OperatorTrees : public ::testing::TestWithParam<WholeCase> {};

TEST_P(OperatorTrees, MatchTheGeneralRules) {
  const WholeCase& c = GetParam();
  std::string code = std::string("On Error Resume Next\n") + c.setup + "\nx = Empty\nx = " + c.expression +
                     "\nIf Err.Number Then Out.Print \"error\", Err.Number Else Out.Print x, TypeName(x)\n";
  EXPECT_EQ(testing::run(code), std::string(c.printed) + "\n") << c.setup << ": " << c.expression;
}

const WholeCase kWholeCases[] = {
    {"a = CInt(-32768): b = CInt(-1)", "a \\ b", "32768 Long"},
    {"a = CInt(200): b = CInt(200)", "a * b", "40000 Long"},
    {"a = CInt(100): b = CInt(3)", "(a + b) * b - a Mod b", "308 Integer"},
    {"a = CInt(3): b = CInt(2)", "a \\ b * b + a Mod b", "1 Integer"},
    {"a = CLng(2147483647): b = CInt(1)", "(a + b) - b", "2147483647 Double"},
    {"a = CLng(65536): b = CLng(65536)", "a * b - 1", "4294967295 Double"},
    {"a = CLng(-2147483648): b = CInt(-1)", "a \\ b", "2147483648 Double"},
    {"a = CLng(-2147483648): b = CInt(-1)", "a Mod b", "0 Long"},
    {"a = CLng(-2147483648)", "-a + 1", "2147483649 Double"},
    {"a = CInt(-32768)", "-a", "32768 Long"},
    {"a = CInt(-5): b = CInt(3)", "-a Mod b", "2 Integer"},
    {"a = CInt(7): b = CInt(0)", "(a + 1) Mod b", "error 11"},
    {"a = CInt(7): b = CInt(0)", "(a + 1) \\ b", "error 11"},
    {"a = CInt(7): b = 2.5", "(a + 1) * b", "20 Double"},
    {"a = CInt(7): b = \"3\"", "(a + 1) - b", "5 Double"},
    {"a = CInt(7): b = \"x\"", "(a + 1) - b", "error 13"},
    {"a = Empty: b = CInt(2)", "(a + 1) * b", "2 Integer"},
    {"a = True: b = 1", "(a + b) * 2", "0 Integer"},
    {"a = CByte(200): b = CInt(1)", "(a + b) * 2", "402 Integer"},
    {"a = CLng(5): b = CInt(5)", "(a + 1) > b", "True Boolean"},
    {"a = CLng(5): b = CInt(5)", "(a > b) + 1", "1 Integer"},
    {"a = Null: b = 1", "IsNull((a + 1) * b)", "True Boolean"},
};

INSTANTIATE_TEST_SUITE_P(Whole, OperatorTrees, ::testing::ValuesIn(kWholeCases));

const WholeCase kDoubleCases[] = {
    {"a = 2.5: b = CInt(2)", "(a + b) * b", "9 Double"},
    {"a = 2.5: b = CLng(4)", "a / b - 1", "-0.375 Double"},
    {"a = CInt(3): b = CInt(2)", "a / b + 1", "2.5 Double"},
    {"a = 3: b = 2.5", "-(a * b)", "-7.5 Double"},
    {"a = 1.5: b = 0", "(a + 1) / b", "error 11"},
    {"a = 1E+308: b = 10", "a * b + 1", "error 6"},
    {"a = CLng(2147483647): b = 0.5", "(a + a) * b", "2147483647 Double"},
    {"a = 2.5: b = CInt(2)", "(a * b) Mod 3", "2 Long"},
    {"a = 2.5: b = CInt(2)", "(a + 0.5) \\ b", "1 Long"},
    {"a = 2.5: b = CInt(3)", "a * 2 < b", "False Boolean"},
    {"a = 0.1: b = 0.2", "a + b = 0.3", "False Boolean"},
    {"a = 7.5: b = 2.5", "(a > b) * 1.5", "-1.5 Double"},
    {"a = 2.5: b = True", "a * 2 + b", "4 Double"},
    {"a = 2.5: b = Empty", "a * 2 + b", "5 Double"},
    {"a = CSng(1.5): b = 2.5", "a * b", "3.75 Double"},
    {"a = 0.5: b = \"2\"", "a * 2 + b", "3 Double"},
    {"a = 0.5: b = \"x\"", "a * 2 + b", "error 13"},
};

INSTANTIATE_TEST_SUITE_P(Double, OperatorTrees, ::testing::ValuesIn(kDoubleCases));

// Calls bind arguments straight into the callee's slots: operator expressions by value,
// variables and array elements by reference; recursion keeps its depth limit.
struct CallCase {
  const char* code;
  const char* printed;
};

class ArgumentBinding : public ::testing::TestWithParam<CallCase> {};

TEST_P(ArgumentBinding, FollowsTheLanguage) {
  const CallCase& c = GetParam();
  EXPECT_EQ(testing::run(c.code), c.printed) << c.code;
}

const CallCase kCallCases[] = {
    {"Sub Bump(a, b, c): a = a + b: c = c * 2: End Sub\nx = 1: y = 5: Bump x, y + 1, y\nOut.Print x, y\n", "7 10\n"},
    {"Sub Bump(a, b, c): a = a + b: c = c * 2: End Sub\nDim arr(1): arr(1) = 4: Bump arr(1), 2 * 3, arr(0)\n"
     "Out.Print arr(1), arr(0), TypeName(arr(0))\n",
     "10 0 Integer\n"},
    {"Function Sq(ByVal n): n = n * n: Sq = n: End Function\nk = 3\nOut.Print Sq(k + 0), Sq(k), k\n", "9 9 3\n"},
    {"Function T(n): n = n + 1: T = n: End Function\nk = 3\nOut.Print T(k - 0), k, T(k), k, T((k)), k\n",
     "4 3 4 4 5 4\n"},
    {"Function Fib(n)\nIf n < 2 Then\nFib = n\nElse\nFib = Fib(n - 1) + Fib(n - 2)\nEnd If\nEnd Function\n"
     "Out.Print Fib(15), Fib(2.5), TypeName(Fib(2.5)), TypeName(Fib(CInt(10)))\n",
     "610 2 Double Integer\n"},
    {"Function F(n): F = TypeName(n): End Function\nOut.Print F(32767 + 1), F(1 + 1), F(2147483647 + 1)\n",
     "Long Integer Double\n"},
    {"Dim calls\nFunction F(n): calls = calls + 1: F = n: End Function\nOn Error Resume Next\nz = 0\nr = \"kept\"\n"
     "r = F(1 \\ z)\nOut.Print Err.Number, r, calls\n",
     "11 kept \n"},
    {"Function D(n)\nIf n = 0 Then D = 0 Else D = D(n - 1) + 1\nEnd Function\nOut.Print D(1000)\n"
     "On Error Resume Next\nr = D(100000)\nOut.Print Err.Number\n",
     "1000\n28\n"},
};

INSTANTIATE_TEST_SUITE_P(Calls, ArgumentBinding, ::testing::ValuesIn(kCallCases));

// a(i) = number stores the number straight into the element; the general assignment must
// decide everything else: shared arrays (copied first), other shapes, subscripts out of
// range or not whole, values that are not numbers, errors under On Error Resume Next.
class ElementStore : public ::testing::TestWithParam<CallCase> {};

TEST_P(ElementStore, MatchesTheGeneralAssignment) {
  const CallCase& c = GetParam();
  EXPECT_EQ(testing::run(c.code), c.printed) << c.code;
}

const CallCase kElementStores[] = {
    {"Dim a(3)\na(0) = 1 + 1: a(1) = 32767 + 1: a(2) = 1.5 * 2: a(3) = 2 < 3\n"
     "Out.Print TypeName(a(0)), TypeName(a(1)), TypeName(a(2)), a(3)\n",
     "Integer Long Double True\n"},
    {"Dim a(1)\na(0) = 5: b = a: a(0) = 6 * 1: b(1) = 2 + 2\nOut.Print a(0), b(0), a(1), b(1)\n", "6 5  4\n"},
    {"Dim a(1)\na(0) = \"text\": i = 0: a(i) = 2 * 3\nOut.Print a(0), TypeName(a(0))\n", "6 Integer\n"},
    {"Dim a(2)\ni = 1.5: a(i) = 3 * 3: j = \"1\": a(j) = 4 + 4: k = Empty: a(k) = 1 - 2\nOut.Print a(0), a(1), a(2)\n",
     "-1 8 9\n"},
    {"Dim a(1)\nv = \"5\": a(0) = v + 1: w = Empty: a(1) = w * 2\nOut.Print a(0), TypeName(a(0)), TypeName(a(1))\n",
     "6 Double Integer\n"},
    {"Dim a(1)\na(0) = 7: z = 0\nOn Error Resume Next\na(0) = 1 \\ z: Out.Print Err.Number, a(0): Err.Clear\n"
     "a(2) = 1 + 1: Out.Print Err.Number: Err.Clear\na(-1) = 2 * 2: Out.Print Err.Number: Err.Clear\n"
     "a(Null) = 1 + 1: Out.Print Err.Number: Err.Clear\na(1E+10) = 1 + 1: Out.Print Err.Number: Err.Clear\n"
     "x = 5: x(0) = 1 + 1: Out.Print Err.Number, x\n",
     "11 7\n9\n9\n94\n6\n13 5\n"},
    {"Dim m(1, 1)\nm(1, 0) = 2 * 2\nOn Error Resume Next\nm(1) = 1 + 1: Out.Print m(1, 0), Err.Number\n", "4 9\n"},
    {"Dim a(2)\nFor Each e In a\na(1) = 2 * 2\nNext\nOut.Print a(1)\n", "4\n"},
    {"Dim a(1), n\nFunction F(): n = n + 1: F = 1: End Function\na(F()) = 3 + 4: Out.Print a(1), n\n", "7 1\n"},
    {"Sub S()\nDim a(2), i\nFor i = 0 To 2: a(i) = i * i: Next\nOut.Print a(0) + a(1) + a(2)\nEnd Sub\nS\n", "5\n"},
};

INSTANTIATE_TEST_SUITE_P(Arrays, ElementStore, ::testing::ValuesIn(kElementStores));

// A host object for member calls: Count, and Bump(v), which adds one to its argument (a
// variable passed to it takes the new value back) and counts the calls.
class Host : public Object {
 public:
  const ClassInfo* Class() const override {
    static const ClassInfo info = ClassBuilder<Host>("Host")
                                      .Get("Count", [](Host& h) { return Variant(h.count); })
                                      .Method("Bump",
                                              [](Host& h, Args a) {
                                                ++h.count;
                                                a[0] = OpAdd(a[0], Variant(int16_t(1)));
                                                return a[0];
                                              },
                                              {1, 1})
                                      .Build();
    return &info;
  }
  int32_t count = 0;
};

std::string runWithHost(std::string_view code) {
  Engine engine;
  Ref<testing::Printer> out(new testing::Printer);
  engine.addObject("Out", out);
  engine.addObject("Host", Ref<Object>(new Host));
  engine.addCode(code);
  return out->text;
}

// obj.Member on an object variable reads the object in place and holds a reference for
// the call: a call that releases the variable keeps its object alive until it returns.
// Arguments are copies written back only into variables; errors stay those of the call.
class MemberCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(MemberCall, FollowsTheLanguage) {
  const CallCase& c = GetParam();
  EXPECT_EQ(runWithHost(c.code), c.printed) << c.code;
}

const CallCase kMemberCalls[] = {
    {"Class C\nFunction M(): Set o = Nothing: M = 5: End Function\nSub Class_Terminate(): Out.Print \"gone\": End Sub\n"
     "End Class\nSet o = New C\nx = o.M()\nOut.Print x, TypeName(o)\n",
     "gone\n5 Nothing\n"},
    {"Set h = Host\nx = 1: y = h.Bump(x): z = h.Bump(5): w = h.Bump(x + 0)\nOut.Print x, y, z, w, h.Count, "
     "Host.Count\n",
     "2 2 6 3 3 3\n"},
    {"Sub S()\nDim h, n, i\nSet h = Host\nFor i = 1 To 3\nIf h.Bump(n) > 0 Then n = n + h.Count\nNext\n"
     "Out.Print n, h.Count\nEnd Sub\nS\n",
     "9 3\n"},
    {"On Error Resume Next\nSet d = Nothing\nx = d.Count: Out.Print Err.Number: Err.Clear\n"
     "d = 5\nx = d.Count: Out.Print Err.Number: Err.Clear\nx = e.Count: Out.Print Err.Number\n",
     "424\n424\n424\n"},
    {"Option Explicit\nDim x\nOn Error Resume Next\nx = zz.Count\nOut.Print Err.Number\n", "500\n"},
    {"Set h = Host\nOn Error Resume Next\nx = h.Nope(1)\nOut.Print Err.Number: Err.Clear\n"
     "x = h.Count(0)\nOut.Print Err.Number: Err.Clear\nx = h.Bump()\nOut.Print Err.Number\n",
     "438\n450\n449\n"},
};

INSTANTIATE_TEST_SUITE_P(Objects, MemberCall, ::testing::ValuesIn(kMemberCalls));

// The step limit counts calls: a recursion that stays within the depth limit still
// stops when the host's budget runs out, whatever On Error Resume Next says.
TEST(ArgumentBinding, StepLimitCountsCalls) {
  Engine engine;
  engine.setStepLimit(5000);
  EXPECT_THROW(engine.addCode("On Error Resume Next\nFunction F(n)\nIf n < 1 Then F = 0 Else F = F(n - 1) + F(n - 1)\n"
                              "End Function\nx = F(20)\n"),
               ScriptError);
}

// s = s & ... appends in place when s holds text; every case must read as the
// general operator would.
TEST(AppendInPlace, MatchesTheConcatenationOperator) {
  EXPECT_EQ(testing::run("s = \"\"\nFor i = 1 To 12: s = s & \"x\" & (i Mod 10): Next\nOut.Print s\n"),
            "x1x2x3x4x5x6x7x8x9x0x1x2\n");
  // A copy taken before the append keeps its text.
  EXPECT_EQ(testing::run("s = \"ab\"\nt = s\ns = s & \"c\"\nOut.Print s, t\n"), "abc ab\n");
  // Null adds nothing; numbers, dates and Booleans take their text forms; Empty starts a string.
  EXPECT_EQ(testing::run("s = \"a\"\ns = s & Null & 1.5 & True & #2024-03-07#\nOut.Print s\n"
                         "Dim e\ne = e & \"z\"\nOut.Print e, TypeName(e)\n"),
            "a1.5True3/7/2024\nz String\n");
  // An error in a part leaves the variable unchanged.
  EXPECT_EQ(testing::run("On Error Resume Next\ns = \"keep\"\nz = 0\ns = s & (1 \\ z)\nOut.Print s, Err.Number\n"),
            "keep 11\n");
  // Procedure-local and class-field targets, and a target that is not the first operand.
  EXPECT_EQ(
      testing::run("Function F()\nDim t\nt = \"<\"\nFor i = 1 To 3: t = t & i: Next\nF = t & \">\"\nEnd Function\n"
                   "Class C\nPublic v\nSub Add(x): v = v & x: End Sub\nEnd Class\n"
                   "Set o = New C\no.v = \"-\"\no.Add 1: o.Add \"b\"\ns = \"q\"\ns = \"p\" & s\n"
                   "Out.Print F(), o.v, s\n"),
      "<123> -1b pq\n");
}

// An object operand's default member may assign the variable on the left; the
// operator uses the value read before the call, as the language evaluates left first.
TEST(AppendInPlace, ObjectOperandSeesTheEarlierLeftValue) {
  const char* code =
      "Class Bang\nPublic Default Property Get Text()\ns = \"changed\"\nText = \"!\"\nEnd Property\nEnd Class\n"
      "Dim s, o\nSet o = New Bang\ns = \"abc\"\ns = s & o\nOut.Print s\n"
      "s = \"abc\"\nu = s & o\nOut.Print u, s\n";
  EXPECT_EQ(testing::run(code), "abc!\nabc! changed\n");
}

// For loops with whole-number bounds count in a register; the variable must still show
// every value, take the widened type at the end of its range, and follow the body's
// assignments to it.
struct LoopCase {
  const char* loop;  // prints through s, after which the case prints s, TypeName(i), i
  const char* printed;
};

class WholeNumberFor : public ::testing::TestWithParam<LoopCase> {};

TEST_P(WholeNumberFor, CountsLikeTheGeneralLoop) {
  const LoopCase& c = GetParam();
  std::string code = std::string("s = \"\"\n") + c.loop + "\nOut.Print s, TypeName(i), i\n";
  EXPECT_EQ(testing::run(code), std::string(c.printed) + "\n") << c.loop;
}

const LoopCase kLoops[] = {
    {"For i = 1 To 5: s = s & i: Next", "12345 Integer 6"},
    {"For i = 10 To 1 Step -3: s = s & i: Next", "10741 Integer -2"},
    {"For i = 3 To 1: s = s & i: Next", " Integer 3"},
    {"For i = 32765 To 32767: s = s & i & \",\": Next", "32765,32766,32767, Long 32768"},
    {"For i = 2147483646 To 2147483647: s = s & i & \",\": Next", "2147483646,2147483647, Double 2147483648"},
    {"For i = 1 To 10\ns = s & i\nIf i = 3 Then i = 7\nNext", "1238910 Integer 11"},
    {"For i = 10 To 1 Step -2\ns = s & i\nIf i = 8 Then i = 3\nNext", "1081 Integer -1"},
    {"For i = 1 To 10\ns = s & i\nIf i = 3 Then i = 8.5\nNext", "1239.5 Double 10.5"},
    {"For i = 1 To 10\ns = s & i\nIf i = 3 Then i = \"7\"\nNext", "1238910 Double 11"},
    {"For i = 1 To 100\ns = s & i\nIf i = 4 Then Exit For\nNext", "1234 Integer 4"},
};

INSTANTIATE_TEST_SUITE_P(Loops, WholeNumberFor, ::testing::ValuesIn(kLoops));

// A number computed on the numeric path is stored through the general assignment when
// the target is not a plain variable: a class property, an undeclared name under
// Option Explicit.
TEST(NumericAssignment, OtherTargetsTakeTheGeneralAssignment) {
  EXPECT_EQ(
      testing::run("Class C\nPublic got\nProperty Let P(v): got = \"P=\" & v & \" \" & TypeName(v): End Property\n"
                   "Sub Run(): P = 2 * 3: End Sub\nEnd Class\nSet o = New C\no.Run\nOut.Print o.got\n"),
      "P=6 Integer\n");
  EXPECT_EQ(testing::run("Option Explicit\nOn Error Resume Next\ny = 1 + 2\nOut.Print Err.Number\n"), "500\n");
}

// The general operators of the automation layer, called from a script: the reference the
// interpreter's short paths are checked against.
class GeneralOperators : public Object {
 public:
  const ClassInfo* Class() const override {
    static const ClassInfo info =
        ClassBuilder<GeneralOperators>("GeneralOperators")
            .Method("Apply", [](GeneralOperators&, Args a) { return apply(a[0].ToString(), a[1], a[2]); }, {3, 3})
            .Build();
    return &info;
  }

 private:
  static Variant apply(const std::string& op, const Variant& a, const Variant& b) {
    if (op == "+") return OpAdd(a, b);
    if (op == "-") return OpSub(a, b);
    if (op == "*") return OpMul(a, b);
    if (op == "/") return OpDiv(a, b);
    if (op == "\\") return OpIntDiv(a, b);
    if (op == "Mod") return OpMod(a, b);
    if (op == "=") return OpEq(a, b);
    if (op == "<>") return OpNe(a, b);
    if (op == "<") return OpLt(a, b);
    if (op == ">") return OpGt(a, b);
    if (op == ">=") return OpGe(a, b);
    if (op == "neg") return OpNeg(a);
    RaiseError(5);
  }
};

// Runs code that compares short paths with `General`, the general operators, and prints
// what disagrees; Show(v) gives a result as "subtype value", "Null" or "error N".
std::string runAgainstGeneralOperators(const std::string& code) {
  Engine engine;
  Ref<testing::Printer> out(new testing::Printer);
  engine.addObject("Out", out);
  engine.addObject("General", Ref<Object>(new GeneralOperators));
  engine.addCode(R"vbs(
Function Show(v)
  If Err.Number <> 0 Then
    Show = "error " & Err.Number
  ElseIf IsNull(v) Then
    Show = "Null"
  Else
    Show = TypeName(v) & " " & CStr(v)
  End If
  Err.Clear
End Function
)vbs" + code);
  return out->text;
}

// The interpreter's short paths (the numeric path over variables, literals and array
// elements, and the number cases of operators on other operands, here results of calls)
// against the general operators. Every pair of values of different subtypes goes through
// every operator; a line is printed only when a short path and the general operator
// disagree on the value, the subtype or the error.
TEST(NumericPath, AgreesWithTheGeneralOperators) {
  const char* code = R"vbs(
Function Id(v)
  Id = v
End Function
Sub Check(op, i, j, fast, general)
  If fast <> general Then Out.Print op, i, j, fast, general
End Sub
Sub Compare(op, i, j, a, b)
  On Error Resume Next
  x = Empty: x = General.Apply(op, a, b): g = Show(x)
  Select Case op
    Case "+": x = Empty: x = a + b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) + Id(b): Check op & "()", i, j, Show(x), g
    Case "-": x = Empty: x = a - b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) - Id(b): Check op & "()", i, j, Show(x), g
    Case "*": x = Empty: x = a * b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) * Id(b): Check op & "()", i, j, Show(x), g
    Case "/": x = Empty: x = a / b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) / Id(b): Check op & "()", i, j, Show(x), g
    Case "\": x = Empty: x = a \ b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) \ Id(b): Check op & "()", i, j, Show(x), g
    Case "Mod": x = Empty: x = a Mod b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) Mod Id(b): Check op & "()", i, j, Show(x), g
    Case "=": x = Empty: x = a = b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) = Id(b): Check op & "()", i, j, Show(x), g
    Case "<>": x = Empty: x = a <> b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) <> Id(b): Check op & "()", i, j, Show(x), g
    Case "<": x = Empty: x = a < b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) < Id(b): Check op & "()", i, j, Show(x), g
    Case ">=": x = Empty: x = a >= b: Check op, i, j, Show(x), g: x = Empty: x = Id(a) >= Id(b): Check op & "()", i, j, Show(x), g
    Case ">"
      c = 0: If a > b Then c = 1
      f = Show(c): c = 0: If General.Apply(">", a, b) Then c = 1
      Check "If", i, j, f, Show(c)
    Case "neg": x = Empty: x = -a: Check op, i, j, Show(x), g
  End Select
End Sub
On Error Resume Next
vals = Array(CInt(-32768), CInt(32767), CInt(0), CInt(-1), CInt(3), CLng(-2147483648), _
             CLng(2147483647), CLng(-7), CLng(100000), 2.5, -0.5, 1E+308, 0.0, Empty, "12", _
             True, Null, CSng(1.5), CByte(200))
ops = Array("+", "-", "*", "/", "\", "Mod", "=", "<>", "<", ">=", ">")
Dim arr(0)
For i = 0 To UBound(vals)
  For j = 0 To UBound(vals)
    For k = 0 To UBound(ops)
      Compare ops(k), i, j, vals(i), vals(j)
    Next
    a = vals(i): b = vals(j): arr(0) = a
    x = Empty: x = arr(0) * b - 1: f = Show(x)
    x = Empty: x = General.Apply("-", General.Apply("*", a, b), 1): Check "a()", i, j, f, Show(x)
  Next
  Compare "neg", i, 0, vals(i), Empty
Next
Out.Print "done"
)vbs";
  EXPECT_EQ(runAgainstGeneralOperators(code), "done\n");
}

// Operator nodes of numeric trees run evaluators chosen for the kinds of their operands
// (literal, local, module variable, class field, array element, nested operator). Every
// pair of kinds, under each operator, with values of several subtypes in the variables,
// must give what the general operators give.
TEST(NumericPath, EveryPairOfOperandKindsAgrees) {
  const char* left[] = {"7", "l1", "g1", "f1", "a1(0)", "(l1 - 0)"};
  const char* right[] = {"3", "l2", "g2", "f2", "a2(0)", "(0 + g2)", "(g2 * 1.5)"};
  const char* ops[] = {"+", "-", "*", "/", "\\", "Mod", "=", "<"};
  std::string body;
  for (const char* op : ops) {
    for (const char* a : left) {
      for (const char* b : right) {
        std::string apply = std::string("General.Apply(\"") + op + "\", " + a + ", " + b + ")";
        body += std::string("    x = Empty: x = ") + a + " " + op + " " + b + ": f = Show(x): x = Empty: x = " + apply +
                ": Check \"" + a + " " + op + " " + b + "\", f, Show(x)\n";
      }
    }
  }
  std::string code = R"vbs(
Dim g1, g2, a1(0), a2(0)
Sub Check(what, fast, general)
  If fast <> general Then Out.Print what, fast, general
End Sub
Class Kinds
  Dim f1, f2
  Sub Run(v1, v2)
    Dim l1, l2
    l1 = v1: g1 = v1: f1 = v1: a1(0) = v1
    l2 = v2: g2 = v2: f2 = v2: a2(0) = v2
    On Error Resume Next
)vbs" + body + R"vbs(  End Sub
End Class
Set k = New Kinds
k.Run CInt(7), CInt(3)
k.Run CLng(100000), CInt(-2)
k.Run CInt(-32768), CInt(-1)
k.Run CLng(2147483647), CInt(1)
k.Run CInt(5), CInt(0)
k.Run 2.5, CInt(3)
k.Run CInt(9), 0.25
k.Run 1E+308, 1E+308
k.Run "4", Empty
k.Run Null, True
Out.Print "done"
)vbs";
  EXPECT_EQ(runAgainstGeneralOperators(code), "done\n");
}

// Array elements read on the numeric path keep the general rules at the edges: a
// subscript out of range raises 9, a fractional subscript rounds, and an element that
// is not a number falls back to the general operators.
TEST(NumericPath, ArrayElementEdges) {
  const char* code =
      "Dim a(2)\na(0) = 1: a(1) = \"2\": a(2) = 3\ni = 1.5\n"
      "Out.Print a(0) + a(2), a(1) + a(2), a(i) + 1, TypeName(a(1) * 1)\n"
      "On Error Resume Next\nx = a(3) + 1\nOut.Print Err.Number\n";
  EXPECT_EQ(testing::run(code), "4 5 4 Double\n9\n");
}

}  // namespace
}  // namespace qd::vbs

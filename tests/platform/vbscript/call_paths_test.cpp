// The short paths of calls must give what the general call gives, whatever one call
// site meets in turn; each script runs its sites twice, so that the second round takes
// what the first one cached.
//  - Member call sites remember the member they found for the last kind of object: a
//    C++ object's member is then called straight through its class's table, a field of
//    a script object is read or assigned in place, and another member of a script object
//    is called without Object::Invoke.
//  - A variable passed to a procedure or a method is copied (by value) or bound (by
//    reference) in place instead of through the general evaluator.
#include <gtest/gtest.h>

#include "tests/platform/vbscript/script_runners.h"

namespace qd::vbs {
namespace {

struct Case {
  const char* name;
  const char* code;
  const char* output;
};

class CallPaths : public ::testing::TestWithParam<Case> {};

TEST_P(CallPaths, MatchTheGeneralCall) {
  const Case& c = GetParam();
  testing::ChildRun run = testing::RunQdvbs(c.code);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, c.output) << c.code;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

const Case kMemberSites[] = {
    // One read site meets a C++ object, a field, a Property Get, an object that resolves names itself and a missing
    // member.
    {"read_kinds",
     "Class A : Public Count : End Class\n"
     "Class B : Public Property Get Count : Count = \"b\" : End Property : End Class\n"
     "Function Probe(o)\n"
     "  On Error Resume Next\n"
     "  Probe = o.Count\n"
     "  If Err.Number Then Probe = \"error \" & Err.Number\n"
     "End Function\n"
     "Set d = CreateObject(\"Scripting.Dictionary\") : d.Add \"k\", 1\n"
     "Set oa = New A : oa.Count = \"a\"\n"
     "Set ob = New B\n"
     "Set r = GetRef(\"Probe\")\n"
     "Set e = New RegExp\n"
     "For i = 1 To 2 : WScript.Echo Probe(d), Probe(oa), Probe(ob), Probe(r), Probe(e), Probe(d) : Next\n",
     "1 a b error 438 error 438 1\n"
     "1 a b error 438 error 438 1\n"},
    // One assignment site meets a field, a Property Let and objects without the member.
    {"write_kinds",
     "Class A : Public Item : End Class\n"
     "Class B\n"
     "  Private m\n"
     "  Public Property Let Item(v) : m = v * 2 : End Property\n"
     "  Public Property Get Item : Item = m : End Property\n"
     "End Class\n"
     "Class C : Public Other : End Class\n"
     "Sub Store(o, v)\n"
     "  On Error Resume Next\n"
     "  o.Item = v\n"
     "  If Err.Number Then WScript.Echo \"error \" & Err.Number Else WScript.Echo TypeName(o.Item), o.Item\n"
     "End Sub\n"
     "Set oa = New A : Set ob = New B : Set oc = New C\n"
     "Set e = New RegExp\n"
     "For i = 1 To 2 : Store oa, i : Store ob, i : Store oc, i : Store e, i : Store oa, \"x\" & i : Next\n",
     "Integer 1\n"
     "Integer 2\n"
     "error 438\n"
     "error 438\n"
     "String x1\n"
     "Integer 2\n"
     "Integer 4\n"
     "error 438\n"
     "error 438\n"
     "String x2\n"},
    // Errors of members called straight through their class table, under On Error Resume Next.
    {"host_errors",
     "On Error Resume Next\n"
     "Set d = CreateObject(\"Scripting.Dictionary\")\n"
     "d.Add \"a\", 1\n"
     "For i = 1 To 2\n"
     "  Err.Clear : n = d.Count(1) : WScript.Echo \"count(1)\", Err.Number\n"
     "  Err.Clear : d.Count = 5 : WScript.Echo \"count =\", Err.Number, d.Count\n"
     "  Err.Clear : d.Key(\"zz\") = \"b\" : WScript.Echo \"key\", Err.Number\n"
     "  Err.Clear : d.Key(\"a\") = \"b\" : WScript.Echo \"key\", Err.Number, d.Exists(\"b\")\n"
     "  Err.Clear : d.Add \"b\" : WScript.Echo \"add\", Err.Number\n"
     "  Err.Clear : d.Item(\"b\") = i * 10 : WScript.Echo \"item\", Err.Number, d.Item(\"b\"), "
     "TypeName(d.Item(\"b\"))\n"
     "  Err.Clear : d.Remove \"b\" : d.Add \"a\", 1\n"
     "  Err.Clear : x = d.Nope : WScript.Echo \"nope\", Err.Number\n"
     "Next\n",
     "count(1) 450\n"
     "count = 438 1\n"
     "key 32811\n"
     "key 0 True\n"
     "add 449\n"
     "item 0 10 Integer\n"
     "nope 438\n"
     "count(1) 450\n"
     "count = 438 1\n"
     "key 32811\n"
     "key 0 True\n"
     "add 449\n"
     "item 0 20 Integer\n"
     "nope 438\n"},
    // A field assigned in place: the old value is released after the new one is stored, Integer overflows to Long and
    // Long to Double, indexes on a field that is no array.
    {"field_edges",
     "Class Holder : Public Item : End Class\n"
     "Class Noisy\n"
     "  Private Sub Class_Terminate : WScript.Echo \"terminate sees\", TypeName(h.Item) : End Sub\n"
     "End Class\n"
     "Set h = New Holder\n"
     "For i = 1 To 2\n"
     "  Set h.Item = New Noisy\n"
     "  h.Item = 32767\n"
     "  WScript.Echo TypeName(h.Item), h.Item\n"
     "  h.Item = h.Item + 1\n"
     "  WScript.Echo TypeName(h.Item), h.Item\n"
     "  h.Item = 2147483647\n"
     "  h.Item = h.Item + 1\n"
     "  WScript.Echo TypeName(h.Item), h.Item\n"
     "  On Error Resume Next\n"
     "  x = h.Item(1)\n"
     "  WScript.Echo \"index\", Err.Number\n"
     "  Err.Clear\n"
     "  h.Item(1) = 3\n"
     "  WScript.Echo \"index =\", Err.Number\n"
     "  On Error GoTo 0\n"
     "Next\n",
     "terminate sees Integer\n"
     "Integer 32767\n"
     "Long 32768\n"
     "Double 2147483648\n"
     "index 13\n"
     "index = 450\n"
     "terminate sees Integer\n"
     "Integer 32767\n"
     "Long 32768\n"
     "Double 2147483648\n"
     "index 13\n"
     "index = 450\n"},
};
INSTANTIATE_TEST_SUITE_P(MemberSites, CallPaths, ::testing::ValuesIn(kMemberSites), CaseName);

const Case kArguments[] = {
    // Variables passed by value are copied in place: whole numbers at the ends of their ranges (overflowing to Long and
    // Double in the callee), Double, String, Empty, Null, an object, an array the callee changes, a procedure name that
    // is called.
    {"byval_args",
     "Function Show(ByVal x)\n"
     "  Show = TypeName(x) & \" \" & x\n"
     "End Function\n"
     "Function Bump(ByVal x)\n"
     "  x = x + 1\n"
     "  Bump = TypeName(x) & \" \" & x\n"
     "End Function\n"
     "Sub Touch(ByVal a)\n"
     "  a(0) = \"changed\"\n"
     "End Sub\n"
     "Function Probe(ByVal x) : Probe = TypeName(x) : End Function\n"
     "Function Seven : Seven = 7 : End Function\n"
     "Dim gi, gl, gd, gs, ge, gn, ga(1), go\n"
     "gi = CInt(32767) : gl = 2147483647 : gd = 1.5 : gs = \"text\" : gn = Null\n"
     "Set go = CreateObject(\"Scripting.Dictionary\")\n"
     "ga(0) = \"kept\"\n"
     "Sub Locals\n"
     "  Dim li, ll, lmin, lmax\n"
     "  li = CInt(-32768) : ll = -2147483647 - 1 : lmin = CInt(32767) : lmax = 2147483647\n"
     "  WScript.Echo Show(li), Bump(li), Show(ll), Bump(ll)\n"
     "  WScript.Echo Bump(lmin), Bump(lmax), li, lmax\n"
     "End Sub\n"
     "For i = 1 To 2\n"
     "  WScript.Echo Show(gi), Bump(gi), Show(gl), Bump(gl), gi, gl\n"
     "  WScript.Echo Show(gd), Bump(gd), Show(gs), Show(ge), Probe(gn), Probe(go), Probe(Seven)\n"
     "  Touch ga : WScript.Echo ga(0)\n"
     "  Locals\n"
     "Next\n",
     "Integer 32767 Long 32768 Long 2147483647 Double 2147483648 32767 2147483647\n"
     "Double 1.5 Double 2.5 String text Empty  Null Dictionary Integer\n"
     "kept\n"
     "Integer -32768 Integer -32767 Long -2147483648 Long -2147483647\n"
     "Long 32768 Double 2147483648 -32768 2147483647\n"
     "Integer 32767 Long 32768 Long 2147483647 Double 2147483648 32767 2147483647\n"
     "Double 1.5 Double 2.5 String text Empty  Null Dictionary Integer\n"
     "kept\n"
     "Integer -32768 Integer -32767 Long -2147483648 Long -2147483647\n"
     "Long 32768 Double 2147483648 -32768 2147483647\n"},
    // Module variables passed by reference, declared or not, with errors under On Error Resume Next (a callee that
    // fails after assigning keeps the assignment).
    {"byref_args",
     "Sub Twice(ByRef x) : x = x * 2 : End Sub\n"
     "Sub Fail(ByRef x) : x = \"partly\" : Err.Raise 5 : End Sub\n"
     "Dim g\n"
     "g = CInt(20000)\n"
     "For i = 1 To 2\n"
     "  Twice g : WScript.Echo TypeName(g), g\n"
     "  Twice fresh : WScript.Echo TypeName(fresh), \"[\" & fresh & \"]\"\n"
     "  On Error Resume Next\n"
     "  Twice g : WScript.Echo TypeName(g), g\n"
     "  h = \"x\" : Twice h : WScript.Echo \"error\", Err.Number, h\n"
     "  Err.Clear\n"
     "  Fail g : WScript.Echo \"error\", Err.Number, g\n"
     "  On Error GoTo 0\n"
     "  g = CInt(20000)\n"
     "Next\n",
     "Long 40000\n"
     "Integer [0]\n"
     "Long 80000\n"
     "error 13 x\n"
     "error 5 partly\n"
     "Long 40000\n"
     "Integer [0]\n"
     "Long 80000\n"
     "error 13 x\n"
     "error 5 partly\n"},
    // Under Option Explicit: variables passed to a C++ method and to a function, and an undeclared name as an argument.
    {"explicit_args",
     "Option Explicit\n"
     "Dim d, k, v, n\n"
     "Function Show(ByVal x) : Show = TypeName(x) : End Function\n"
     "Set d = CreateObject(\"Scripting.Dictionary\")\n"
     "For n = 1 To 2\n"
     "  k = \"k\" & n : v = n * 1.5\n"
     "  d.Add k, v\n"
     "  WScript.Echo d.Count, d.Item(k), Show(k), Show(v)\n"
     "  On Error Resume Next\n"
     "  WScript.Echo Show(undeclared)\n"
     "  WScript.Echo \"error\", Err.Number\n"
     "  Err.Clear\n"
     "  d.Add k, v\n"
     "  WScript.Echo \"add again\", Err.Number\n"
     "  On Error GoTo 0\n"
     "Next\n",
     "1 1.5 String Double\n"
     "error 500\n"
     "add again 457\n"
     "2 3 String Double\n"
     "error 500\n"
     "add again 457\n"},
};
INSTANTIATE_TEST_SUITE_P(Arguments, CallPaths, ::testing::ValuesIn(kArguments), CaseName);

}  // namespace
}  // namespace qd::vbs

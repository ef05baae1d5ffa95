// Member call sites remember the member they found for the last kind of object they met:
// a C++ object's member is then called straight through its class's table, and a field
// of a script object is read or assigned in place. The results, the types and the errors
// must be those of the general call (Object::Invoke), whatever kinds of objects one site
// meets in turn. Each script runs its sites twice, so that the second round takes the
// remembered member.
#include <gtest/gtest.h>

#include "tests/platform/vbscript/script_runners.h"

namespace qd::vbs {
namespace {

struct Case {
  const char* name;
  const char* code;
  const char* output;
};

class MemberCallSites : public ::testing::TestWithParam<Case> {};

TEST_P(MemberCallSites, MatchTheGeneralCall) {
  const Case& c = GetParam();
  testing::ChildRun run = testing::RunQdvbs(c.code);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, c.output) << c.code;
}

const Case kCases[] = {
    // one read site meets a C++ object, a field, a Property Get, an object that resolves names itself and a missing member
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
    // one assignment site meets a field, a Property Let and objects without the member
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
    // errors of members called straight through their class table, under On Error Resume Next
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
     "  Err.Clear : d.Item(\"b\") = i * 10 : WScript.Echo \"item\", Err.Number, d.Item(\"b\"), TypeName(d.Item(\"b\"))\n"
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
    // a field assigned in place: the old value is released after the new one is stored, Integer overflows to Long and Long to Double, indexes on a field that is no array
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
INSTANTIATE_TEST_SUITE_P(Sites, MemberCallSites, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qd::vbs

// Language rules customers' macros rely on, each a table of scripts with the output
// the language gives them, run through the Script Control and through qdvbs.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/vbscript/script_runners.h"

namespace qd::vbs {
namespace {

using testing::RunInScriptControl;
using testing::RunQdvbs;

// One script and the exact text both runners must print; name becomes the suffix of both the
// ScriptControl and the Qdvbs test.
struct Case {
  const char* name;
  const char* code;
  const char* output;
};

// Every table instantiated with this fixture runs through both TEST_Ps below, so each case becomes
// two tests that must agree on the output.
class Conformance : public ::testing::TestWithParam<Case> {};

// Only the printed text is compared here; RunInScriptControl's result is matched as a whole
// against the expected output.
TEST_P(Conformance, ScriptControl) {
  const Case& c = GetParam();
  EXPECT_EQ(RunInScriptControl(c.code), c.output) << c.code;
}

TEST_P(Conformance, Qdvbs) {
  const Case& c = GetParam();
  // RunQdvbs returns exit code, standard output and standard error separately; each WScript.Echo
  // call prints one line, its arguments joined by spaces.
  testing::ChildRun run = RunQdvbs(c.code);
  // A nonzero exit fails with the runner's error text attached, and the output is still compared,
  // so both failures show at once.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, c.output) << c.code;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Undeclared names inside a procedure are locals of the call; a module variable that
// exists when the call starts is used instead.
const Case kImplicitLocals[] = {
    {"recursion_keeps_its_own_counter",
     "Function Depth(n)\n c = n\n If n > 0 Then Depth n - 1\n Depth = c\nEnd Function\n"
     "WScript.Echo Depth(3), \"[\" & c & \"]\"\n",
     "3 []\n"},
    {"not_shared_between_procedures",
     "Sub A : k = 5 : End Sub\nSub B : WScript.Echo \"[\" & k & \"]\" : End Sub\nA : B\nWScript.Echo \"[\" & k & "
     "\"]\"\n",
     "[]\n[]\n"},
    {"module_variable_assigned_before_the_call",
     "total = 1\nSub Add : total = total + 10 : End Sub\nAdd : Add\nWScript.Echo total\n", "21\n"},
    {"dim_at_module_level_later_in_the_script",
     "Sub Add : total = total + 10 : End Sub\nAdd\nWScript.Echo total\nDim total\n", "10\n"},
    {"loop_variable_of_module_code", "For i = 1 To 5 : Inner : Next\nSub Inner : i = i + 1 : End Sub\nWScript.Echo i\n",
     "7\n"},
    {"method_of_a_class",
     "Class C\n Function F(n) : t = t + n : F = t : End Function\nEnd Class\nSet o = New C\n"
     "WScript.Echo o.F(2), o.F(3), \"[\" & t & \"]\"\n",
     "2 3 []\n"},
};
// Traces: Depth(3) gives each call its own c, so the outermost call still returns 3 and the module
// c stays Empty, printing "[]". In loop_variable_of_module_code Inner increments the module i: 1,
// Inner 2, Next 3, Inner 4, Next 5, Inner 6, Next 7, which passes 5 and ends the loop, so 7 is
// printed. A Dim placed after the call still makes total a module variable, giving 10.
INSTANTIATE_TEST_SUITE_P(ImplicitLocals, Conformance, ::testing::ValuesIn(kImplicitLocals), CaseName);

// Execute inside a procedure works on the procedure's variables; ExecuteGlobal and
// procedures that Execute defines work at module level.
const Case kExecuteScope[] = {
    {"reads_and_assigns_locals", "Sub S\n Dim a : a = 1\n Execute \"a = a + 1\"\n WScript.Echo a\nEnd Sub\nS\n", "2\n"},
    {"new_name_is_a_local_of_the_call",
     "Sub S\n Execute \"b = 7 : Dim z : z = 3\"\n Execute \"WScript.Echo b, z\"\n WScript.Echo Eval(\"b + z\")\nEnd "
     "Sub\n"
     "S\nWScript.Echo \"[\" & b & z & \"]\"\nS\n",
     "7 3\n10\n[]\n7 3\n10\n"},
    {"locals_of_one_call_only",
     "Sub S(n)\n If n = 1 Then Execute \"v = 5\"\n WScript.Echo \"[\" & Eval(\"v\") & \"]\"\nEnd Sub\nS 1 : S 2\n",
     "[5]\n[]\n"},
    {"existing_module_variable", "g = 1\nSub S : Execute \"g = g + 1\" : End Sub\nS\nWScript.Echo g\n", "2\n"},
    {"defined_procedure_is_global",
     "x = \"module\"\nSub S\n Dim x : x = \"local\"\n Execute \"Sub T : WScript.Echo x : End Sub\"\n T\nEnd "
     "Sub\nS\nT\n",
     "module\nmodule\n"},
    {"execute_global_in_a_procedure",
     "Sub S\n Dim y : y = 1\n ExecuteGlobal \"y = 2\"\n WScript.Echo y\nEnd Sub\nS\nWScript.Echo y\n", "1\n2\n"},
    {"eval_sees_locals", "Function F(p)\n Dim q : q = 10\n F = Eval(\"p * q\")\nEnd Function\nWScript.Echo F(4)\n",
     "40\n"},
};
// In new_name_is_a_local_of_the_call, b and z live only for one call of S: the module sees "[]"
// between the calls, and the second call starts fresh and prints the same lines again. In
// execute_global_in_a_procedure, ExecuteGlobal sets a module y, so S prints its local 1 and the
// module code prints 2.
INSTANTIATE_TEST_SUITE_P(ExecuteScope, Conformance, ::testing::ValuesIn(kExecuteScope), CaseName);

// Err.Raise: arguments left out take what Err holds, then the defaults for the number.
const Case kErrRaise[] = {
    {"description_set_before",
     "On Error Resume Next\nErr.Description = \"custom text\"\nErr.Raise 1000\n"
     "WScript.Echo Err.Number, Err.Description\n",
     "1000 custom text\n"},
    {"source_set_before",
     "On Error Resume Next\nErr.Source = \"Macros\"\nErr.Raise 5\nWScript.Echo Err.Source, \"|\", Err.Description\n",
     "Macros | Invalid procedure call or argument\n"},
    {"arguments_win",
     "On Error Resume Next\nErr.Description = \"old\"\nErr.Raise 5, \"Src\", \"new\"\n"
     "WScript.Echo Err.Source, Err.Description\n",
     "Src new\n"},
    {"cleared_err_gives_standard_text",
     "On Error Resume Next\nErr.Description = \"old\"\nErr.Clear\nErr.Raise 11\nWScript.Echo Err.Description\n",
     "Division by zero\n"},
    {"uncleared_error_keeps_its_text",
     "On Error Resume Next\nx = 1 / 0\nErr.Raise 1001\nWScript.Echo Err.Number, Err.Description\n",
     "1001 Division by zero\n"},
};
// In uncleared_error_keeps_its_text, 1 / 0 leaves Err at 11 with its description; Err.Raise 1001
// gives no description, so the old "Division by zero" stays.
INSTANTIATE_TEST_SUITE_P(ErrRaise, Conformance, ::testing::ValuesIn(kErrRaise), CaseName);

// Under On Error Resume Next an error in a test resumes with the statement that
// follows the test in the source: into the block for If, ElseIf, Do While/Until and
// While, past the loop for Loop While/Until, into the Case whose value failed. A failed
// Select Case expression runs no Case; a failed For, For Each or With header runs the
// body once.
const Case kResumeInTests[] = {
    {"if_runs_then_block",
     "On Error Resume Next\nIf 1 / 0 > 0 Then\n WScript.Echo \"then\", Err.Number\nElse\n WScript.Echo \"else\"\nEnd "
     "If\n"
     "WScript.Echo \"after\"\n",
     "then 11\nafter\n"},
    {"single_line_if", "On Error Resume Next\nIf CLng(\"x\") Then WScript.Echo \"then\" Else WScript.Echo \"else\"\n",
     "then\n"},
    {"elseif_runs_its_block",
     "On Error Resume Next\nIf False Then\n WScript.Echo 1\nElseIf 1 / 0 Then\n WScript.Echo \"elseif\"\nElse\n"
     " WScript.Echo \"else\"\nEnd If\n",
     "elseif\n"},
    {"do_while_enters_body",
     "On Error Resume Next\nn = 0\nDo While 1 / n > 5\n n = n + 1 : WScript.Echo \"body\", n\nLoop\n", "body 1\n"},
    {"do_until_enters_body",
     "On Error Resume Next\nn = 0\nDo Until 1 / n < 5\n n = n + 1 : WScript.Echo \"body\", n\nLoop\n", "body 1\n"},
    {"while_wend_enters_body", "On Error Resume Next\nn = 0\nWhile 1 / n > 5\n n = n + 1\nWend\nWScript.Echo n\n",
     "1\n"},
    {"loop_while_leaves_loop",
     "On Error Resume Next\nn = 0\nDo\n n = n + 1\nLoop While 1 / 0\nWScript.Echo n, Err.Number\n", "1 11\n"},
    {"loop_until_leaves_loop", "On Error Resume Next\nn = 0\nDo\n n = n + 1\nLoop Until 1 / 0\nWScript.Echo n\n",
     "1\n"},
    {"select_expression_runs_no_case",
     "On Error Resume Next\nSelect Case 1 / 0\n Case True : WScript.Echo \"true\"\n Case Else : WScript.Echo \"else\"\n"
     "End Select\nWScript.Echo \"after\", Err.Number\n",
     "after 11\n"},
    {"for_header_runs_body_once",
     "On Error Resume Next\nn = 0\nFor i = 1 To 1 / 0\n n = n + 1\nNext\nWScript.Echo n, Err.Number\n", "1 11\n"},
    {"for_each_header_runs_body_once",
     "On Error Resume Next\nn = 0\nFor Each x In 1 / 0\n n = n + 1\nNext\nFor Each x In 5\n n = n + 1\nNext\n"
     "WScript.Echo n, Err.Number\n",
     "2 451\n"},
    {"with_header_runs_body_once",
     "On Error Resume Next\nn = 0\nWith 1 / 0\n n = n + 1\nEnd With\nWScript.Echo n, Err.Number\n", "1 11\n"},
    {"case_value_runs_its_case",
     "On Error Resume Next\nx = 3\nSelect Case x\n Case 1 : WScript.Echo \"one\"\n Case 1 / 0 : WScript.Echo "
     "\"failed case\"\n Case 3 : WScript.Echo \"three\"\nEnd Select\n",
     "failed case\n"},
    {"without_resume_next_the_error_stops",
     "Sub S\n If 1 / 0 Then WScript.Echo \"then\"\nEnd Sub\nOn Error Resume Next\nS\nWScript.Echo Err.Number\n",
     "11\n"},
};
// For each x In 1 / 0 runs the body once, and For Each x In 5 also runs it once while setting Err
// to 451, so n ends at 2 and Err holds 451. In without_resume_next_the_error_stops, S has no
// handler, so the error leaves S at its If without printing "then", and the module's On Error
// Resume Next goes on to the Echo.
INSTANTIATE_TEST_SUITE_P(ResumeInTests, Conformance, ::testing::ValuesIn(kResumeInTests), CaseName);

// Built-ins that take a value read an object's default property; IsObject, TypeName
// and Set see the object.
constexpr char kField[] =
    "Class Field\n Public v\n Public Default Property Get Value : Value = v : End Property\nEnd Class\n"
    "Function Make(x) : Set Make = New Field : Make.v = x : End Function\n";
// Built as std::string because kField is joined to each script. kDefaultValues below holds c_str()
// pointers into these strings; this array is defined first in the same translation unit, so it is
// constructed before those pointers are taken and lives as long as they do.
const std::string kDefaultValueCode[] = {
    std::string(kField) +
        "Set n = Make(Null) : Set k = Make(42) : Set s = Make(\"  ab \")\n"
        "WScript.Echo IsNull(n), IsNull(k), IsEmpty(Make(Empty)), IsNumeric(k), IsDate(Make(\"1/2/2024\"))\n",
    std::string(kField) +
        "Set n = Make(Null) : Set k = Make(42) : Set s = Make(\"ab\")\n"
        "WScript.Echo VarType(n), VarType(k), VarType(s), VarType(Make(1.5)), VarType(Nothing)\n",
    std::string(kField) +
        "Set s = Make(\"  ab \") : Set k = Make(42)\n"
        "WScript.Echo Len(s), \"[\" & Trim(s) & \"]\", CStr(k) & \"!\", UCase(s), Left(s, 3) & \"|\", Abs(k)\n",
    std::string(kField) +
        "Set k = Make(42)\nWScript.Echo IsObject(k), TypeName(k), IsObject(Make(1))\n"
        "Set o = k : o.v = 7 : WScript.Echo k.v, IsArray(Make(Array(1)))\n",
    std::string(kField) + "Set n = Make(Null)\nWScript.Echo IsNull(Left(n, 1)), IsNull(Mid(n, 2))\n",
};
// VarType gives the type of the default property's value, not of the object: Null 1, Integer 2,
// String 8, Double 5, while Nothing gives 9. In string_functions, "  ab " keeps its spaces through
// Len (5) and UCase.
const Case kDefaultValues[] = {
    {"type_tests", kDefaultValueCode[0].c_str(), "True False True True True\n"},
    {"vartype_is_the_property_type", kDefaultValueCode[1].c_str(), "1 2 8 5 9\n"},
    {"string_functions", kDefaultValueCode[2].c_str(), "5 [ab] 42!   AB    a| 42\n"},
    {"object_tests_see_the_object", kDefaultValueCode[3].c_str(), "True Field True\n7 True\n"},
    {"null_field_through_string_functions", kDefaultValueCode[4].c_str(), "True True\n"},
};
INSTANTIATE_TEST_SUITE_P(DefaultValues, Conformance, ::testing::ValuesIn(kDefaultValues), CaseName);

// FormatDateTime's named formats in en-US.
const Case kFormatDateTime[] = {
    {"named_formats",
     "d = DateSerial(2024, 1, 2) + TimeSerial(15, 4, 5)\n"
     "WScript.Echo FormatDateTime(d, vbGeneralDate) & \"|\" & FormatDateTime(d, vbLongDate) & \"|\" & "
     "FormatDateTime(d, vbShortDate) & \"|\" & FormatDateTime(d, vbLongTime) & \"|\" & FormatDateTime(d, "
     "vbShortTime)\n",
     "1/2/2024 3:04:05 PM|Tuesday, January 2, 2024|1/2/2024|3:04:05 PM|15:04\n"},
    {"two_digit_day", "WScript.Echo FormatDateTime(#11/22/2024#, vbLongDate)\n", "Friday, November 22, 2024\n"},
    {"date_only_and_time_only",
     "WScript.Echo FormatDateTime(#11/22/2024#) & \"|\" & FormatDateTime(TimeSerial(9, 5, 0)) & \"|\" & "
     "FormatDateTime(TimeSerial(0, 7, 0), vbShortTime)\n",
     "11/22/2024|9:05:00 AM|00:07\n"},
};
// vbShortTime prints 24-hour "15:04" and "00:07", while vbGeneralDate and vbLongTime print 12-hour
// times with AM or PM and seconds.
INSTANTIATE_TEST_SUITE_P(FormatDateTime, Conformance, ::testing::ValuesIn(kFormatDateTime), CaseName);

// For converts its start, end and step once, before the loop; a string becomes a number.
const Case kForBounds[] = {
    {"string_limit",
     "Dim calls\nFunction L() : calls = calls + 1 : L = \"3\" : End Function\n"
     "n = 0\nFor i = 1 To L() : n = n + 1 : Next\nWScript.Echo n, calls, i\n",
     "3 1 4\n"},
    {"string_start_counting_down", "n = 0\nFor i = 3 To \"1\" Step -1 : n = n + 1 : Next\nWScript.Echo n, i\n",
     "3 0\n"},
    {"string_step", "For i = 1 To \"5\" Step \"2\" : s = s & i : Next\nWScript.Echo s\n", "135\n"},
    {"text_that_is_no_number",
     "On Error Resume Next\nn = 0\nFor i = 1 To \"x\" : n = n + 1 : Next\nWScript.Echo n, Err.Number\n", "1 13\n"},
};
// In string_limit, L() runs once (calls is 1), "3" becomes 3, the body runs 3 times and i ends at
// 4. Counting down from 3 to "1" runs for 3, 2 and 1 and leaves i at 0. In text_that_is_no_number,
// the failed header gives error 13 and the body runs once.
INSTANTIATE_TEST_SUITE_P(ForBounds, Conformance, ::testing::ValuesIn(kForBounds), CaseName);

// Err keeps an error that a procedure took with On Error Resume Next after it returns;
// On Error Resume Next clears Err.
const Case kErrAcrossCalls[] = {
    {"raised_in_procedure",
     "Sub Inner() : On Error Resume Next : Err.Raise 5 : End Sub\nInner\nWScript.Echo Err.Number\n", "5\n"},
    {"kept_until_on_error_resume_next",
     "Function Quiet() : On Error Resume Next : Quiet = 1 / 0 : End Function\nQuiet\n"
     "WScript.Echo Err.Number, Err.Description\nOn Error Resume Next\nWScript.Echo Err.Number\n",
     "11 Division by zero\n0\n"},
};
// Err is shared across calls: an error handled inside Inner or Quiet is still in Err after the
// call returns, until On Error Resume Next resets it to 0.
INSTANTIATE_TEST_SUITE_P(ErrAcrossCalls, Conformance, ::testing::ValuesIn(kErrAcrossCalls), CaseName);

// Named constants: values and subtypes (small ones are Integers), and &H..& literals,
// whose subtype follows the value.
const Case kConstants[] = {
    {"msgbox_flags",
     "WScript.Echo vbDefaultButton4, vbApplicationModal, vbSystemModal, vbMsgBoxHelpButton, vbMsgBoxSetForeground, "
     "vbMsgBoxRight, vbMsgBoxRtlReading\n",
     "768 0 4096 16384 65536 524288 1048576\n"},
    {"colours", "WScript.Echo vbBlack, vbRed, vbGreen, vbYellow, vbBlue, vbMagenta, vbCyan, vbWhite\n",
     "0 255 65280 65535 16711680 16711935 16776960 16777215\n"},
    {"small_constants_are_integers",
     "WScript.Echo VarType(vbSunday), VarType(vbOKCancel), VarType(vbTextCompare), VarType(vbString), "
     "VarType(vbYes), VarType(vbTrue), VarType(vbObjectError)\n",
     "2 2 2 2 2 2 3\n"},
    {"long_suffix_literals",
     "WScript.Echo VarType(&h10&), VarType(&hFFFFFFFF&), VarType(&h8000&), VarType(&h10000&), &hFFFFFFFF&, &h8000&\n",
     "2 2 3 3 -1 32768\n"},
};
// In long_suffix_literals, &h8000& is Long 32768 (VarType 3) while &hFFFFFFFF& is Integer -1
// (VarType 2): the subtype comes from the resulting value, not from the & suffix.
INSTANTIATE_TEST_SUITE_P(Constants, Conformance, ::testing::ValuesIn(kConstants), CaseName);

// A parenthesised expression can be followed by a member, an index or a call.
constexpr char kClassC[] =
    "Class C\n Public p\n Sub Class_Initialize : p = 7 : End Sub\n Sub M() : WScript.Echo \"M\" : End Sub\n"
    "End Class\n";
// Same pattern as kDefaultValueCode: kParenthesised stores c_str() pointers into these strings, so
// they are defined first.
const std::string kParenthesisedCode[] = {
    std::string(kClassC) + "x = (New C).p\nWScript.Echo x, (New C).p + 1\n",
    std::string(kClassC) + "Call (New C).M()\n",
};
const Case kParenthesised[] = {
    {"member_of_new_object", kParenthesisedCode[0].c_str(), "7 8\n"},
    {"call_statement_on_new_object", kParenthesisedCode[1].c_str(), "M\n"},
    {"index_of_parenthesised_array", "a = Array(4, 5)\nWScript.Echo ((a))(0), (a)(1)\n", "4 5\n"},
    {"index_of_function_result", "Function F() : F = Array(10, 20) : End Function\nx = 1\nWScript.Echo (F)(x)\n",
     "20\n"},
};
INSTANTIATE_TEST_SUITE_P(Parenthesised, Conformance, ::testing::ValuesIn(kParenthesised), CaseName);

// Statement forms the language accepts.
const Case kStatementForms[] = {
    {"single_line_if_with_end_if",
     "If 1 = 1 Then WScript.Echo \"a\" Else WScript.Echo \"b\" End If\n"
     "If 1 = 2 Then WScript.Echo \"a\" Else WScript.Echo \"b\" End If\n",
     "a\nb\n"},
    {"then_colon_is_a_block_if",
     "If True Then :\n WScript.Echo \"block\"\nEnd If\nIf False Then : WScript.Echo \"no\" : End If\nWScript.Echo "
     "\"done\"\n",
     "block\ndone\n"},
    {"sub_declared_inside_if", "If True Then\n Sub Inside() : WScript.Echo \"inside\" : End Sub\nEnd If\nInside\n",
     "inside\n"},
    {"one_line_sub", "Sub F() WScript.Echo \"one line\" End Sub\nF\n", "one line\n"},
    {"end_sub_after_a_statement", "Function G()\n G = \"g\" End Function\nSub H()\n WScript.Echo G() End Sub\nH\n",
     "g\n"},
    {"ampersand_then_name_starting_with_h", "hi = \"there\"\nWScript.Echo \"x\" &hi\n", "xthere\n"},
    {"comparison_spellings", "WScript.Echo 2 => 1, 1 =< 2, 1 >< 2, 2 => 3, 3 =< 2, 2 >< 2\n",
     "True True True False False False\n"},
    {"property_as_a_variable", "Property = 5\nWScript.Echo Property + 1\n", "6\n"},
};
// In ampersand_then_name_starting_with_h, "&hi" must be read as concatenation with the variable
// hi, not as the start of a hex literal. property_as_a_variable checks that Property works as an
// ordinary variable name outside a class.
INSTANTIATE_TEST_SUITE_P(StatementForms, Conformance, ::testing::ValuesIn(kStatementForms), CaseName);

// Operators and conversions.
const Case kOperatorsAndConversions[] = {
    {"negation_binds_tighter_than_power", "WScript.Echo -3 ^ 2, 2 ^ -1, -2 ^ 3, 10 - 3 ^ 2\n", "9 0.5 -8 1\n"},
    {"cbyte_of_booleans", "WScript.Echo CByte(True), CByte(False), TypeName(CByte(True))\n", "255 0 Byte\n"},
    {"cdate_of_number_text", "WScript.Echo CDate(\"1\"), TypeName(CDate(\"2\"))\n", "12/31/1899 Date\n"},
    {"boolean_text_with_hashes",
     "WScript.Echo CBool(\"#TRUE#\"), CBool(\"#false#\")\nIf \"#TRUE#\" Then WScript.Echo \"yes\"\n",
     "True False\nyes\n"},
    {"single_equals_double_of_the_same_text", "WScript.Echo CSng(0.1) = 0.1, 0.1 = CSng(0.1), CSng(0.1) = 0.2\n",
     "True True False\n"},
    {"round_keeps_a_boolean", "WScript.Echo TypeName(Round(True)), Round(True), Round(False)\n",
     "Boolean True False\n"},
};
// -3 ^ 2 gives 9 because the sign binds before ^, while 10 - 3 ^ 2 gives 1 because binary minus
// binds after it. CSng(0.1) = 0.1 must be True in both orders.
INSTANTIATE_TEST_SUITE_P(OperatorsAndConversions, Conformance, ::testing::ValuesIn(kOperatorsAndConversions), CaseName);

// Error numbers and texts: Description is the standard text alone.
const Case kErrorTexts[] = {
    {"description_without_the_name",
     "Class C : End Class\nSet o = New C\nOn Error Resume Next\no.NoSuch\nWScript.Echo Err.Number, Err.Description\n",
     "438 Object doesn't support this property or method\n"},
    {"raise_without_arguments", "On Error Resume Next\nErr.Raise\nWScript.Echo Err.Number\n", "450\n"},
    {"raise_of_codes",
     "On Error Resume Next\nErr.Raise &h10000&\nWScript.Echo Err.Number\nErr.Clear\nErr.Raise &h8007000E&\n"
     "WScript.Echo Err.Number, Err.Description\nErr.Clear\nErr.Raise &h800A000B&\nWScript.Echo Err.Number\n",
     "5\n7 Out of memory\n11\n"},
    {"conversion_called_as_statement",
     "On Error Resume Next\nCall CByte(1)\nWScript.Echo Err.Number\nErr.Clear\nCStr 2\nWScript.Echo Err.Number\n",
     "458\n458\n"},
};
// raise_of_codes expects Err.Raise &h10000& to leave 5, &h8007000E& to leave 7 with "Out of
// memory", and &h800A000B& to leave 11. Calling a conversion such as CByte or CStr as a statement
// gives 458 either way.
INSTANTIATE_TEST_SUITE_P(ErrorTexts, Conformance, ::testing::ValuesIn(kErrorTexts), CaseName);

// Null and argument checks of built-ins. E(code) gives the error number code raises.
constexpr char kErrorOf[] =
    "Function E(code) : On Error Resume Next : x = Eval(code) : E = Err.Number : End Function\n";
// E evaluates its argument with its own On Error Resume Next, so an error stays inside E and E
// returns Err.Number, or 0 when nothing failed. Quotes inside the evaluated code are doubled
// twice: once for C++ and once for the VBScript string literal.
const std::string kBuiltinChecksCode[] = {
    std::string(kErrorOf) + "WScript.Echo E(\"Replace(Null, \"\"a\"\", \"\"b\"\")\"), E(\"Sgn(Null)\")\n",
    std::string(kErrorOf) +
        "WScript.Echo E(\"FormatNumber(Null)\"), E(\"FormatCurrency(Null)\"), E(\"FormatPercent(Null)\"), "
        "E(\"FormatDateTime(Null)\")\n",
    std::string(kErrorOf) +
        "WScript.Echo E(\"Randomize()\") <> 0, E(\"Split(\"\"a,b\"\", \"\",\"\", -1, 2)\") <> 0, "
        "E(\"Split(\"\"a,b\"\", \"\",\"\", -1, 1)\")\n",
    std::string(kErrorOf) +
        "WScript.Echo E(\"DateAdd(\"\"x\"\", 1, #1/1/2024#)\"), E(\"Weekday(#1/1/2024#, 8)\"), "
        "E(\"MonthName(13)\"), E(\"Mid(\"\"abc\"\", 0)\"), E(\"Mid(\"\"abc\"\", \"\"x\"\")\")\n"
        "Dim fixed(3)\nOn Error Resume Next\nReDim fixed(5)\nWScript.Echo Err.Number\n",
};
// In randomize_function_and_split_compare only the first two results are checked for being
// nonzero, while Split with compare mode 1 must give exactly 0. The final check of
// bad_arguments_and_fixed_arrays reads Err directly after ReDim of a fixed array.
const Case kBuiltinChecks[] = {
    {"null_is_invalid_use", kBuiltinChecksCode[0].c_str(), "94 94\n"},
    {"format_of_null_is_type_mismatch", kBuiltinChecksCode[1].c_str(), "13 13 13 13\n"},
    {"randomize_function_and_split_compare", kBuiltinChecksCode[2].c_str(), "True True 0\n"},
    // Invalid procedure call for arguments out of range, a type mismatch for a text that is
    // no number, and a fixed array that cannot be resized.
    {"bad_arguments_and_fixed_arrays", kBuiltinChecksCode[3].c_str(), "5 5 5 5 13\n10\n"},
};
INSTANTIATE_TEST_SUITE_P(BuiltinChecks, Conformance, ::testing::ValuesIn(kBuiltinChecks), CaseName);

// Small ones: New RegExp, the first Rnd(0), a Boolean replacement.
const Case kSmallOnes[] = {
    {"new_regexp_is_the_builtin",
     "Class RegExp : Public x : End Class\nSet r = New RegExp\nr.Pattern = \"a\"\nWScript.Echo r.Replace(\"cat\", "
     "\"o\")\n",
     "cot\n"},
    {"first_rnd_zero", "WScript.Echo Rnd(0) * 16777216\n", "327680\n"},
    {"boolean_replacement", "Set r = New RegExp\nr.Pattern = \"b\"\nWScript.Echo r.Replace(\"abc\", True)\n", "a-1c\n"},
};
// new_regexp_is_the_builtin: New RegExp makes the built-in even when a script class has that name,
// since Pattern and Replace work. A Boolean True given as the replacement is inserted as its text
// "-1".
INSTANTIATE_TEST_SUITE_P(SmallOnes, Conformance, ::testing::ValuesIn(kSmallOnes), CaseName);

}  // namespace
}  // namespace qd::vbs

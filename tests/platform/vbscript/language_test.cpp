// Language semantics: small scripts and what they print, or the error they raise.
#include <gtest/gtest.h>

#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

using testing::run;

// One script and the exact text its Out.Print calls produce. name becomes the GoogleTest name of
// the case.
struct Case {
  const char* name;
  // May hold several lines separated by \n, with statements on one line joined by ":".
  const char* code;
  // Compared exactly. Print separates its arguments with one space and ends each call with a
  // newline, as in "3 1 64 4 7 55 a\n".
  const char* output;
};

// Parameterised fixture that runs one Output test per entry of kCases.
class Prints : public ::testing::TestWithParam<Case> {};

TEST_P(Prints, Output) {
  const Case& c = GetParam();
  // A ScriptError is caught and reported with its number, description, line and column, so the
  // failing case names the script error instead of ending with an uncaught exception.
  try {
    EXPECT_EQ(run(c.code), c.output) << c.code;
  } catch (const ScriptError& e) {
    ADD_FAILURE() << c.code << "\nraised " << e.number() << " " << e.info().description << " at " << e.line() << ","
                  << e.column();
  }
}

// Several outputs fix precedence and conversion rules. 2 ^ 3 ^ 2 prints 64, so ^ groups left to
// right as (2 ^ 3) ^ 2. -2 ^ 2 prints 4, so negation applies before the power. 5 & 5 joins to 55,
// and "a" & Null gives a. "10" < "9" is True because two strings compare as text, while x = "5"
// with x = 5 is True. In date_builtins, Now is expected to read 3/7/2024 10:30:00 AM, and every
// date line is derived from that.
const Case kCases[] = {
    {"operators", "Out.Print 7 \\ 2, 7 Mod 3, 2 ^ 3 ^ 2, -2 ^ 2, 1 + 2 * 3, 5 & 5, \"a\" & Null", "3 1 64 4 7 55 a\n"},
    {"logic", "Out.Print Not 0, 6 And 3, 6 Or 3, 6 Xor 3, True Eqv False, False Imp True, Not 1 = 2",
     "-1 2 7 5 False True True\n"},
    {"null_propagates", "Out.Print IsNull(Null + 1), IsNull(Null = 1), Null Or True, Len(Null) & \"|\"",
     "True True True |\n"},
    {"comparison_with_literal", "x = 5 : Out.Print x = \"5\", \"10\" < \"9\", 10 < 9", "True True False\n"},
    {"integer_types", "Out.Print TypeName(1), TypeName(32768), TypeName(2147483648), TypeName(&HFFFF), &HFFFF",
     "Integer Long Double Integer -1\n"},
    {"strings_and_continuation", "s = \"say \"\"hi\"\"\" & _\n  \"!\" : Out.Print s, Len(s)", "say \"hi\"! 9\n"},
    {"comments", "' a comment\nRem another\nx = 1 ' trailing\nOut.Print x : Rem end", "1\n"},
    {"byref_default_byval_and_parens",
     "Sub Inc(n) : n = n + 1 : End Sub\nSub IncV(ByVal n) : n = n + 1 : End Sub\n"
     "i = 1 : Inc i : Out.Print i : Inc (i) : Out.Print i : IncV i : Out.Print i : Call Inc(i) : Out.Print i",
     "2\n2\n2\n3\n"},
    {"byref_array_element", "Sub Inc(n) : n = n + 1 : End Sub\nDim a(2) : a(1) = 5 : Inc a(1) : Out.Print a(1)", "6\n"},
    {"function_result_and_recursion",
     "Function F(n)\n If n < 2 Then F = 1 Else F = n * F(n - 1)\nEnd Function\nOut.Print F(10)", "3628800\n"},
    {"exit_statements",
     "Function G()\n G = 1\n Exit Function\n G = 2\nEnd Function\n"
     "For i = 1 To 10 : If i = 3 Then Exit For\nNext\n"
     "Do : j = j + 1 : If j = 4 Then Exit Do\nLoop\nOut.Print G(), i, j",
     "1 3 4\n"},
    {"for_step_and_counter_type",
     "For i = 10 To 1 Step -4 : s = s & i & \",\" : Next : Out.Print s, i, TypeName(i)\n"
     "For k = 1 To 2 Step 0.5 : n = n + 1 : Next : Out.Print n",
     "10,6,2, -2 Integer\n3\n"},
    {"do_loop_forms",
     "i = 0 : Do While i < 3 : i = i + 1 : Loop : Out.Print i\n"
     "Do Until i = 0 : i = i - 1 : Loop : Out.Print i\n"
     "Do : i = i + 1 : Loop While i < 5 : Out.Print i\n"
     "Do : i = i + 1 : Loop Until True : Out.Print i\n"
     "While i > 0 : i = i - 2 : Wend : Out.Print i",
     "3\n0\n5\n6\n0\n"},
    {"select_case",
     "For Each v In Array(1, 4, \"x\", 9)\nSelect Case v\n Case 1, 2 : Out.Print \"low\"\n"
     " Case 3 + 1 : Out.Print \"four\"\n Case \"x\" : Out.Print \"text\"\n Case Else : Out.Print \"else\"\n"
     "End Select\nNext",
     "low\nfour\ntext\nelse\n"},
    {"if_forms",
     "x = 2\nIf x = 1 Then\n Out.Print 1\nElseIf x = 2 Then\n Out.Print 2\nElse\n Out.Print 3\nEnd If\n"
     "If x > 1 Then Out.Print \"a\" : Out.Print \"b\" Else Out.Print \"c\"\nIf x < 1 Then Out.Print \"d\" Else "
     "Out.Print \"e\"",
     "2\na\nb\ne\n"},
    {"arrays_redim_erase",
     "Dim a() : ReDim a(2) : a(2) = \"z\" : ReDim Preserve a(4) : Out.Print UBound(a), a(2)\n"
     "Dim m(1, 2) : m(1, 2) = 7 : Out.Print UBound(m, 2), m(1, 2)\n"
     "b = a : b(2) = \"copy\" : Out.Print a(2), b(2)\n"
     "Erase a : Out.Print IsArray(a)",
     "4 z\n2 7\nz copy\nTrue\n"},
    {"for_each_array", "For Each x In Array(\"a\", 2, Empty) : s = s & TypeName(x) & \" \" : Next : Out.Print s",
     "String Integer Empty \n"},
    {"with_block", "Set o = Out\nWith o\n .Print \"in with\"\nEnd With", "in with\n"},
    {"const_and_date_literal",
     "Const A = 5, B = \"x\"\nConst C = -2\nOut.Print A + C, B, #3/7/2024# = DateSerial(2024, 3, 7)", "3 x True\n"},
    {"on_error_resume_next",
     "On Error Resume Next\nx = 1 / 0\nOut.Print Err.Number, Err.Description\nErr.Clear\nOut.Print Err.Number\n"
     "Err.Raise 1000, \"me\", \"custom\"\nOut.Print Err.Number, Err.Source, Err.Description\n"
     "On Error GoTo 0\nOut.Print Err.Number",
     "11 Division by zero\n0\n1000 me custom\n0\n"},
    {"error_in_callee_resumes_in_caller",
     "Sub Fails()\n x = 1 / 0\n Out.Print \"not here\"\nEnd Sub\nOn Error Resume Next\nFails\nOut.Print \"next\", "
     "Err.Number",
     "next 11\n"},
    {"err_kept_when_handling_procedure_returns",
     "Sub Quiet()\n On Error Resume Next\n x = 1 / 0\n Out.Print Err.Number\nEnd Sub\nQuiet\nOut.Print Err.Number",
     "11\n11\n"},
    {"recursion_error_28",
     "Function R(n) : R = R(n + 1) : End Function\nOn Error Resume Next\nR 1\nOut.Print Err.Number", "28\n"},
    {"string_builtins",
     "Out.Print Len(\"héllo\"), Left(\"héllo\", 2), Right(\"héllo\", 3), Mid(\"héllo\", 2), Mid(\"abc\", 5) = \"\"\n"
     "Out.Print InStr(\"abcABC\", \"C\"), InStr(1, \"abcABC\", \"C\", 1), InStr(5, \"abcabc\", \"a\"), "
     "InStrRev(\"a.b.c\", \".\")\n"
     "Out.Print Replace(\"a-b-c\", \"-\", \"+\", 3), Replace(\"AbAb\", \"b\", \"x\", 1, 1, vbTextCompare)\n"
     "Out.Print UBound(Split(\"\")), UBound(Split(\"a,b,,c\", \",\")), Join(Split(\"a b c\", \" \", 2), \"|\")\n"
     "Out.Print \"[\" & Trim(\"  x  \") & \"]\", LCase(\"ÀB\"), StrComp(\"a\", \"A\"), StrComp(\"a\", \"A\", 1), "
     "StrReverse(\"abc\")\n"
     "Out.Print String(3, \"x\"), \"[\" & Space(2) & \"]\", Asc(\"A\"), AscW(\"é\"), Chr(65), ChrW(233), Chr(128)\n"
     "Out.Print Join(Filter(Array(\"apple\", \"pear\", \"grape\"), \"ap\"), \",\")",
     "5 hé llo éllo True\n6 3 0 4\nb+c AxAb\n-1 3 a|b c\n[x] àb 1 0 cba\nxxx [  ] 65 233 A é €\napple,grape\n"},
    {"conversion_builtins",
     "Out.Print CInt(2.5), CInt(3.5), CLng(\"12\"), CDbl(\"1.5\"), CBool(\"true\"), CStr(True), Hex(-1), "
     "Hex(CLng(-1)), Oct(8)\n"
     "Out.Print TypeName(CCur(1)), TypeName(CByte(1)), TypeName(CSng(1)), TypeName(CDate(\"3/7/2024\"))\n"
     "Out.Print IsNumeric(\"1e3\"), IsNumeric(\"x\"), IsDate(\"2024-03-07\"), IsEmpty(z), IsObject(Out), VarType(1.5)",
     "2 4 12 1.5 True True FFFF FFFFFFFF 10\nCurrency Byte Single Date\nTrue False True True True 5\n"},
    {"math_builtins",
     "Out.Print Round(2.5), Round(3.5), Round(-2.5), Round(1.2345, 2), Int(-2.5), Fix(-2.5), Abs(-3), Sgn(-0.5), "
     "Sqr(16)",
     "2 4 -2 1.23 -3 -2 3 -1 4\n"},
    {"date_builtins",
     "d = Now : Out.Print d, Date, Time\n"
     "Out.Print DateSerial(2024, 3, 0), DateSerial(2024, 13, 1), DateSerial(2024, 1, -1), TimeSerial(25, 0, 0)\n"
     "Out.Print Weekday(d), Weekday(d, vbMonday), WeekdayName(5), WeekdayName(1, True, vbMonday), MonthName(2)\n"
     "Out.Print DateAdd(\"m\", 1, #1/31/2024#), DateAdd(\"d\", -7, Date), DateAdd(\"yyyy\", 1, #2/29/2024#)\n"
     "Out.Print DateDiff(\"d\", #1/1/2024#, d), DateDiff(\"m\", #12/31/2023#, #1/1/2024#), DateDiff(\"ww\", "
     "#3/1/2024#, #3/31/2024#)\n"
     "Out.Print DatePart(\"q\", d), DatePart(\"y\", d), DatePart(\"w\", d), DatePart(\"ww\", d), Hour(d), Minute(d)\n"
     "Out.Print FormatDateTime(d, vbLongDate), FormatDateTime(d, vbShortDate), FormatDateTime(d, vbShortTime)\n"
     "Out.Print Year(d) & \"/\" & Month(d) & \"/\" & Day(d - (Weekday(d) - 1)), DateValue(\"3/7/2024 10:00\")",
     "3/7/2024 10:30:00 AM 3/7/2024 10:30:00 AM\n"
     "2/29/2024 1/1/2025 12/30/2023 12/31/1899 1:00:00 AM\n"
     "5 4 Thursday Mon February\n"
     "2/29/2024 2/29/2024 2/28/2025\n"
     "66 1 5\n"
     "1 67 5 10 10 30\n"
     "Thursday, March 7, 2024 3/7/2024 10:30\n"
     "2024/3/3 3/7/2024\n"},
    {"format_builtins",
     "Out.Print FormatNumber(1234567.891), FormatNumber(0.125, 2), FormatNumber(-0.5, 0), FormatNumber(0.5, 1, 0)\n"
     "Out.Print FormatNumber(-1234.5, 1, , -1, 0), FormatCurrency(-1234.5), FormatCurrency(3), FormatPercent(0.256, "
     "1)\n"
     "Out.Print Escape(\"a b&é€\"), Unescape(\"a%20b%26%E9%u20AC\")",
     "1,234,567.89 0.13 -1 .5\n(1234.5) ($1,234.50) $3.00 25.6%\na%20b%26%E9%u20AC a b&é€\n"},
    {"classes",
     "Class Acc\n Private m\n Public Name\n Sub Class_Initialize() : m = 10 : Out.Print \"init\" : End Sub\n"
     " Sub Class_Terminate() : Out.Print \"term \" & Name : End Sub\n"
     " Property Get Total() : Total = m : End Property\n Property Let Total(v) : m = v : End Property\n"
     " Public Default Function Add(k) : m = m + k : Add = m : End Function\nEnd Class\n"
     "Set a = New Acc : a.Name = \"a\" : a.Total = 1 : Out.Print a.Add(2), a(3), a.Total, TypeName(a)\n"
     "Set b = a : Set a = Nothing : Out.Print \"one left\" : Set b = Nothing : Out.Print \"done\"",
     "init\n3 6 6 Acc\none left\nterm a\ndone\n"},
    {"later_definition_wins", "Function F() : F = 1 : End Function\nFunction F() : F = 2 : End Function\nOut.Print F()",
     "2\n"},
    {"eval_execute_getref_scoping",
     "g = 10\nFunction F(p)\n Dim loc : loc = 5\n Execute \"loc = loc + p\"\n ExecuteGlobal \"g = g + 1\"\n"
     " F = Eval(\"loc * 2 + g\")\nEnd Function\nOut.Print F(1), g, Eval(\"g & \"\"!\"\"\")\n"
     "Function Twice(n) : Twice = n * 2 : End Function\nSet r = GetRef(\"Twice\") : Out.Print r(21)\n"
     "ExecuteGlobal \"Function Later() : Later = 7 : End Function\" : Out.Print Later()",
     "23 11 11!\n42\n7\n"},
    {"case_insensitive_names", "DIM Abc : abc = 3 : OUT.PRINT aBc, lEn(\"xy\")", "3 2\n"},
};

// The generator turns each case name into the test name, so names must be unique and made only of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Language, Prints, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// One script expected to raise, with the expected error number and its 1-based line and column.
struct ErrorCase {
  const char* name;
  const char* code;
  int number;
  int line;
  // Syntax errors point at the offending spot, for example column 8 just past the + in "x = 1 +".
  // Runtime errors point at the start of the statement after its indent, for example column 3 for
  // "  y = x / 0".
  int column;
};

class Fails : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Fails, WithNumberAndPosition) {
  const ErrorCase& c = GetParam();
  try {
    // If run returns normally, the script raised nothing and the case fails.
    run(c.code);
    ADD_FAILURE() << "no error from: " << c.code;
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.number(), c.number) << e.info().description;
    EXPECT_EQ(e.line(), c.line);
    EXPECT_EQ(e.column(), c.column);
    // Numbers 1000 to 1099 are syntax errors and must carry the compilation source. Every other
    // number must carry the runtime source, for example 1023 against 11.
    bool syntax = c.number >= 1000 && c.number < 1100;
    EXPECT_EQ(e.info().source, syntax ? "Microsoft VBScript compilation error" : "Microsoft VBScript runtime error");
  }
}

const ErrorCase kErrors[] = {
    {"syntax_error", "x = 1 +\n", 1023, 1, 8},
    {"expected_statement", "x = 1\n  Then\n", 1024, 2, 3},
    {"expected_identifier", "Dim 5\n", 1010, 1, 5},
    {"expected_end_of_statement", "x = 1 2\n", 1025, 1, 7},
    {"expected_equals", "Const a 5\n", 1011, 1, 9},
    {"invalid_character", "x = 1 ? 2\n", 1032, 1, 7},
    {"unterminated_string", "x = \"abc\n", 1033, 1, 5},
    // The characters of the whole source are checked before its syntax.
    {"invalid_character_after_a_syntax_error", "x = 1 +\ny = 2\nz = 3 ? 4\n", 1032, 3, 7},
    {"unterminated_string_after_a_syntax_error", "If x Then\n  y = (1\n  z = \"abc\nEnd If\n", 1033, 3, 7},
    {"syntax_error_after_many_statement_ends", "a = 1\n\n : : b = 2\n\nc = 3 +\n", 1023, 5, 8},
    {"name_redefined", "Dim a\nDim b, a\n", 1041, 2, 8},
    {"expected_end_if", "If x Then\n y = 1\n", 1014, 3, 1},
    {"loop_without_do", "Loop\n", 1038, 1, 1},
    {"invalid_exit", "Exit Do\n", 1039, 1, 6},
    {"parentheses_on_sub_call", "Sub S(a, b) : End Sub\nS(1, 2)\n", 1044, 2, 1},
    {"division_by_zero", "x = 1\n  y = x / 0\n", 11, 2, 3},
    {"type_mismatch", "x = \"a\" * 2\n", 13, 1, 1},
    {"subscript_out_of_range", "Dim a(2)\na(3) = 1\n", 9, 2, 1},
    {"invalid_call", "x = Mid(\"abc\", 0)\n", 5, 1, 1},
    {"overflow", "x = CInt(40000)\n", 6, 1, 1},
    {"invalid_use_of_null", "x = CLng(Null)\n", 94, 1, 1},
    {"object_required", "x = 1\nx.Foo\n", 424, 2, 1},
    {"no_such_member", "Out.Nope 1\n", 438, 1, 1},
    {"wrong_argument_count", "Sub S(a) : End Sub\nS 1, 2\n", 450, 2, 1},
    {"not_a_collection", "For Each x In 5 : Next\n", 451, 1, 1},
    {"variable_undefined", "Option Explicit\nDim a\na = b\n", 500, 3, 1},
    {"error_inside_procedure", "Sub S()\n  x = 1\n  x = x / 0\nEnd Sub\nS\n", 11, 3, 3},
    {"out_of_stack", "Function R(n)\n  R = R(n + 1)\nEnd Function\nR 1\n", 28, 2, 3},
    {"raised_by_script", "Err.Raise 5\n", 5, 1, 1},
    {"private_member_from_outside", "Class C\n Private Sub Hidden() : End Sub\nEnd Class\nSet o = New C\no.Hidden\n",
     438, 5, 1},
    {"class_not_defined", "Set o = New Missing\n", 506, 1, 1},
};

TEST(Parser, DeepNestingIsAnErrorNotACrash) {
  // 100000 nested parentheses, 100000 chained minus signs and 5000 nested Ifs must each end in a
  // ScriptError.
  std::string deep = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_THROW(run(deep), ScriptError);
  std::string negations = "x = " + std::string(100000, '-') + "1";
  EXPECT_THROW(run(negations), ScriptError);
  std::string ifs;
  for (int i = 0; i < 5000; ++i) ifs += "If True Then\n";
  EXPECT_THROW(run(ifs), ScriptError);
  // A moderate depth must still parse and evaluate, so 100 levels of parentheses print 1.
  std::string fine = "Out.Print " + std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_EQ(run(fine), "1\n");
}

// Same naming rule as for Prints. Both suites use the Language prefix, and their fixture names
// keep them apart.
INSTANTIATE_TEST_SUITE_P(Language, Fails, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qd::vbs

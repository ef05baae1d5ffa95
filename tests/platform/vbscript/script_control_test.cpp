// ScriptControl as the macro host uses it: code in module "Global", Run with
// by-reference arguments, Eval, ExecuteStatement, AddObject, Reset, limits, and the
// Error object with the line and column of the script.
#include "platform/vbscript/script_control.h"

#include <gtest/gtest.h>

#include "platform/automation/create_object.h"
#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

// Each test gets a new control with VBScript chosen and Date fixed at 2024-03-07.
struct ScriptControlTest : ::testing::Test {
  ScriptControlTest() {
    sc->SetLanguage("VBScript");
    sc->engine().setClock(testing::fixedNow);
  }
  Ref<ScriptControl> sc{new ScriptControl};
};

constexpr const char* kMacros =
    "Const brnUsers = 16\n"
    "Public Function GetMacroToday(oApp, lngId, oExpr, recHist)\n"
    "  GetMacroToday = Year(Date) & \"/\" & Month(Date) & \"/\" & Day(Date)\n"
    "End Function\n"
    "Public Function GetMacroLastDayLastMonth(oApp, lngId, oExpr, recHist)\n"
    "  Dim d : d = DateSerial(Year(Date), Month(Date), 0)\n"
    "  GetMacroLastDayLastMonth = Year(d) & \"/\" & Month(d) & \"/\" & Day(d)\n"
    "End Function\n"
    "Public Function Rewrite(oApp, lngId, oExpr, recHist)\n"
    "  lngId = lngId + 1\n"
    "  Set oApp = Nothing\n"
    "  Rewrite = \"done\"\n"
    "End Function\n"
    "Function Fails(a, b, c, d)\n"
    "  Dim x\n"
    "  x = 1\n"
    "    x = x / 0\n"
    "End Function\n";

TEST_F(ScriptControlTest, RunsFunctionsAndTakesBackByReferenceArguments) {
  sc->AddCode(kMacros);
  // All three calls reuse the same four arguments; only Rewrite changes them.
  Variant args[4] = {Variant(Ref<Object>(new testing::Printer)), Variant(int32_t(41)), Variant::Nothing(),
                     Variant::Nothing()};
  EXPECT_EQ(sc->Run("GetMacroToday", args).ToString(), "2024/3/7");
  // Procedure names are matched without regard to case.
  EXPECT_EQ(sc->Run("getmacrolastdaylastmonth", args).ToString(), "2024/2/29");
  EXPECT_EQ(sc->Run("Rewrite", args).ToString(), "done");
  // Rewrite assigns to its parameters, and Run copies them back into the array: 41 + 1 gives 42,
  // and the object in args[0] becomes Nothing.
  EXPECT_EQ(args[1].ToLong(), 42);
  EXPECT_TRUE(args[0].IsNothing());
  EXPECT_EQ(sc->Error().number, 0);
}

TEST_F(ScriptControlTest, RuntimeErrorCarriesLineAndColumn) {
  sc->AddCode(kMacros);
  // Default values for the four parameters Fails declares; it never reads them.
  Variant args[4];
  EXPECT_THROW(sc->Run("Fails", args), AutomationError);
  const ScriptControlError& e = sc->Error();
  EXPECT_EQ(e.number, 11);
  EXPECT_EQ(e.source, "Microsoft VBScript runtime error");
  EXPECT_EQ(e.description, "Division by zero");
  EXPECT_EQ(e.line, 17);
  EXPECT_EQ(e.column, 4);  // 0-based: the statement starts after four blanks
}

TEST_F(ScriptControlTest, CompilationErrorCarriesLineColumnAndText) {
  EXPECT_THROW(sc->AddCode("Function F()\n  F = (1 +\nEnd Function\n"), AutomationError);
  const ScriptControlError& e = sc->Error();
  EXPECT_EQ(e.number, 1023);
  EXPECT_EQ(e.source, "Microsoft VBScript compilation error");
  EXPECT_EQ(e.description, "Expected expression");
  EXPECT_EQ(e.line, 2);
  // The 0-based column 10 is just past the '+', at the end of the line, where an expression was
  // expected.
  EXPECT_EQ(e.column, 10);
  EXPECT_EQ(e.text, "  F = (1 +");
  // The failed code added nothing; the control still works.
  sc->AddCode("Function G() : G = 5 : End Function");
  EXPECT_EQ(sc->Eval("G() * 2").ToLong(), 10);
  EXPECT_EQ(sc->Error().number, 0);
}

TEST_F(ScriptControlTest, EvalExecuteStatementAddObjectAndReset) {
  Ref<testing::Printer> out(new testing::Printer);
  sc->AddObject("Out", out);
  // The statement creates counter as a global that the later Eval reads.
  sc->ExecuteStatement("counter = 2 : Out.Print \"hi\"");
  EXPECT_EQ(sc->Eval("counter + 1").ToLong(), 3);
  EXPECT_EQ(out->text, "hi\n");
  // After Reset the name Out no longer resolves, so the Eval raises.
  sc->Reset();
  EXPECT_THROW(sc->Eval("Out.Text"), AutomationError);
  EXPECT_EQ(sc->Error().number, 424);
}

TEST_F(ScriptControlTest, UnknownProcedureIsAnError) {
  Variant none[1];
  // A zero-length span: Run is called with no arguments at all.
  EXPECT_THROW(sc->Run("Missing", std::span<Variant>(none, 0)), AutomationError);
  EXPECT_EQ(sc->Error().number, 35);
}

TEST_F(ScriptControlTest, TimeoutStopsARunawayScriptEvenUnderOnErrorResumeNext) {
  sc->SetTimeout(50);
  EXPECT_THROW(sc->AddCode("On Error Resume Next\nDo\nLoop"), AutomationError);
  EXPECT_EQ(sc->Error().number, kScriptTimeoutError);
  EXPECT_EQ(sc->Error().line, 2);
}

TEST_F(ScriptControlTest, StepLimitStopsAScript) {
  // A bare engine rather than the control: only the endless Do loop runs, and the step limit turns
  // it into a ScriptError.
  Engine engine;
  engine.setStepLimit(10000);
  EXPECT_THROW(engine.addCode("Sub S() : S : End Sub\nDo : x = x + 1 : Loop"), ScriptError);
}

TEST(ScriptControlObject, IsCreatableAndScriptable) {
  // Registration comes first so that CreateObject can find the control by name.
  RegisterScriptControl();
  Ref<Object> sc = CreateObject("MSScriptControl.ScriptControl");
  sc->Let("Language", Variant("VBScript"));
  sc->Call("AddCode", {Variant("Function Twice(n) : n = n * 2 : Twice = n : End Function")});
  // Through the late-bound interface, Run takes the procedure name and then its arguments; Twice
  // doubles 21 to 42.
  EXPECT_EQ(sc->Call("Run", {Variant("Twice"), Variant(int32_t(21))}).ToLong(), 42);
  EXPECT_EQ(sc->Call("Eval", {Variant("Twice(4)")}).ToLong(), 8);
  EXPECT_THROW(sc->Call("AddCode", {Variant("x = ")}), AutomationError);
  // The failed AddCode leaves its compilation error in the Error object, which is read here
  // through Get.
  EXPECT_EQ(sc->Get("Error").ToObject()->Get("Number").ToLong(), 1023);
}

}  // namespace
}  // namespace qd::vbs

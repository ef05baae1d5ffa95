// Date macros written the way the built-in macro script writes them, run through the
// Script Control on Thursday 2024-03-07.
#include <gtest/gtest.h>

#include "platform/vbscript/script_control.h"
#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

// Each macro takes the four arguments the host passes and ignores them; all of them read Date, so
// their results follow the engine's clock. YMD joins year, month and day with slashes and no zero
// padding. FirstDayOfWeek steps back Weekday(Date) - 1 days: on Thursday 2024-03-07 Weekday gives
// 5, so it returns 2024-03-03, the Sunday. DateSerial with day 0 yields the last day of the month
// before, so DateSerial(2024, 3, 0) is 2024-02-29 in this leap year.
constexpr const char* kScript = R"vbs(
Option Explicit
Const DEBUG_MODE = 0

Private Function YMD(d)
    YMD = Year(d) & "/" & Month(d) & "/" & Day(d)
End Function

Private Function FirstDayOfWeek()
    FirstDayOfWeek = Date - (Weekday(Date) - 1)
End Function

Public Function GetMacroToday(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroToday = YMD(Date)
End Function
Public Function GetMacro1stDayWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro1stDayWeek = YMD(FirstDayOfWeek())
End Function
Public Function GetMacroLastDayWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayWeek = YMD(FirstDayOfWeek() + 6)
End Function
Public Function GetMacroFirstDayLastWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroFirstDayLastWeek = YMD(FirstDayOfWeek() - 7)
End Function
Public Function GetMacroLastDayLastWeek(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayLastWeek = YMD(FirstDayOfWeek() - 1)
End Function
Public Function GetMacroThisQuarter(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroThisQuarter = Year(Date) & "/" & (Int((Month(Date) - 1) / 3) * 3 + 1) & "/1"
End Function
Public Function GetMacroLastDayMonth(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayMonth = YMD(DateSerial(Year(Date), Month(Date) + 1, 0))
End Function
Public Function GetMacroFirstDayLastMonth(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    Dim d : d = DateAdd("m", -1, Date)
    GetMacroFirstDayLastMonth = Year(d) & "/" & Month(d) & "/1"
End Function
Public Function GetMacroLastDayLastMonth(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayLastMonth = YMD(DateSerial(Year(Date), Month(Date), 0))
End Function
Public Function GetMacroLastDayQuarter(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroLastDayQuarter = DateSerial(Year(Date), Int((Month(Date) - 1) / 3) * 3 + 1 + 3, 0)
End Function
Public Function GetMacroThisYearRange(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacroThisYearRange = "BETWEEN #" & DateSerial(Year(Date), 1, 1) & "# AND #" & DateSerial(Year(Date), 12, 31) & "#"
End Function
Public Function GetMacro30DaysFromNow(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro30DaysFromNow = YMD(Date + 30)
End Function
Public Function GetMacro30DaysFromNow(oBrinmorApplication, lngDtsRecordID, oExpression, recRevisionHistory)
    GetMacro30DaysFromNow = YMD(Date + 30)
End Function
)vbs";

// One macro's name as passed to Run and the text its result must convert to.
struct MacroCase {
  const char* function;
  const char* result;
};

class DateMacros : public ::testing::TestWithParam<MacroCase> {};

TEST_P(DateMacros, GiveTheDayOfThe7thOfMarch2024) {
  // A new control per case, with the language set and the clock fixed before the code is added, so
  // that Date in every macro reads 2024-03-07.
  Ref<ScriptControl> sc(new ScriptControl);
  sc->SetLanguage("VBScript");
  sc->engine().setClock(testing::fixedNow);
  sc->AddCode(kScript);
  // One value for each of the four parameters every macro declares.
  Variant args[4] = {Variant::Nothing(), Variant(int32_t(0)), Variant::Nothing(), Variant::Nothing()};
  // GetMacroLastDayQuarter returns a date rather than YMD text, so its string form is
  // month/day/year: DateSerial(2024, 0 * 3 + 1 + 3, 0) gives 3/31/2024.
  EXPECT_EQ(sc->Run(GetParam().function, args).ToString(), GetParam().result);
}

// Worked values: the quarter starts at month Int(2 / 3) * 3 + 1 = 1; last week runs from 2024/2/25
// to 2024/3/2; DateAdd of -1 month lands on 2024-02-07, printed as 2024/2/1; 30 days after March 7
// is April 6.
INSTANTIATE_TEST_SUITE_P(
    Spec, DateMacros,
    ::testing::Values(MacroCase{"GetMacroToday", "2024/3/7"}, MacroCase{"GetMacro1stDayWeek", "2024/3/3"},
                      MacroCase{"GetMacroLastDayWeek", "2024/3/9"}, MacroCase{"GetMacroFirstDayLastWeek", "2024/2/25"},
                      MacroCase{"GetMacroLastDayLastWeek", "2024/3/2"}, MacroCase{"GetMacroThisQuarter", "2024/1/1"},
                      MacroCase{"GetMacroLastDayMonth", "2024/3/31"},
                      MacroCase{"GetMacroFirstDayLastMonth", "2024/2/1"},
                      MacroCase{"GetMacroLastDayLastMonth", "2024/2/29"},
                      MacroCase{"GetMacroLastDayQuarter", "3/31/2024"},
                      MacroCase{"GetMacroThisYearRange", "BETWEEN #1/1/2024# AND #12/31/2024#"},
                      MacroCase{"GetMacro30DaysFromNow", "2024/4/6"}));

}  // namespace
}  // namespace qd::vbs

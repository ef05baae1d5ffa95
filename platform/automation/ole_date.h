#pragma once
// OLE dates: a double counting days since 1899-12-30 00:00; the fraction is
// the time of day. Before 1899-12-30 the whole part counts back and the
// fraction still counts forward (-1.25 is 1899-12-29 06:00).
// Valid range: 100-01-01 (kMinOleDate) to 9999-12-31 23:59:59.
//
// Also the clock: Now() reads the local time unless a test or a script host
// fixed it with SetClockForTesting.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qd {

inline constexpr double kMinOleDate = -657434.0;
inline constexpr double kMaxOleDate = 2958465.999988426;  // 9999-12-31 23:59:59

struct DateTimeParts {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

bool IsValidOleDate(double date) noexcept;

// DateSerial: months and days roll over (month 13 is January of the next
// year, day 0 the last day of the previous month); years 0..29 mean 2000..2029
// and 30..99 mean 1930..1999. Raises 5 when the result is out of range.
double DateSerial(int year, int month, int day);
// TimeSerial: rolls over into days (TimeSerial(25, 0, 0) is 1 day 1 hour).
double TimeSerial(int hour, int minute, int second);
// The date for a calendar day and time (no rollover of out-of-range fields:
// raises 5). year is taken as is.
double MakeOleDate(const DateTimeParts& parts);
// Calendar fields of a date, rounded to the nearest second. Raises 5 out of range.
DateTimeParts SplitOleDate(double date);

// Combine a day count and a time of day, and split them, honouring the
// negative-date rule.
double CombineDateTime(double datePart, double timePart) noexcept;
double DatePart(double date) noexcept;  // DateValue: whole day
double TimePart(double date) noexcept;  // TimeValue: fraction in [0, 1)

// Weekday 1..7 counted from firstDayOfWeek (1 = Sunday ... 7 = Saturday;
// 0 means the system setting, Sunday). Raises 5 for other values.
int Weekday(double date, int firstDayOfWeek = 1);

// DateAdd / DateDiff intervals: "yyyy" "q" "m" "y" "d" "w" "ww" "h" "n" "s"
// (case-insensitive). Raise 5 for an unknown interval or a result out of range.
// Adding months clamps the day to the end of the month (Jan 31 + 1 m = Feb 28/29).
double DateAdd(std::string_view interval, double number, double date);
int64_t DateDiff(std::string_view interval, double date1, double date2, int firstDayOfWeek = 1);

// en-US general form: "12/13/2026 3:30:35 PM"; a date without time "12/13/2026";
// a time on day 0 "3:30:35 PM".
std::string FormatOleDate(double date);
std::string FormatShortDate(double date);  // "12/13/2026"
std::string FormatLongTime(double date);   // "3:30:35 PM"

// en-US date and time text as CDate/IsDate read it: "12/13/2026", "12/13/26",
// "12/13", "2026-12-13", "2026/12/13", "December 13, 2026", "13 Dec 2026",
// "Dec 13 2026", "15:30", "3:30:35 PM", "3 PM", and date followed by time.
// False when the text is not a date.
bool TryParseOleDate(std::string_view text, double& out) noexcept;

// --- clock -----------------------------------------------------------------
// The current local date and time as an OLE date (millisecond precision).
double Now();
using ClockFunction = std::function<double()>;
// Replaces the clock for this process (tests, scripts with a fixed "today");
// an empty function restores the system clock.
void SetClockForTesting(ClockFunction clock);

}  // namespace qd

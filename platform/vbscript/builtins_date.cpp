// Date and time functions. "Now" comes from the engine's clock, which the host may fix.
#include <cmath>
#include <cstdio>

#include "base/text.h"
#include "platform/automation/ole_date.h"
#include "platform/vbscript/builtin_args.h"
#include "platform/vbscript/builtins.h"

namespace qd::vbs {
namespace {

// Indexed by month minus one; FormatDateTime's long form and MonthName both read it, so January
// must stay first and the order must stay as it is.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Index 0 is Sunday: FormatDateTime reads it with Weekday(d, 1) - 1, and WeekdayName rotates into
// it by the first-day argument.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Null has no date, so a Null argument raises InvalidUseOfNull instead of being converted.
double dateOf(const Variant& v) {
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  return v.ToDate();
}

// Reads a required integer part for DateSerial and TimeSerial; a Null part raises instead of
// making the result Null.
int intArg(std::span<Variant> a, size_t i) {
  Variant v = val(a, i);
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  return v.ToInteger();
}

// The first-day argument is 1 when omitted, and 0 is also taken as 1. Anything outside 0 to 7
// raises InvalidProcedureCall.
int firstDayArg(std::span<Variant> a, size_t i) {
  int d = longArg(a, i, 1);
  if (d < 0 || d > 7) RaiseError(err::InvalidProcedureCall);
  return d == 0 ? 1 : d;
}

Variant fnNow(std::span<Variant>, BuiltinContext& ctx) { return Variant::Date(ctx.now()); }
// Date and Time read the same clock value as Now and keep only one part of it.
Variant fnDate(std::span<Variant>, BuiltinContext& ctx) { return Variant::Date(DatePart(ctx.now())); }
Variant fnTime(std::span<Variant>, BuiltinContext& ctx) { return Variant::Date(TimePart(ctx.now())); }
Variant fnTimer(std::span<Variant>, BuiltinContext& ctx) {
  // The time part is taken as a fraction of a day, so 0.5 becomes 43200 seconds since midnight.
  double seconds = TimePart(ctx.now()) * 86400.0;
  // Rounded to hundredths before narrowing to float, so 43200.126 becomes 43200.13.
  return Variant(static_cast<float>(std::round(seconds * 100.0) / 100.0));
}

// One template serves Year through Second: the member pointer picks which field of the split date
// comes back as a 16-bit integer, and Null passes through as Null.
template <int DateTimeParts::*Field>
Variant part(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  return Variant(static_cast<int16_t>(SplitOleDate(dateOf(v)).*Field));
}

Variant fnWeekday(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  // The first-day argument is read only after the Null check, so Weekday(Null, 9) returns Null
  // instead of raising.
  return Variant(static_cast<int16_t>(Weekday(dateOf(v), firstDayArg(a, 1))));
}

Variant fnDateSerial(std::span<Variant> a, BuiltinContext&) {
  // Any Null among the three parts raises, because intArg does not pass Null through.
  return Variant::Date(DateSerial(intArg(a, 0), intArg(a, 1), intArg(a, 2)));
}

Variant fnTimeSerial(std::span<Variant> a, BuiltinContext&) {
  return Variant::Date(TimeSerial(intArg(a, 0), intArg(a, 1), intArg(a, 2)));
}

Variant fnDateAdd(std::span<Variant> a, BuiltinContext&) {
  std::string interval = strArg(a, 0);
  Variant n = val(a, 1), d = val(a, 2);
  if (n.IsNull() || d.IsNull()) return Variant::Null();
  // A Null count or date makes the result Null; only the date goes through dateOf.
  return Variant::Date(qd::DateAdd(interval, n.ToDouble(), dateOf(d)));
}

Variant fnDateDiff(std::span<Variant> a, BuiltinContext&) {
  std::string interval = strArg(a, 0);
  Variant d1 = val(a, 1), d2 = val(a, 2);
  if (d1.IsNull() || d2.IsNull()) return Variant::Null();
  // The fourth argument is read only when both dates are non-Null, so a bad first-day value goes
  // unchecked when the result is Null.
  return Variant(qd::DateDiff(interval, dateOf(d1), dateOf(d2), firstDayArg(a, 3)));
}

// Counts from 1 and drops the time of day through floor: for February 1, floor(date) minus the
// serial of January 1 is 31, so the result is 32.
int dayOfYear(double date) {
  DateTimeParts p = SplitOleDate(date);
  return static_cast<int>(std::floor(date) - DateSerial(p.year, 1, 1)) + 1;
}

// Week of the year: week 1 holds January 1 (vbFirstJan1), or is the first week with
// four days of the year (vbFirstFourDays), or the first full week (vbFirstFullWeek).
int weekOfYear(double date, int firstDay, int firstWeek) {
  DateTimeParts p = SplitOleDate(date);
  double jan1 = DateSerial(p.year, 1, 1);
  int offset = Weekday(jan1, firstDay) - 1;  // days of the first partial week before Jan 1
  // Example: if January 1 is a Wednesday and the week starts on Sunday, offset is 3, and January 5
  // (day 5) gives (4 + 3) / 7 + 1 = 2, because that Sunday starts the second week.
  int week = (dayOfYear(date) - 1 + offset) / 7 + 1;
  // With four or more days before January 1 in its week, that week holds at most three days of the
  // new year, so under the four-days rule it does not count.
  if (firstWeek == 2 && offset >= 4) --week;
  // Under the full-week rule, any partial first week does not count.
  if (firstWeek == 3 && offset > 0) --week;
  // Week 0 means the date comes before the year's first counted week. Day 0 of January is the last
  // day of the previous year, so the date takes that day's week number.
  if (week == 0) return weekOfYear(DateSerial(p.year, 1, 0), firstDay, firstWeek);
  return week;
}

Variant fnDatePart(std::span<Variant> a, BuiltinContext&) {
  std::string interval = strArg(a, 0);
  // Lowercased so that "YYYY" and "yyyy" reach the same branch.
  for (auto& c : interval) c = AsciiLower(c);
  Variant v = val(a, 1);
  if (v.IsNull()) return Variant::Null();
  double d = dateOf(v);
  int firstDay = firstDayArg(a, 2);
  // Week-start rule: 0 and omitted both mean 1 (the January 1 rule), and 2 and 3 pick the other
  // two rules that weekOfYear knows.
  int firstWeek = longArg(a, 3, 1);
  if (firstWeek == 0) firstWeek = 1;
  if (firstWeek < 1 || firstWeek > 3) RaiseError(err::InvalidProcedureCall);
  DateTimeParts p = SplitOleDate(d);
  int r;
  // Each interval maps to one field or helper. For a quarter, (month - 1) / 3 + 1 sends May to 4 /
  // 3 + 1 = 2.
  if (interval == "yyyy") r = p.year;
  else if (interval == "q") r = (p.month - 1) / 3 + 1;
  else if (interval == "m") r = p.month;
  else if (interval == "y") r = dayOfYear(d);
  else if (interval == "d") r = p.day;
  else if (interval == "w") r = Weekday(d, firstDay);
  else if (interval == "ww") r = weekOfYear(d, firstDay, firstWeek);
  else if (interval == "h") r = p.hour;
  else if (interval == "n") r = p.minute;
  else if (interval == "s") r = p.second;
  else RaiseError(err::InvalidProcedureCall);
  return Variant(static_cast<int32_t>(r));
}

Variant fnDateValue(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  return Variant::Date(DatePart(dateOf(v)));
}

Variant fnTimeValue(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  if (v.IsNull()) return Variant::Null();
  return Variant::Date(TimePart(dateOf(v)));
}

Variant fnFormatDateTime(std::span<Variant> a, BuiltinContext&) {
  Variant v = val(a, 0);
  if (v.IsNull()) RaiseError(err::TypeMismatch);  // Null is no date to format
  double d = dateOf(v);
  // An omitted format means 0.
  int format = longArg(a, 1, 0);
  switch (format) {
    case 0: return Variant(FormatOleDate(d));
    case 1: {
      DateTimeParts p = SplitOleDate(d);
      char buf[64];
      // Builds weekday name, month name, day and year in English; Weekday(d, 1) makes index 0
      // Sunday, which matches kDays.
      std::snprintf(buf, sizeof buf, "%s, %s %d, %d", kDays[Weekday(d, 1) - 1], kMonths[p.month - 1], p.day, p.year);
      return Variant(buf);
    }
    case 2: return Variant(FormatShortDate(d));
    case 3: return Variant(FormatLongTime(d));
    case 4: {
      DateTimeParts p = SplitOleDate(d);
      char buf[16];
      // Two-digit hours and minutes with the seconds dropped: hour 9 and minute 5 give "09:05".
      std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
      return Variant(buf);
    }
    default: RaiseError(err::InvalidProcedureCall);
  }
}

Variant fnMonthName(std::span<Variant> a, BuiltinContext&) {
  int m = longArg(a, 0, 0);
  if (m < 1 || m > 12) RaiseError(err::InvalidProcedureCall);
  // Abbreviating keeps the first three characters of the English name, so "September" becomes
  // "Sep".
  bool abbreviate = has(a, 1) && val(a, 1).ToBool();
  std::string name = kMonths[m - 1];
  return Variant(abbreviate ? name.substr(0, 3) : name);
}

Variant fnWeekdayName(std::span<Variant> a, BuiltinContext&) {
  int w = longArg(a, 0, 0);
  if (w < 1 || w > 7) RaiseError(err::InvalidProcedureCall);
  bool abbreviate = has(a, 1) && val(a, 1).ToBool();
  int first = firstDayArg(a, 2);
  // Rotates by the first day: with first = 2, w = 1 gives index 1 (Monday), and w = 7 gives (6 +
  // 1) % 7 = 0 (Sunday).
  std::string name = kDays[(w - 1 + first - 1) % 7];
  return Variant(abbreviate ? name.substr(0, 3) : name);
}

}  // namespace

// Each row gives a builtin's name, its handler and the fewest and most arguments it takes; the
// all-null row ends the table.
const Builtin kDateBuiltins[] = {
    {"Now", fnNow, 0, 0, false},
    {"Date", fnDate, 0, 0, false},
    {"Time", fnTime, 0, 0, false},
    {"Timer", fnTimer, 0, 0, false},
    {"Year", part<&DateTimeParts::year>, 1, 1, false},
    {"Month", part<&DateTimeParts::month>, 1, 1, false},
    {"Day", part<&DateTimeParts::day>, 1, 1, false},
    {"Hour", part<&DateTimeParts::hour>, 1, 1, false},
    {"Minute", part<&DateTimeParts::minute>, 1, 1, false},
    {"Second", part<&DateTimeParts::second>, 1, 1, false},
    {"Weekday", fnWeekday, 1, 2, false},
    {"DateSerial", fnDateSerial, 3, 3, false},
    {"TimeSerial", fnTimeSerial, 3, 3, false},
    {"DateAdd", fnDateAdd, 3, 3, false},
    {"DateDiff", fnDateDiff, 3, 5, false},
    {"DatePart", fnDatePart, 2, 4, false},
    {"DateValue", fnDateValue, 1, 1, false},
    {"TimeValue", fnTimeValue, 1, 1, false},
    {"FormatDateTime", fnFormatDateTime, 1, 2, false},
    {"MonthName", fnMonthName, 1, 2, false},
    {"WeekdayName", fnWeekdayName, 1, 3, false},
    {nullptr, nullptr, 0, 0, false},
};

}  // namespace qd::vbs

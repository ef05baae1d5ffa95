/*
 * Converts OLE date doubles to and from calendar fields, adds and diffs dates by interval, formats
 * en-US date text and parses it back, and supplies a replaceable clock. Most paths map an OLE
 * value onto a continuous axis with LinearFromOle, round it to whole seconds, floor-split that
 * into a 1970-based day number and a time of day, and convert the day with CivilFromDays. The
 * reverse path adds kEpochShift to DaysFromCivil, adds the seconds, and maps back with
 * OleFromLinear. CheckedResult raises InvalidProcedureCall for results outside the range. Parsing
 * tokenizes first, takes out one time group, then reads the remaining numbers and month name. Now
 * and SetClockForTesting share a mutex-guarded clock slot.
 */
#include "platform/automation/ole_date.h"

#include <array>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

#include "base/text_compare.h"
#include "platform/automation/error.h"

namespace qd {
namespace {

// Days between 1970-01-01 and 1899-12-30 (the OLE epoch).
constexpr int64_t kEpochShift = 25569;
constexpr int64_t kSecondsPerDay = 86400;

// Rounds toward negative infinity, where plain division rounds toward zero: FloorDiv(-7, 2) is -3
// - 1 = -4. This keeps times before the epoch on the previous day.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// The result takes the sign of b, so FloorMod(-1, 7) is 6.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Proleptic Gregorian day number relative to 1970-01-01.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March so that a leap day falls at the end of the year; January and February
  // belong to the previous year. Eras are 400-year cycles of 146097 days, and 719468 is the day
  // count from 0000-03-01 to 1970-01-01. Trace for 1970-01-01: y 1969, era 4, yoe 369, doy 306,
  // doe 135080, then 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: (153 * monthIndex + 2) / 5 is the count of days before that
  // month, so January (index 10) starts at day 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Subtracting the leap days before doe turns it into a year of era in 0..399; the /36524 and
  // /146096 terms undo that for century years and for the era's last day.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted in the previous March-based year, so they get one year back.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12. Every caller checks the month or derives it with FloorMod before calling.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// An OLE date on a continuous time axis (days since the epoch, fraction forward).
double LinearFromOle(double d) {
  // Before the epoch the whole part counts back and the fraction counts forward. -1.25 (1899-12-29
  // 06:00) becomes -1 + (-1 + 1.25) = -0.75, which is 18 hours before the epoch.
  if (d >= 0) return d;
  double day = std::trunc(d);
  return day + (day - d);
}

// Inverse of LinearFromOle: -0.75 gives floor -1 and fraction 0.25, so the result is -1.25. Whole
// negative days come back unchanged.
double OleFromLinear(double t) {
  if (t >= 0) return t;
  double day = std::floor(t);
  double fraction = t - day;
  return fraction == 0 ? day : day - fraction;
}

// Linear seconds since the epoch, rounded to the second.
int64_t LinearSeconds(double date) { return std::llround(LinearFromOle(date) * kSecondsPerDay); }

// Seconds may be negative or longer than a day. They are added on the linear axis, so they roll
// into the day count: (0, 90000) gives 1 day 1 hour.
double OleFromDaysAndSeconds(int64_t days, int64_t seconds) {
  return OleFromLinear(static_cast<double>(days) + static_cast<double>(seconds) / kSecondsPerDay);
}

double CheckedResult(double date) {
  if (!IsValidOleDate(date)) RaiseError(err::InvalidProcedureCall);
  return date;
}

// 29 becomes 2029 and 30 becomes 1930. Negative years and years of 100 or more are left as they
// are.
int ExpandTwoDigitYear(int year) {
  if (year >= 0 && year < 30) return 2000 + year;
  if (year >= 30 && year < 100) return 1900 + year;
  return year;
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Each name is compared as a whole, case-insensitively, so "w" and "ww" stay distinct. An unknown
// name raises InvalidProcedureCall.
Interval ParseInterval(std::string_view s) {
  static constexpr std::array<std::pair<std::string_view, Interval>, 10> kIntervals = {{
      {"yyyy", Interval::Year},
      {"q", Interval::Quarter},
      {"m", Interval::Month},
      {"y", Interval::DayOfYear},
      {"d", Interval::Day},
      {"w", Interval::Weekday},
      {"ww", Interval::Week},
      {"h", Interval::Hour},
      {"n", Interval::Minute},
      {"s", Interval::Second},
  }};
  for (const auto& [name, interval] : kIntervals) {
    if (EqualsAsciiNoCase(s, name)) return interval;
  }
  RaiseError(err::InvalidProcedureCall);
}

// An empty function in this slot means the system clock. Reads and writes go through ClockMutex.
ClockFunction& ClockSlot() {
  static ClockFunction clock;
  return clock;
}
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

// Rejects NaN and infinities. The lower bound is inclusive. The exclusive upper bound of 2958466
// lets any time on 9999-12-31 through.
bool IsValidOleDate(double date) noexcept { return std::isfinite(date) && date >= kMinOleDate && date < 2958466.0; }

// Year and month are folded into one month count before splitting, so months roll over.
// DateSerial(2026, 13, 0) gives 2027-01 and then a day offset of -1, which is 2026-12-31. The year
// check keeps DaysFromCivil in range; CheckedResult enforces the date range itself.
double DateSerial(int year, int month, int day) {
  int64_t y = ExpandTwoDigitYear(year);
  int64_t months = y * 12 + (static_cast<int64_t>(month) - 1);
  int64_t yy = FloorDiv(months, 12);
  int64_t mm = FloorMod(months, 12) + 1;
  if (yy < 0 || yy > 20000) RaiseError(err::InvalidProcedureCall);
  int64_t days = DaysFromCivil(yy, mm, 1) + (static_cast<int64_t>(day) - 1) + kEpochShift;
  return CheckedResult(static_cast<double>(days));
}

// Negative totals fall before the epoch: TimeSerial(-1, 0, 0) is linear -1/24, which maps to OLE
// -1.9583, 1899-12-29 23:00.
double TimeSerial(int hour, int minute, int second) {
  int64_t seconds = int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
  return CheckedResult(OleFromDaysAndSeconds(0, seconds));
}

double MakeOleDate(const DateTimeParts& p) {
  // The month is tested before DaysInMonth is reached, so the table is never indexed out of range.
  // The year is left to CheckedResult.
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 ||
      p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59) {
    RaiseError(err::InvalidProcedureCall);
  }
  int64_t days = DaysFromCivil(p.year, p.month, p.day) + kEpochShift;
  return CheckedResult(OleFromDaysAndSeconds(days, p.hour * 3600 + p.minute * 60 + p.second));
}

DateTimeParts SplitOleDate(double date) {
  if (!IsValidOleDate(date)) RaiseError(err::InvalidProcedureCall);
  // Rounding to the second can carry into the next day: 0.9999999 rounds to 86400 seconds, which
  // is 1899-12-31 00:00:00.
  int64_t seconds = LinearSeconds(date);
  int64_t days = FloorDiv(seconds, kSecondsPerDay);
  int64_t rest = seconds - days * kSecondsPerDay;
  DateTimeParts p;
  // Turns the OLE day number into the 1970-based number that CivilFromDays expects.
  CivilFromDays(days - kEpochShift, p.year, p.month, p.day);
  p.hour = static_cast<int>(rest / 3600);
  p.minute = static_cast<int>(rest / 60 % 60);
  p.second = static_cast<int>(rest % 60);
  return p;
}

double CombineDateTime(double datePart, double timePart) noexcept {
  // Keeps the fraction counting forward on negative days: (-1, 0.25) gives -1.25.
  return datePart < 0 ? datePart - timePart : datePart + timePart;
}

double DatePart(double date) noexcept { return std::trunc(date); }

// The fabs keeps the time positive on negative dates: -1.25 gives 0.25. DatePart of the same value
// gives -1.
double TimePart(double date) noexcept { return std::fabs(date - std::trunc(date)); }

int Weekday(double date, int firstDayOfWeek) {
  if (firstDayOfWeek == 0) firstDayOfWeek = 1;
  if (firstDayOfWeek < 1 || firstDayOfWeek > 7) RaiseError(err::InvalidProcedureCall);
  // Uses the rounded seconds, so a time a fraction of a second before midnight counts as the next
  // day.
  int64_t day = FloorDiv(LinearSeconds(date), kSecondsPerDay);
  int sundayBased = static_cast<int>(FloorMod(day + 6, 7)) + 1;  // the epoch was a Saturday
  // Re-bases the Sunday-based number. Date 0 is a Saturday (7); with Monday (2) first, this gives
  // (7 - 2 + 7) % 7 + 1 = 6.
  return (sundayBased - firstDayOfWeek + 7) % 7 + 1;
}

double DateAdd(std::string_view interval, double number, double date) {
  Interval kind = ParseInterval(interval);
  // The 1e9 limit keeps n * 3600 and the day sums well inside int64. nearbyint rounds halves to
  // even under the default rounding mode, so 2.5 becomes 2.
  if (!std::isfinite(number) || std::fabs(number) > 1e9) RaiseError(err::InvalidProcedureCall);
  auto n = static_cast<int64_t>(std::nearbyint(number));
  if (!IsValidOleDate(date)) RaiseError(err::InvalidProcedureCall);
  int64_t seconds = LinearSeconds(date);
  int64_t days = FloorDiv(seconds, kSecondsPerDay);
  int64_t timeOfDay = seconds - days * kSecondsPerDay;
  switch (kind) {
    case Interval::Year:
    case Interval::Quarter:
    case Interval::Month: {
      int64_t months = kind == Interval::Year ? n * 12 : kind == Interval::Quarter ? n * 3 : n;
      // Uses the same second-rounded fields as the split above, so the calendar day matches days.
      DateTimeParts p = SplitOleDate(date);
      int64_t total = int64_t{p.year} * 12 + (p.month - 1) + months;
      int64_t y = FloorDiv(total, 12);
      int m = static_cast<int>(FloorMod(total, 12)) + 1;
      if (y < 100 || y > 9999) RaiseError(err::InvalidProcedureCall);
      // Clamps to the end of the month: 2024-01-31 plus 1 month gives February and min(31, 29) =
      // 29. The time of day is kept.
      int d = std::min(p.day, DaysInMonth(static_cast<int>(y), m));
      return CheckedResult(OleFromDaysAndSeconds(DaysFromCivil(y, m, d) + kEpochShift, timeOfDay));
    }
    case Interval::DayOfYear:
    case Interval::Day:
    // "y", "d" and "w" all add plain days; "w" does not skip weekends.
    case Interval::Weekday: return CheckedResult(OleFromDaysAndSeconds(days + n, timeOfDay));
    case Interval::Week: return CheckedResult(OleFromDaysAndSeconds(days + 7 * n, timeOfDay));
    // Days are already included in seconds, so the base day is 0 and hours roll across midnight.
    case Interval::Hour: return CheckedResult(OleFromDaysAndSeconds(0, seconds + 3600 * n));
    case Interval::Minute: return CheckedResult(OleFromDaysAndSeconds(0, seconds + 60 * n));
    case Interval::Second: return CheckedResult(OleFromDaysAndSeconds(0, seconds + n));
  }
  RaiseError(err::InvalidProcedureCall);
}

// Counts the interval boundaries crossed, not the elapsed units: 2025-12-31 to 2026-01-01 is 1
// year. The split calls raise for dates out of range.
int64_t DateDiff(std::string_view interval, double date1, double date2, int firstDayOfWeek) {
  Interval kind = ParseInterval(interval);
  if (firstDayOfWeek == 0) firstDayOfWeek = 1;
  if (firstDayOfWeek < 1 || firstDayOfWeek > 7) RaiseError(err::InvalidProcedureCall);
  DateTimeParts a = SplitOleDate(date1);
  DateTimeParts b = SplitOleDate(date2);
  int64_t s1 = LinearSeconds(date1), s2 = LinearSeconds(date2);
  int64_t d1 = FloorDiv(s1, kSecondsPerDay), d2 = FloorDiv(s2, kSecondsPerDay);
  switch (kind) {
    case Interval::Year: return int64_t{b.year} - a.year;
    case Interval::Quarter:
      return (int64_t{b.year} * 4 + (b.month - 1) / 3) - (int64_t{a.year} * 4 + (a.month - 1) / 3);
    case Interval::Month: return (int64_t{b.year} * 12 + b.month) - (int64_t{a.year} * 12 + a.month);
    case Interval::DayOfYear:
    case Interval::Day: return d2 - d1;
    // Whole 7-day spans elapsed. The division truncates toward zero, so 13 days gives 1 and -13
    // gives -1.
    case Interval::Weekday: return (d2 - d1) / 7;
    case Interval::Week: {
      // Count week starts crossed: shift each day back to its week's first day.
      auto weekStart = [&](int64_t day) {
        int sundayBased = static_cast<int>(FloorMod(day + 6, 7)) + 1;
        // Steps back to the first day of the week. Saturday followed by Sunday with Sunday first
        // gives week starts 7 days apart, so the result is 1.
        return day - (sundayBased - firstDayOfWeek + 7) % 7;
      };
      return (weekStart(d2) - weekStart(d1)) / 7;
    }
    // Floor division counts hour marks crossed: 10:59:59 to 11:00:00 is 1.
    case Interval::Hour: return FloorDiv(s2, 3600) - FloorDiv(s1, 3600);
    case Interval::Minute: return FloorDiv(s2, 60) - FloorDiv(s1, 60);
    case Interval::Second: return s2 - s1;
  }
  RaiseError(err::InvalidProcedureCall);
}

// --- text ------------------------------------------------------------------------

std::string FormatShortDate(double date) {
  DateTimeParts p = SplitOleDate(date);
  // No zero padding is used, so 2026-01-05 is "1/5/2026".
  return std::to_string(p.month) + '/' + std::to_string(p.day) + '/' + std::to_string(p.year);
}

std::string FormatLongTime(double date) {
  DateTimeParts p = SplitOleDate(date);
  // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
  int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", hour12, p.minute, p.second, p.hour < 12 ? "AM" : "PM");
  return buf;
}

std::string FormatOleDate(double date) {
  DateTimeParts p = SplitOleDate(date);
  bool noTime = p.hour == 0 && p.minute == 0 && p.second == 0;
  // The day 1899-12-30 counts as no date and is tested first, so date 0 formats as "12:00:00 AM"
  // rather than as a date.
  bool noDate = p.year == 1899 && p.month == 12 && p.day == 30;
  if (noDate) return FormatLongTime(date);
  if (noTime) return FormatShortDate(date);
  return FormatShortDate(date) + ' ' + FormatLongTime(date);
}

namespace {

struct DateToken {
  enum Kind { Number, Word } kind;
  std::string_view text;
  int value = 0;   // numbers
  // Blanks only set ' ' while no other separator has been seen. A later '/', '-', ':', '.' or ','
  // replaces the blank.
  char after = 0;  // separator right after the token ('\0' at the end)
};

int MonthFromName(std::string_view w) {
  static constexpr std::array<std::string_view, 12> kMonths = {"january",   "february", "march",    "april",
                                                               "may",       "june",     "july",     "august",
                                                               "september", "october",  "november", "december"};
  for (int i = 0; i < 12; ++i) {
    std::string_view full = kMonths[static_cast<size_t>(i)];
    if (EqualsAsciiNoCase(w, full)) return i + 1;
    // A three-letter prefix matches, and "sept" also matches September. 0 means the word is not a
    // month.
    if (w.size() == 3 && EqualsAsciiNoCase(w, full.substr(0, 3))) return i + 1;
    if (i == 8 && EqualsAsciiNoCase(w, "sept")) return 9;
  }
  return 0;
}

bool IsDayName(std::string_view w) {
  static constexpr std::array<std::string_view, 7> kDays = {"sunday",   "monday", "tuesday", "wednesday",
                                                            "thursday", "friday", "saturday"};
  for (std::string_view d : kDays) {
    if (EqualsAsciiNoCase(w, d) || (w.size() == 3 && EqualsAsciiNoCase(w, d.substr(0, 3)))) return true;
  }
  return false;
}

bool Tokenize(std::string_view s, std::vector<DateToken>& out) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      size_t start = i;
      int64_t v = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        // Stops very long digit runs early and keeps the value within int.
        if (v > 100000) return false;
        ++i;
      }
      out.push_back({DateToken::Number, s.substr(start, i - start), static_cast<int>(v)});
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      size_t start = i;
      while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) ++i;
      out.push_back({DateToken::Word, s.substr(start, i - start)});
    } else if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back().after == 0) out.back().after = ' ';
      ++i;
    } else if (c == '/' || c == '-' || c == ':' || c == '.' || c == ',') {
      // The first separator after a token other than blanks counts; two in a row are not a date.
      if (out.empty() || (out.back().after != 0 && out.back().after != ' ')) return false;
      out.back().after = c;
      ++i;
    } else {
      return false;
    }
  }
  // Input that is empty or all blanks is not a date.
  return !out.empty();
}

}  // namespace

bool TryParseOleDate(std::string_view text, double& out) noexcept {
  // Any raise from the calls below, such as SplitOleDate(Now()), is turned into false. out is
  // written only on success.
  try {
    std::vector<DateToken> tokens;
    if (!Tokenize(text, tokens)) return false;

    // Time: h:mm[:ss] [AM|PM] or h AM|PM.
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    std::vector<DateToken> rest;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const DateToken& t = tokens[i];
      // A number starts the time when it is followed by ':' and another number, or directly by AM
      // or PM. Only the first such group is taken; all other tokens go to rest in their order.
      bool timeStart = t.kind == DateToken::Number && !hasTime &&
                       ((t.after == ':' && i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::Number) ||
                        (i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::Word &&
                         (EqualsAsciiNoCase(tokens[i + 1].text, "AM") || EqualsAsciiNoCase(tokens[i + 1].text, "PM"))));
      if (!timeStart) {
        rest.push_back(t);
        continue;
      }
      hasTime = true;
      hour = t.value;
      size_t j = i + 1;
      if (t.after == ':') {
        minute = tokens[j].value;
        // tokens[j] exists because timeStart required a number after the ':'. Minutes and seconds
        // allow at most two digits.
        if (tokens[j].text.size() > 2) return false;
        if (tokens[j].after == ':') {
          if (++j >= tokens.size() || tokens[j].kind != DateToken::Number || tokens[j].text.size() > 2) return false;
          second = tokens[j].value;
        }
        ++j;
      }
      if (j < tokens.size() && tokens[j].kind == DateToken::Word &&
          (EqualsAsciiNoCase(tokens[j].text, "AM") || EqualsAsciiNoCase(tokens[j].text, "PM"))) {
        if (hour < 1 || hour > 12) return false;
        bool pm = EqualsAsciiNoCase(tokens[j].text, "PM");
        // 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes 15.
        hour = hour % 12 + (pm ? 12 : 0);
        ++j;
      }
      if (hour > 23 || minute > 59 || second > 59) return false;
      // The loop's ++i then resumes after the last token the time used.
      i = j - 1;
    }

    // Date: numbers and at most one month name (day names are ignored).
    int month = 0;
    // Points into rest, which is not changed again, so the pointers stay valid.
    std::vector<const DateToken*> numbers;
    for (const DateToken& t : rest) {
      if (t.kind == DateToken::Word) {
        if (IsDayName(t.text)) continue;
        int m = MonthFromName(t.text);
        // A word that is neither a day name nor a month, or a second month name, fails the parse.
        if (!m || month) return false;
        month = m;
      } else {
        numbers.push_back(&t);
      }
    }
    // A number counts as a year when it has three or more digits ("0026" does) or is above 31.
    auto isYear = [](const DateToken* t) { return t->text.size() >= 3 || t->value > 31; };
    int year = -1, day = 0;
    bool hasDate = true;
    if (month) {
      // "December 13, 2026", "13 Dec 2026", "2026 Dec 13", "Dec 2026", "Dec 13"
      const DateToken* yearToken = nullptr;
      if (numbers.size() == 2) {
        bool firstIsYear = isYear(numbers[0]);
        // When the first number is not a year, the second one is taken as the year: "13 Dec 2026"
        // gives day 13.
        yearToken = firstIsYear ? numbers[0] : numbers[1];
        day = firstIsYear ? numbers[1]->value : numbers[0]->value;
      } else if (numbers.size() == 1) {
        if (isYear(numbers[0])) {
          yearToken = numbers[0];
          // A month name with a year alone means the first of that month: "Dec 2026" is
          // 2026-12-01.
          day = 1;
        } else {
          day = numbers[0]->value;
        }
      } else {
        return false;
      }
      if (yearToken) {
        year = yearToken->value;
        // Only one- and two-digit text is expanded. "026" stays 26 and fails the year range later.
        if (yearToken->text.size() <= 2) year = ExpandTwoDigitYear(year);
      }
    } else if (numbers.size() == 3) {
      if (isYear(numbers[0])) {  // yyyy-mm-dd
        year = numbers[0]->value;
        month = numbers[1]->value;
        day = numbers[2]->value;
      } else {  // m/d/y
        month = numbers[0]->value;
        day = numbers[1]->value;
        year = numbers[2]->value;
        if (numbers[2]->text.size() <= 2) year = ExpandTwoDigitYear(year);
      }
    } else if (numbers.size() == 2) {
      if (isYear(numbers[1])) {  // m/yyyy
        month = numbers[0]->value;
        year = numbers[1]->value;
        day = 1;
      } else if (isYear(numbers[0])) {  // yyyy/m
        year = numbers[0]->value;
        month = numbers[1]->value;
        day = 1;
      } else {  // m/d of this year
        month = numbers[0]->value;
        day = numbers[1]->value;
      }
    } else if (numbers.empty() && hasTime) {
      // A time alone lies on day 0, 1899-12-30.
      hasDate = false;
    } else {
      return false;
    }

    double datePart = 0;
    if (hasDate) {
      if (year < 0) year = SplitOleDate(Now()).year;
      // en-US reads month first; a first number above 12 is taken as the day.
      if (month > 12 && day >= 1 && day <= 12) std::swap(month, day);
      if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
      }
      datePart = static_cast<double>(DaysFromCivil(year, month, day) + kEpochShift);
    }
    // Dates before the epoch give a negative day, and OleFromLinear keeps the time counting
    // forward there.
    out = OleFromDaysAndSeconds(static_cast<int64_t>(datePart), hour * 3600 + minute * 60 + second);
    return true;
  } catch (...) {
    return false;
  }
}

// --- clock ---------------------------------------------------------------------

double Now() {
  {
    std::lock_guard lock(ClockMutex());
    // The test clock is called while the mutex is held, and its value is returned as is.
    if (ClockSlot()) return ClockSlot()();
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + kEpochShift;
  // Integer division truncates the nanoseconds to whole milliseconds.
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + (ts.tv_nsec / 1000000) / 1000.0;
  return static_cast<double>(days) + seconds / kSecondsPerDay;
}

void SetClockForTesting(ClockFunction clock) {
  std::lock_guard lock(ClockMutex());
  // An empty function puts Now back on the system clock.
  ClockSlot() = std::move(clock);
}

}  // namespace qd

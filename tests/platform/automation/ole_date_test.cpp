/*
 * Checks the serial date helpers: the whole part counts days from day 0 (1899-12-30) and the
 * fraction is the time of day. Covered here: normalization of overflowing fields, two-digit years,
 * calendar arithmetic, US English parsing, text round trips and an injectable clock.
 */
#include <gtest/gtest.h>

#include "platform/automation/ole_date.h"
#include "platform/automation/variant.h"
#include "tests/support/error_number.h"

using qd::Variant;
using qd::testing::ErrorNumberOf;

TEST(OleDate, SerialRolloverAndNegativeDates) {
  EXPECT_EQ(qd::DateSerial(1899, 12, 30), 0);
  // Day 2, because 1900-01-01 is two days after day 0.
  EXPECT_EQ(qd::DateSerial(1900, 1, 1), 2);
  // Month 13 rolls over to January of the next year.
  EXPECT_EQ(qd::DateSerial(2026, 13, 1), qd::DateSerial(2027, 1, 1));
  // Day 0 means the last day of the previous month, here 2026-02-28.
  EXPECT_EQ(qd::DateSerial(2026, 3, 0), qd::DateSerial(2026, 2, 28));
  // Two-digit years map into a century: 24 becomes 2024 and 99 becomes 1999.
  EXPECT_EQ(qd::DateSerial(24, 1, 1), qd::DateSerial(2024, 1, 1));
  EXPECT_EQ(qd::DateSerial(99, 1, 1), qd::DateSerial(1999, 1, 1));
  // Year 10000 is out of range and raises 5.
  EXPECT_EQ(ErrorNumberOf([] { qd::DateSerial(10000, 1, 1); }), 5);

  // -1.25 is 1899-12-29 06:00: the fraction counts forward.
  qd::DateTimeParts p = qd::SplitOleDate(-1.25);
  EXPECT_EQ(p.year, 1899);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
  EXPECT_DOUBLE_EQ(qd::MakeOleDate({1899, 12, 29, 6, 0, 0}), -1.25);
  // Hour -1 steps back from day 0 to 23:00 of the previous day.
  EXPECT_DOUBLE_EQ(qd::TimeSerial(-1, 0, 0), -1 - 23.0 / 24);  // 1899-12-29 23:00
  EXPECT_EQ(qd::Weekday(qd::DateSerial(2026, 12, 13)), 1);     // a Sunday
  EXPECT_EQ(qd::Weekday(qd::DateSerial(2026, 12, 13), 2), 7);  // Monday first
}

TEST(OleDate, AddAndDiff) {
  double jan31 = qd::DateSerial(2024, 1, 31);
  // Adding a month to January 31 clamps to the last day of February, which is the 29th in leap
  // year 2024.
  EXPECT_EQ(qd::DateAdd("m", 1, jan31), qd::DateSerial(2024, 2, 29));
  EXPECT_EQ(qd::DateAdd("yyyy", -1, jan31), qd::DateSerial(2023, 1, 31));
  EXPECT_EQ(qd::DateAdd("d", 1, jan31), qd::DateSerial(2024, 2, 1));
  // 36 hours add 1.5 days.
  EXPECT_DOUBLE_EQ(qd::DateAdd("h", 36, jan31), jan31 + 1.5);
  // January 31 to March 1, 2024 spans 30 days.
  EXPECT_EQ(qd::DateDiff("d", jan31, qd::DateSerial(2024, 3, 1)), 30);
  // Months count calendar boundaries crossed, so dates one day apart still differ by 1.
  EXPECT_EQ(qd::DateDiff("m", qd::DateSerial(2024, 1, 31), qd::DateSerial(2024, 2, 1)), 1);
  EXPECT_EQ(qd::DateDiff("yyyy", qd::DateSerial(2024, 12, 31), qd::DateSerial(2025, 1, 1)), 1);
  // Saturday to the following Sunday crosses one week boundary.
  EXPECT_EQ(qd::DateDiff("ww", qd::DateSerial(2026, 12, 12), qd::DateSerial(2026, 12, 13)), 1);  // Sat -> Sun
  EXPECT_EQ(ErrorNumberOf([] { qd::DateAdd("x", 1, 0); }), 5);
}

TEST(OleDate, ParseEnUsForms) {
  double expectedDate = qd::DateSerial(2026, 12, 13);
  double expectedTime = qd::TimeSerial(15, 30, 35);
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12/13/2026", expectedDate},
      {"12/13/26", expectedDate},
      {"2026-12-13", expectedDate},
      {"2026/12/13", expectedDate},
      {"December 13, 2026", expectedDate},
      {"13 Dec 2026", expectedDate},
      {"dec 13 2026", expectedDate},
      {"13/12/2026", expectedDate},  // month above 12: read as day/month
      {"12/13/2026 3:30:35 PM", expectedDate + expectedTime},
      {"2026-12-13 15:30:35", expectedDate + expectedTime},
      {"3:30:35 PM", expectedTime},
      {"15:30", qd::TimeSerial(15, 30, 0)},
      {"12 AM", 0},
      {"3 pm", qd::TimeSerial(15, 0, 0)},
  };
  for (const auto& c : cases) {
    double d = -1;
    // d starts at -1 so a success that leaves it unset fails the comparison.
    ASSERT_TRUE(qd::TryParseOleDate(c.text, d)) << c.text;
    EXPECT_NEAR(d, c.value, 1e-9) << c.text;
  }
  // Rejected: an impossible day, hour 25, four parts, both fields above 12, minute 60, a bare
  // number and an unknown month name.
  for (const char* bad : {"", "hello", "2/30/2026", "25:00", "1/2/3/4", "13/13/2026", "3:60", "12", "Smarch 3 2020"}) {
    double d;
    EXPECT_FALSE(qd::TryParseOleDate(bad, d)) << bad;
  }
}

TEST(OleDate, TextRoundTrips) {
  for (double d : {qd::DateSerial(2026, 12, 13) + qd::TimeSerial(15, 30, 35), qd::DateSerial(100, 1, 1),
                   qd::DateSerial(9999, 12, 31) + qd::TimeSerial(23, 59, 59), qd::TimeSerial(0, 0, 1),
                   qd::DateSerial(1850, 6, 1) + qd::TimeSerial(6, 0, 0)}) {
    // Formats the date as text and parses it back, which must restore the value within 1e-9.
    Variant text(Variant::Date(d).ToString());
    EXPECT_NEAR(text.ToDate(), d, 1e-9) << text.AsString();
    EXPECT_TRUE(qd::IsDate(text));
  }
  // A plain number converts to a date as the same serial value.
  EXPECT_DOUBLE_EQ(Variant(45000).ToDate(), 45000);
}

TEST(OleDate, ClockCanBeFixed) {
  double fixed = qd::DateSerial(2026, 12, 13) + qd::TimeSerial(8, 0, 0);
  // Replaces the clock so Now and the defaulted year become fixed.
  qd::SetClockForTesting([fixed] { return fixed; });
  EXPECT_EQ(qd::Now(), fixed);
  double d;
  // Text without a year takes the year from the clock, here 2026.
  ASSERT_TRUE(qd::TryParseOleDate("3/4", d));  // month/day of the current year
  EXPECT_EQ(d, qd::DateSerial(2026, 3, 4));
  // nullptr restores the real clock.
  qd::SetClockForTesting(nullptr);
  EXPECT_NE(qd::Now(), fixed);
}

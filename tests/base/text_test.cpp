// Trimming with the caller's characters, splitting and the ASCII helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/number_text.h"
#include "base/text.h"

namespace qd {
namespace {

// One row of the trim table: the input, the characters to strip, and the expected results of Trim,
// TrimLeft and TrimRight.
struct TrimCase {
  const char* text;
  std::string_view chars;
  const char* both;
  const char* left;
  const char* right;
};

TEST(Text, TrimStripsOnlyTheGivenCharacters) {
  const TrimCase cases[] = {
      {"  a b  ", " ", "a b", "a b  ", "  a b"},
      {"\t a \t", " ", "\t a \t", "\t a \t", "\t a \t"},  // spaces only: tabs stay
      {"\t a \r\n", kWhitespace, "a", "a \r\n", "\t a"},
      {" \t\v\f\r\n", kWhitespace, "", "", ""},
      {"", kWhitespace, "", "", ""},
      {"   ", " ", "", "", ""},
      {"x", " ", "x", "x", "x"},
      {"\t key = v \t", kSpacesAndTabs, "key = v", "key = v \t", "\t key = v"},
      {" \xC3\xA9 ", " ", "\xC3\xA9", "\xC3\xA9 ", " \xC3\xA9"},
  };
  // Each row goes through all three functions. The quoted input in the failure message shows
  // leading and trailing blanks that would otherwise be invisible.
  for (const TrimCase& c : cases) {
    EXPECT_EQ(Trim(c.text, c.chars), c.both) << '"' << c.text << '"';
    EXPECT_EQ(TrimLeft(c.text, c.chars), c.left) << '"' << c.text << '"';
    EXPECT_EQ(TrimRight(c.text, c.chars), c.right) << '"' << c.text << '"';
  }
}

// Trailing spaces, tabs and a final carriage return are removed. A carriage return at the start is
// kept, so the section line comes back whole.
TEST(Text, TrimLineKeepsALeadingCarriageReturn) {
  EXPECT_EQ(TrimLine("  key=value \t\r"), "key=value");
  EXPECT_EQ(TrimLine("\r[Section]"), "\r[Section]");
  EXPECT_EQ(TrimLine(" \t\r"), "");
}

TEST(Text, IsBlank) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\r\n"));
  EXPECT_FALSE(IsBlank(" x "));
  EXPECT_TRUE(IsBlank("   ", " "));
  // With a set of only a space, the tab makes the text count as not blank.
  EXPECT_FALSE(IsBlank(" \t ", " "));
}

struct SplitCase {
  const char* text;
  const char* delimiter;
  std::vector<std::string> parts;
};

TEST(Text, Split) {
  const SplitCase cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,,b,", ",", {"a", "", "b", ""}},
      {"", ",", {""}},
      {"abc", "", {"abc"}},  // an empty delimiter gives the whole text
      {"a--b---c", "--", {"a", "b", "-c"}},
      {"A,a", "a", {"A,", ""}},  // exact match, with case
  };
  // Matches are consumed left to right, so in "a--b---c" the first two dashes of the run of three
  // form the delimiter and "-c" remains.
  for (const SplitCase& c : cases) EXPECT_EQ(Split(c.text, c.delimiter), c.parts) << c.text << " / " << c.delimiter;
}

TEST(Text, AsciiHelpers) {
  EXPECT_EQ(AsciiUpper(std::string("sqloledb.1 \xC3\xA9")), "SQLOLEDB.1 \xC3\xA9");
  EXPECT_EQ(AsciiUpper('z'), 'Z');
  // '{' comes just after 'z' in ASCII, so it checks the upper edge of the letter range.
  EXPECT_EQ(AsciiUpper('{'), '{');
  EXPECT_EQ(AsciiLower('A'), 'a');
  EXPECT_TRUE(IsAsciiDigit('0'));
  EXPECT_TRUE(IsAsciiDigit('9'));
  EXPECT_FALSE(IsAsciiDigit('a'));
  // '/' comes just before '0' in ASCII, so it checks the lower edge of the digit range.
  EXPECT_FALSE(IsAsciiDigit('/'));
}

TEST(Text, TwoDigits) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(59), "59");
  // Values are padded to at least two digits but never cut, so 2024 keeps all four digits.
  EXPECT_EQ(TwoDigits(2024), "2024");
}

}  // namespace
}  // namespace qd

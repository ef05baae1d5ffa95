// Case-insensitive comparison, search and replacement (simple Unicode case folding):
// the ASCII fast paths must agree with the general folding, including the characters
// outside ASCII that fold into it.
#include <gtest/gtest.h>

#include <string>

#include "platform/automation/text_compare.h"

namespace qd {
namespace {

struct FindCase {
  const char* text;
  const char* needle;
  size_t from;
  size_t expected;  // byte offset or npos
};

TEST(TextCompare, FindNoCase) {
  constexpr size_t npos = std::string::npos;
  const FindCase cases[] = {
      {"Hello World", "world", 0, 6},
      {"Hello World", "WORLD", 7, npos},
      {"abcABC", "C", 3, 5},
      {"abc", "", 2, 2},
      {"abc", "abcd", 0, npos},
      {"%1 and %2", "%2", 0, 7},
      {"Caf\xC3\xA9 au lait", "CAF\xC3\x89", 0, 0},        // é / É
      {"na\xC3\xAFve NA\xC3\x8FVE", "\xC3\xAFve", 3, 9},    // search from a later offset
      {"\xE2\x84\xAA" "elvin", "kelvin", 0, 0},             // Kelvin sign folds to k
      {"kelvin", "\xE2\x84\xAA", 0, 0},
      {"stra\xC3\x9F" "e", "STRASSE", 0, npos},            // simple folding: no ß -> ss
      {"\xCE\xA3\xCE\xBF\xCF\x82", "\xCF\x83", 0, 0},      // Σος: σ matches Σ
      {"\xCE\xA3\xCE\xBF\xCF\x82", "\xCF\x83", 1, 4},      // ... and final ς
      {"a\xFF" "bc", "BC", 0, 2},                           // a stray byte is one character
  };
  for (const FindCase& c : cases)
    EXPECT_EQ(FindNoCase(c.text, c.needle, c.from), c.expected) << c.text << " / " << c.needle;
}

TEST(TextCompare, ReplaceNoCase) {
  EXPECT_EQ(ReplaceNoCase("a-B-b-c", "b", "x"), "a-x-x-c");
  EXPECT_EQ(ReplaceNoCase("%1%11", "%1", "<v>"), "<v><v>1");
  EXPECT_EQ(ReplaceNoCase("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceNoCase("\xC3\x89t\xC3\xA9", "\xC3\xA9", "e"), "ete");
  EXPECT_EQ(ReplaceNoCase("Stra\xC3\x9F" "e", "STRASSE", "x"), "Stra\xC3\x9F" "e");
}

TEST(TextCompare, CompareNoCase) {
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_LT(CompareNoCase("abc", "abd"), 0);
  EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
  EXPECT_EQ(CompareNoCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0);
  EXPECT_TRUE(EqualsNoCase("\xE2\x84\xAA", "k"));
  EXPECT_FALSE(EqualsAsciiNoCase("\xE2\x84\xAA", "k"));
}

}  // namespace
}  // namespace qd

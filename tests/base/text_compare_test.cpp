// Case-insensitive comparison, search and replacement (simple Unicode case folding):
// the ASCII fast paths must agree with the general folding, including the characters
// outside ASCII that fold into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_compare.h"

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
      {"Caf\xC3\xA9 au lait", "CAF\xC3\x89", 0, 0},       // é / É
      {"na\xC3\xAFve NA\xC3\x8FVE", "\xC3\xAFve", 3, 9},  // search from a later offset
      {"\xE2\x84\xAA"
       "elvin",
       "kelvin", 0, 0},  // Kelvin sign folds to k
      {"kelvin", "\xE2\x84\xAA", 0, 0},
      {"stra\xC3\x9F"
       "e",
       "STRASSE", 0, npos},                            // simple folding: no ß -> ss
      {"\xCE\xA3\xCE\xBF\xCF\x82", "\xCF\x83", 0, 0},  // Σος: σ matches Σ
      {"\xCE\xA3\xCE\xBF\xCF\x82", "\xCF\x83", 1, 4},  // ... and final ς
      {"a\xFF"
       "bc",
       "BC", 0, 2},  // a stray byte is one character
  };
  for (const FindCase& c : cases)
    EXPECT_EQ(FindNoCase(c.text, c.needle, c.from), c.expected) << c.text << " / " << c.needle;
}

TEST(TextCompare, ReplaceNoCase) {
  EXPECT_EQ(ReplaceNoCase("a-B-b-c", "b", "x"), "a-x-x-c");
  EXPECT_EQ(ReplaceNoCase("%1%11", "%1", "<v>"), "<v><v>1");
  EXPECT_EQ(ReplaceNoCase("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceNoCase("\xC3\x89t\xC3\xA9", "\xC3\xA9", "e"), "ete");
  EXPECT_EQ(ReplaceNoCase("Stra\xC3\x9F"
                          "e",
                          "STRASSE", "x"),
            "Stra\xC3\x9F"
            "e");
}

TEST(TextCompare, CompareNoCase) {
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_LT(CompareNoCase("abc", "abd"), 0);
  EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
  EXPECT_EQ(CompareNoCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0);
  EXPECT_TRUE(EqualsNoCase("\xE2\x84\xAA", "k"));
  EXPECT_FALSE(EqualsAsciiNoCase("\xE2\x84\xAA", "k"));
}

// The case rule: simple folding, one code point to one, the same for every function.
struct RuleCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(TextCompare, CaseRuleIsSimpleFoldingCodePointByCodePoint) {
  const RuleCase cases[] = {
      {"Customer Name", "customer NAME", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"", "", true},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true},                // ÉTÉ / été
      {"\xC3\x84pfel", "\xC3\xA4PFEL", true},                          // Äpfel
      {"\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x82", true},  // ΣΟΣ / σος (final sigma)
      {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80", true},  // МИР / мир
      {"\xE2\x84\xAA", "K", true},                                     // Kelvin sign
      {"\xC5\xBF", "S", true},                                         // long s
      {"stra\xC3\x9F"
       "e",
       "STRASSE", false},                 // ß is not "ss"
      {"\xEF\xAC\x81le", "FILE", false},  // the ligature ﬁ is not "fi"
      {"stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E",
       true},
      {"a\xFF", "A\xFF", true},  // a stray byte stays itself
      {"a\xFF", "a", false},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(CompareNoCase(c.a, c.b) == 0, c.equal) << c.a << " / " << c.b;
    if (c.equal) {
      EXPECT_EQ(FindNoCase(c.a, c.b), 0u) << c.a << " / " << c.b;
      EXPECT_TRUE(StartsWithNoCase(c.a, c.b)) << c.a << " / " << c.b;
      EXPECT_TRUE(EndsWithNoCase(c.a, c.b)) << c.a << " / " << c.b;
    }
  }
}

TEST(TextCompare, FoldCaseIsAMapKeyWithoutCase) {
  EXPECT_EQ(FoldCase("HKEY_Local_Machine\\Software"), "hkey_local_machine\\software");
  EXPECT_EQ(FoldCase("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(FoldCase("\xCE\xA3\xCE\x9F\xCF\x82"), FoldCase("\xCF\x83\xCE\xBF\xCE\xA3"));
  EXPECT_EQ(FoldCase("\xE2\x84\xAA"), "k");
  EXPECT_EQ(FoldCase("Stra\xC3\x9F"
                     "e"),
            "stra\xC3\x9F"
            "e");  // no expansion to "ss"
  EXPECT_EQ(FoldCodePoint(U'\u212A'), U'k');
  EXPECT_EQ(FoldCodePoint(U'\u00C9'), U'\u00E9');
}

TEST(TextCompare, OrderWithoutCase) {
  EXPECT_LT(CompareNoCase("apple", "BANANA"), 0);
  EXPECT_GT(CompareNoCase("Banana", "apple"), 0);
  EXPECT_LT(CompareNoCase("\xC3\xA9"
                          "a",
                          "\xC3\x89"
                          "B"),
            0);                           // éa < ÉB after folding
  EXPECT_LT(CompareBinary("B", "a"), 0);  // binary: "B" < "a"
  EXPECT_GT(CompareStrings("B", "a", CompareMode::Text), 0);
  EXPECT_LT(CompareStrings("B", "a", CompareMode::Binary), 0);
}

struct ReplaceCase {
  const char* text;
  const char* find;
  const char* with;
  const char* expected;
};

TEST(TextCompare, ReplaceNoCaseTable) {
  const ReplaceCase cases[] = {
      {"aaa", "aa", "b", "ba"},  // left to right, not overlapping
      {"AAAA", "aa", "-", "--"},
      {"abc", "", "x", "abc"},  // empty needle: nothing changes
      {"", "a", "x", ""},
      {"C:\\DATA\\x.txt", "c:\\data", "D:\\new", "D:\\new\\x.txt"},
      {"\xE2\x84\xAA"
       "m and km",
       "KM", "[km]", "[km] and [km]"},                              // Kelvin sign: 3 bytes replaced
      {"\xCE\xA3\xCE\xBF\xCF\x82", "\xCF\x83", "s", "s\xCE\xBFs"},  // Σ and ς both match σ
      {"x\xC3\x89y", "\xC3\xA9", "", "xy"},
  };
  for (const ReplaceCase& c : cases)
    EXPECT_EQ(ReplaceNoCase(c.text, c.find, c.with), c.expected) << c.text << " / " << c.find;
}

struct AffixCase {
  const char* text;
  const char* affix;
  bool starts;
  bool ends;
};

TEST(TextCompare, StartsAndEndsWithNoCase) {
  const AffixCase cases[] = {
      {"Report.LOG", "report", true, false},
      {"Report.LOG", ".log", false, true},
      {"abc", "", true, true},
      {"", "", true, true},
      {"", "a", false, false},
      {"ab", "abc", false, false},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T", true, false},
      {"\xC3\x89t\xC3\xA9", "T\xC3\x89", false, true},
      {"5 \xE2\x84\xAA", " k", false, true},  // the last two characters, not the last two bytes
      {"\xE2\x84\xAA"
       "elvin",
       "KE", true, false},
      {"x.log", "X.LOG", true, true},
  };
  for (const AffixCase& c : cases) {
    EXPECT_EQ(StartsWithNoCase(c.text, c.affix), c.starts) << c.text << " / " << c.affix;
    EXPECT_EQ(EndsWithNoCase(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
  }
}

TEST(TextCompare, SplitNoCase) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitNoCase("a LEFT JOIN b left join c", "left join"), (V{"a ", " b ", " c"}));
  EXPECT_EQ(SplitNoCase("abc", ""), (V{"abc"}));
  EXPECT_EQ(SplitNoCase("", "|"), (V{""}));
  EXPECT_EQ(SplitNoCase("|a||", "|"), (V{"", "a", "", ""}));
  EXPECT_EQ(SplitNoCase("x\xC3\x89y\xC3\xA9z", "\xC3\xA9"), (V{"x", "y", "z"}));
}

}  // namespace
}  // namespace qd

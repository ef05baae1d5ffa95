// The Windows file-name wildcard: "*" and "?" only, brackets literal, without case.
#include <gtest/gtest.h>

#include "base/wildcard.h"

namespace qd {
namespace {

struct WildcardCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(Wildcard, MatchesAsWindowsFileNames) {
  const WildcardCase cases[] = {
      // Brackets stand for themselves (no character classes).
      {"report[1].log", "*[1].log", true},
      {"report1.log", "*[1].log", false},
      {"a[b].txt", "a[b].txt", true},
      {"ab.txt", "a[b].txt", false},
      {"a].txt", "a].txt", true},
      // ? is exactly one character, also outside ASCII.
      {"a1.txt", "a?.txt", true},
      {"a.txt", "a?.txt", false},
      {"a12.txt", "a?.txt", false},
      {"\xC3\xA9t\xC3\xA9.txt", "?t?.txt", true},
      {"\xE2\x82\xAC", "?", true},
      // * is any run, also none.
      {"", "*", true},
      {"anything.at.all", "*", true},
      {"data.csv", "*.csv", true},
      {"data.csv.bak", "*.csv", false},
      {"abcabc", "*abc", true},
      {"mississippi", "m*iss*pi", true},
      {"mississippi", "m*iss*x", false},
      {"x", "**x**", true},
      // A trailing ".*" also matches a name without that extension.
      {"README", "*.*", true},
      {"report", "report.*", true},
      {"report.txt", "report.*", true},
      {"reportx", "report.*", false},
      // Without case, by the case rule.
      {"DATA.CSV", "*.csv", true},
      {"\xC3\x89T\xC3\x89.TXT", "\xC3\xA9t\xC3\xA9.*", true},
      {"\xE2\x84\xAA"
       "elvin.dat",
       "k*", true},
      {"stra\xC3\x9F"
       "e",
       "STRASSE", false},
      // Other characters are literal.
      {"a\\b", "a\\b", true},
      {"a.b", "a\\b", false},
      {"", "?", false},
      {"", "", true},
      {"a", "", false},
  };
  for (const WildcardCase& c : cases)
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(Wildcard, HasWildcard) {
  EXPECT_TRUE(HasWildcard("*.log"));
  EXPECT_TRUE(HasWildcard("a?c"));
  EXPECT_FALSE(HasWildcard("a[1].log"));
  EXPECT_FALSE(HasWildcard(""));
}

}  // namespace
}  // namespace qd

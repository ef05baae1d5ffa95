#include "common/string_manipulation.h"

#include <vector>

#include "common/cqd_string.h"
#include "platform/automation/safe_array.h"
#include "tests/support/common_fixture.h"

namespace qd {
namespace {

using testing::CommonFixture;
using StringManipulationTest = CommonFixture;

Variant Array(std::vector<Variant> items) { return Variant(SafeArray::FromVector(std::move(items))); }

TEST(CQdStringTest, FillsPlaceholdersFromTheLastArgumentDown) {
  struct Case {
    const char* templ;
    const char* marker;
    std::vector<Variant> args;
    const char* expected;
  };
  const Case cases[] = {
      {"%1 of %2", "", {Variant(5), Variant(10)}, "5 of 10"},
      {"%1%11", "", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, "ak"},
      {"%1/%2", "", {"%2", "x"}, "%2/x"},     // a value holding a placeholder is not filled again
      {"#1-#1", "#", {"a#1b"}, "a#1b-a#1b"},  // values holding the marker keep it
      {"%1 and %3", "", {"x"}, "x and %3"},   // placeholders without an argument stay
      {"[%1]", "", {Variant::Null()}, "[]"},  // Null as empty text
      {"v1 V1", "v", {"z"}, "z z"},           // the marker matches without case
      {"%1", "", {"QdPx9821VarArgPlaceHolder7643"}, "QdPx9821VarArgPlaceHolder7643"},
  };
  for (const Case& c : cases) {
    CQdString s(c.templ, c.marker);
    EXPECT_EQ(s.FormatString(c.args), c.expected) << c.templ;
    EXPECT_EQ(s.FormatStringVar(Array(c.args)), c.expected) << c.templ;
  }
}

TEST(CQdStringTest, ArrayIndexDecidesThePlaceholder) {
  // Element i fills marker + (i + 1), whatever the lower bound.
  Variant shifted(SafeArray::FromVector({Variant("a"), Variant("b")}, 1));
  EXPECT_EQ(CQdString("%1|%2|%3").FormatStringVar(shifted), "%1|a|b");
  EXPECT_THROW(CQdString("%1").FormatStringVar(Variant("not an array")), AutomationError);
}

TEST(StringLibraryTest, UrlEncodeAndDecode) {
  struct Case {
    const char* text;
    const char* urlEncoded;
    const char* uriEncoded;
  };
  const Case cases[] = {
      {"a b&c", "a%20b%26c", "a%20b%26c"},
      {"a(b)*", "a%28b%29%2A", "a(b)*"},
      {"=", "%3D", "%3D"},
      {"\n", "%0A", "%0A"},
      {"!'-._~", "%21%27%2D%2E%5F%7E", "!'-._~"},
      {"\xC3\xA9", "%E9", "%E9"},  // é has the ANSI code E9
      {"\xCE\xB1", "%3F", "%3F"},  // Greek alpha has none: the replacement "?"
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QdStrMan_UrlEncode(c.text), c.urlEncoded) << c.text;
    EXPECT_EQ(QdStrMan_EncodeURIComponent(c.text), c.uriEncoded) << c.text;
  }
  EXPECT_EQ(EncodeString("a b", 2), "a b");
  EXPECT_EQ(URLEncodeChar(" ", 7), "%07");

  const std::pair<const char*, const char*> decodes[] = {
      {"a+b%41%zz%", "a bA%zz%"},
      {"%4G", "\x04"},   // the reading stops at G; the escape still takes three characters
      {"%00x", "%00x"},  // 0 is not a character: the "%" stays
      {"%e9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"a%2", "a\x02"},
      {"%", "%"},
  };
  for (const auto& [text, expected] : decodes) EXPECT_EQ(QdStrMan_UrlDecode(text), expected) << text;
}

TEST(StringLibraryTest, AffixesStripAndSurround) {
  EXPECT_EQ(QdStrMan_StripTrailing(" File.LOG ", ".log"), "File");
  EXPECT_EQ(QdStrMan_StripLeading("  ..x.. ", "."), ".x..");
  EXPECT_EQ(QdStrMan_StripLeading("   ", "x"), "");
  EXPECT_EQ(QdStrMan_StripTrailing("\xC3\x89T\xC3\x89", "\xC3\xA9"), "\xC3\x89T");  // É ends with é, without case

  struct Surround {
    const char* text;
    bool check;
    const char* expected;
    bool checkAfter;
  };
  const Surround cases[] = {
      {"'a'", true, "'a'", true},
      {"'a'", false, "''a''", false},
      {"a'", true, "'a'", true},
      {"", true, "''", false},  // an empty text turns the check off
  };
  for (const Surround& c : cases) {
    bool check = c.check;
    EXPECT_EQ(QdStrMan_SurroundString(c.text, "'", check), c.expected) << c.text;
    EXPECT_EQ(check, c.checkAfter) << c.text;
  }

  EXPECT_TRUE(QdStrMan_StartsWith("ABC", "ab"));
  EXPECT_TRUE(QdStrMan_EndsWith("ABC", ""));
  EXPECT_FALSE(QdStrMan_EndsWith("c", "abc"));
  EXPECT_EQ(QdStrMan_EnsurePrefix("\\x", "\\"), "\\x");
  EXPECT_EQ(QdStrMan_EnsureSuffix("C:\\x", "\\"), "C:\\x\\");
  EXPECT_EQ(QdStrMan_BracketName(" name "), "[name]");
  EXPECT_EQ(QdStrMan_BracketName("[name]"), "[name]");
  EXPECT_EQ(QdStrMan_EscapeQuotes(Variant("O'Neil''s")), "O''Neil''''s");
  EXPECT_EQ(QdStrMan_EscapeQuotes(Variant::Null()), "");
}

TEST(StringLibraryTest, FieldsNulsAndReplacements) {
  EXPECT_EQ(QdStrMan_GetField("\\\\srv\\data", 3, "\\"), "srv");
  EXPECT_EQ(QdStrMan_GetField("\\\\srv\\data", 4, "\\"), "data");
  EXPECT_EQ(QdStrMan_GetField("\\\\srv\\data", 5, "\\"), "");
  EXPECT_EQ(QdStrMan_GetField("aXbxc", 3, "x"), "c");
  EXPECT_EQ(QdStrMan_GetField("a", 0, ","), "");

  std::string buffer = "abc" + std::string(252, '\0');
  EXPECT_EQ(QdStrMan_GetNullTerminatedString(buffer), "abc");

  EXPECT_EQ(QdStrMan_ReplaceStringVar("  x  ", Variant(), Variant()), "x");
  EXPECT_EQ(QdStrMan_ReplaceStringVar(" A-b ", Array({"a", "B"}), Array({"1", Variant::Null()})), "1-");

  // A non-pair element repeats the previous pair; a pair's missing replacement is empty.
  Variant pairs = Array({Array({"x", "y"}), Variant("not a pair"), Array({"Q"})});
  EXPECT_EQ(QdStrMan_ReplaceStrings("xXqz", pairs), "yyz");
  EXPECT_EQ(QdStrMan_ReplaceStrings("   ", pairs), "   ");
}

TEST_F(StringManipulationTest, FailuresAreReportedAsTheTableSays) {
  // Fewer replacements than finds: logged without a line number, empty result.
  EXPECT_EQ(QdStrMan_ReplaceStringVar("abc", Array({"a", "b"}), Array({"1"})), "");
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, QdEventError);  // the error's text makes it type 1
  EXPECT_TRUE(events[0].text.starts_with(".QdStrMan_ReplaceStringVar\tError: #9\t")) << events[0].text;
  EXPECT_FALSE(IsErrorPending(CurrentError()));

  // A pair list holding a value without text: logged with its step and raised on.
  os::ClearCapturedApplicationEvents();
  Variant pairs = Array({Array({Variant::Nothing(), "x"})});
  EXPECT_THROW(QdStrMan_ReplaceStrings("abc", pairs), AutomationError);
  events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].text.starts_with(".QdStrMan_ReplaceStrings, @Line#30\t")) << events[0].text;
}

}  // namespace
}  // namespace qd

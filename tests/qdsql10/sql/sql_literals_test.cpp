// What counts as one literal, a literal list, an allowed operator and a safe identifier.
#include <gtest/gtest.h>

#include "qdsql10/sql/sql_literals.h"

namespace qd::testing {
namespace {

using namespace basSqlLiterals;

// IsSingleLiteral accepts one number, one quoted or N-quoted string with inner quotes doubled, one
// #date#, or one ODBC {d} or {ts} escape. It rejects empty text, anything after the literal, an
// unbalanced quote as in 'a'', hex numbers and a statement separator.
TEST(SqlLiteralsTest, SingleLiterals) {
  struct Case {
    const char* text;
    bool literal;
  };
  const Case cases[] = {
      {"-5555", true},
      {"1.5e3", true},
      {"12", true},
      {"'O''Brien'", true},
      {"N'x'", true},
      {"#2024-01-31#", true},
      {"{d '2024-01-31' }", true},
      {"{ts '2024-01-31 10:00:00' }", true},
      {"", false},
      {"1 OR 1=1", false},
      {"'a' OR 'b'='b'", false},
      {"'a''", false},
      {"#1# OR #2#", false},
      {"{d 'x' } OR 1=1", false},
      {"0x10", false},
      {"1;DROP TABLE t", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSingleLiteral(c.text), c.literal) << c.text;
  // Wraps the text in quotes and doubles each inner quote: a'b gives 'a''b'.
  EXPECT_EQ(EscapedTextLiteral("a'b"), "'a''b'");
}

// The values a date, time or number field accepts in a condition.
TEST(SqlLiteralsTest, DateAndNumberValues) {
  // In every case here, a value accepted on a date field is also accepted on a time field; a bare
  // time such as 14:30 is accepted only as a time.
  struct Case {
    const char* text;
    bool date;  // on a date or date-and-time field
    bool time;  // on a time field
  };
  // Rejected values include the compact 20260331, 2026-02-29 in a non-leap year, month 13, the T
  // separator, day-first 31/01/2024, hour 25 and 13:00 PM. A valid date wrapped in quotes, # or an
  // ODBC escape is still accepted, but not with text after it.
  const Case cases[] = {
      {"2026-03-01", true, true},
      {" 2026-3-1 ", true, true},
      {"2026/3/7", true, true},
      {"3/31/2026", true, true},
      {"2026-03-01 10:30", true, true},
      {"2026-03-01 10:30:05", true, true},
      {"3/31/2026 2:30:05 PM", true, true},
      {"2024-02-29", true, true},
      {"14:30", false, true},
      {"2:30 pm", false, true},
      {"20260331", false, false},
      {"2026-03-01 And 20260331", false, false},
      {"not a date", false, false},
      {"", false, false},
      {"2026-02-29", false, false},
      {"2026-13-01", false, false},
      {"2026-03-01T10:30", false, false},
      {"31/01/2024", false, false},
      {"2026-03-01 25:00", false, false},
      {"13:00 PM", false, false},
      {"'2026-03-01'", true, true},
      {"#3/31/2026#", true, true},
      {"{d '2026-03-01' }", true, true},
      {"{ts '2026-03-01 10:30:00' }", true, true},
      {"#not a date#", false, false},
      {"{d 'x' }", false, false},
      {"'2026-03-01' OR 1=1", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDateValueText(c.text, false), c.date) << c.text;
    EXPECT_EQ(IsDateValueText(c.text, true), c.time) << c.text;
  }
  // A quoted number counts as a number; a comma decimal and hex do not.
  for (const char* number : {"12", "-1.5", "2e3", " 7 ", "'12'"}) EXPECT_TRUE(IsNumberValueText(number)) << number;
  for (const char* text : {"12abc", "", "1 OR 1=1", "'x'", "0x10", "1,5"})
    EXPECT_FALSE(IsNumberValueText(text)) << text;
}

// A list needs parentheses around one or more literals with no empty item. Commas inside quotes,
// as in 'a,b', do not split items, and a subquery or trailing text is refused.
TEST(SqlLiteralsTest, LiteralLists) {
  struct Case {
    const char* text;
    bool list;
  };
  const Case cases[] = {
      {"(3,7)", true}, {"( 3 , 'a,b' , N'c''d' )", true}, {"(3)", true},         {"()", false},
      {"(3,)", false}, {"(3) OR (1=1)", false},           {"(SELECT 1)", false}, {"3,7", false},
      {"('a)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLiteralList(c.text), c.list) << c.text;
}

TEST(SqlLiteralsTest, OperatorsAndIdentifiers) {
  // Operators match without case and with extra blanks inside or around them, e.g. "Not  Like" and
  // " In ".
  for (const char* op : {"=", "<>", "!=", "<=", "like", "Not  Like", " In ", "NOT IN", "Is Not", "Between", "Contains",
                         "update", "Not Between", "is null", "Is Not  Null"})
    EXPECT_TRUE(IsAllowedOperator(op)) << op;
  // "NOT" alone is refused, as is any operator with text after it.
  for (const char* op : {"", "= 1 OR 1", "==", "LIKE '%'--", "; DROP", "NOT"})
    EXPECT_FALSE(IsAllowedOperator(op)) << op;

  struct Case {
    const char* name;
    const char* safe;
  };
  // SafeIdentifier keeps a name that is already bracketed, part by part or with ]] inside.
  // Otherwise it wraps the whole text and doubles each ]. So "[]" becomes "[" + "[]]" + "]", and
  // the injection text turns into one bracketed name.
  const Case cases[] = {
      {"tTitle", "[tTitle]"},
      {"[tTitle]", "[tTitle]"},
      {"[t].[c]", "[t].[c]"},
      {"a]b", "[a]]b]"},
      {"[x] OR 1=1 --[y]", "[[x]] OR 1=1 --[y]]]"},
      {"[a]]b]", "[a]]b]"},
      {"[]", "[[]]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeIdentifier(c.name), c.safe) << c.name;
}

// Contains finds its value literally, in each provider's escape form.
TEST(SqlLiteralsTest, ContainsPatternEscapesWildcardsByProvider) {
  struct Case {
    const char* text;
    int32_t provider;
    const char* pattern;
  };
  // Quotes are doubled for every provider. Bracket escapes appear for providers 1 and 2: [_] and
  // [[] on 1, and [%] and [_] on 2, where a backslash stays as it is. Provider 3 uses a backslash
  // and an ESCAPE clause and leaves brackets alone. For example, the text 50%_\' on provider 3
  // becomes '%50\%\_\\''%' ESCAPE '\'.
  const Case cases[] = {
      {"O'Brien", 1, "'%O''Brien%'"},  {"O'Brien", 2, "'%O''Brien%'"},
      {"O'Brien", 3, "'%O''Brien%'"},  {"%", 2, "'%[%]%'"},
      {"a_b[c", 1, "'%a[_]b[[]c%'"},   {"[x]", 3, "'%[x]%'"},
      {"%", 3, "'%\\%%' ESCAPE '\\'"}, {"50%_\\'", 3, "'%50\\%\\_\\\\''%' ESCAPE '\\'"},
      {"C:\\x_", 2, "'%C:\\x[_]%'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ContainsPattern(c.text, c.provider), c.pattern) << c.text << c.provider;
}

// A value put into a configuration template is kept when the template holds
// one literal; anything that leaves the template's quotes is not.
TEST(SqlLiteralsTest, TemplateAroundOneLiteral) {
  struct Case {
    const char* formatted;
    const char* filledTemplate;
    bool kept;
  };
  // Kept only when the formatted text equals the template with %1 replaced by one literal. A value
  // that closes the quote or adds OR fails, and so does a template whose surrounding text differs
  // (DATE against DATETIME) or that has no %1.
  const Case cases[] = {
      {"CONVERT(DATETIME, '2024-01-31', 120)", "CONVERT(DATETIME, '%1', 120)", true},
      {"CONVERT(DATETIME, '2024' OR 1=1 --', 120)", "CONVERT(DATETIME, '%1', 120)", false},
      {"CONVERT(DATETIME, 2024, 120)", "CONVERT(DATETIME, %1, 120)", true},
      {"CONVERT(DATETIME, 1 OR 1=1, 120)", "CONVERT(DATETIME, %1, 120)", false},
      {"{d '2024-01-31' }", "{d '%1' }", true},
      {"CONVERT(DATE, '2024-01-31', 120)", "CONVERT(DATETIME, '%1', 120)", false},
      {"x", "no placeholder", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTemplateAroundLiteral(c.formatted, c.filledTemplate), c.kept) << c.formatted;
}

}  // namespace
}  // namespace qd::testing

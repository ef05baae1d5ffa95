// What counts as one literal, a literal list, an allowed operator and a safe identifier.
#include <gtest/gtest.h>

#include "qdsql10/sql/sql_literals.h"

namespace qd::testing {
namespace {

using namespace basSqlLiterals;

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
  EXPECT_EQ(EscapedTextLiteral("a'b"), "'a''b'");
}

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
  for (const char* op :
       {"=", "<>", "!=", "<=", "like", "Not  Like", " In ", "NOT IN", "Is Not", "Between", "Contains", "update"})
    EXPECT_TRUE(IsAllowedOperator(op)) << op;
  for (const char* op : {"", "= 1 OR 1", "==", "LIKE '%'--", "; DROP", "NOT"})
    EXPECT_FALSE(IsAllowedOperator(op)) << op;

  struct Case {
    const char* name;
    const char* safe;
  };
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

}  // namespace
}  // namespace qd::testing

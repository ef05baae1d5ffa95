// Conditions give the same rows on PostgreSQL as on SQLite for the same data:
// every operator, every field type, NULL, quotes, wildcards, Unicode, dates,
// the two-step join across schemas, choices by ID and by value.
#include "postgres_fixture.h"

namespace qd::testing {
namespace {

// An empty subclass, so the row cases get their own test name over the shared fixture.
class PostgresRowsTest : public PostgresFixture {};

TEST_F(PostgresRowsTest, ConditionsSelectTheRowsSqliteSelects) {
  // Comes before any query because SetUp returns without loading either project when there is no
  // shared server.
  QD_REQUIRE_POSTGRES(server);
  // Each case has a name for the failure message, the conditions in query order, and the expected
  // IDs in the format Ids returns, with a trailing comma.
  struct Case {
    const char* name;
    std::vector<Cond> rows;
    const char* ids;  // what both must select
    // Only the choice-by-value case sets this; Ids passes it on to the engine.
    bool byValue = false;
  };
  // The expected IDs follow from the kData rows. "choice contains by ID" with "o" matches all
  // three status names, so every row with a status (all but row 4) is selected. "two-step
  // department is null" gives 4 and 8, because row 4 has no user and row 8's user has no
  // department. "text <" with "disk" gives only row 7: without case, 'back...' sorts before "disk"
  // and 'Disk 50%_full' sorts after it.
  const Case cases[] = {
      {"number =", {{1, "=", "3"}}, "3,"},
      {"number <>", {{1, "<>", "3", "AND"}, {1, "<", "6"}}, "1,2,4,5,"},
      {"number <", {{1, "<", "3"}}, "1,2,"},
      {"number >", {{1, ">", "6"}}, "7,8,"},
      {"number <=", {{1, "<=", "2"}}, "1,2,"},
      {"number >=", {{1, ">=", "7"}}, "7,8,"},
      {"number in", {{1, "In", "(2,4,9)"}}, "2,4,"},
      {"number not in", {{1, "Not In", "(1,2,3,4,5)"}}, "6,7,8,"},
      {"number between", {{1, "Between", "2 AND 4"}}, "2,3,4,"},
      {"number not between", {{1, "Not Between", "2 AND 7"}}, "1,8,"},
      {"decimal <", {{9, "<", "1"}}, "2,5,"},
      {"decimal =", {{9, "=", "12.5"}}, "1,"},
      {"text = without case", {{2, "=", "vpn"}}, "4,"},
      {"text = upper case data", {{2, "=", "Mail Quota"}}, "2,"},
      {"text <>", {{2, "<>", "VPN", "AND"}, {1, "<", "4"}}, "1,2,3,"},
      {"text <", {{2, "<", "disk"}}, "7,"},
      {"text like", {{2, "Like", "mail%"}}, "2,8,"},
      {"text not like", {{2, "Not Like", "%a%"}}, "3,4,"},
      {"text like with underscore wildcard", {{2, "Like", "vp_"}}, "4,"},
      {"contains without case", {{2, "Contains", "MAIL"}}, "2,8,"},
      {"contains a percent sign and underscore", {{2, "Contains", "50%_"}}, "3,"},
      {"contains a lone underscore matches only it", {{2, "Contains", "_"}}, "3,"},
      {"contains a quote", {{2, "Contains", "O'Brien's"}}, "5,"},
      {"contains a backslash", {{2, "Contains", "back\\slash"}}, "7,"},
      {"contains brackets", {{2, "Contains", "[brackets]"}}, "7,"},
      {"text = with quotes", {{2, "=", "O'Brien's laptop"}}, "5,"},
      {"unicode =", {{2, "=", "Grüße aus Köln – ünïcödé"}}, "6,"},
      {"unicode contains", {{2, "Contains", "Köln"}}, "6,"},
      {"text in", {{2, "In", "('VPN','Printer jam')"}}, "1,4,"},
      {"text is null never", {{2, "Is", "Null"}}, ""},
      {"date =", {{3, "=", "2024-02-01"}}, "2,8,"},
      {"date m/d/yyyy", {{3, "=", "2/29/2024"}}, "3,"},
      {"date <", {{3, "<", "2024-01-31"}}, "5,7,"},
      {"date >=", {{3, ">=", "2024-02-29"}}, "3,6,"},
      {"date between", {{3, "Between", "2024-01-01 AND 2024-01-31"}}, "1,7,"},
      {"date is null", {{3, "Is", "Null"}}, "4,"},
      {"date is not null count", {{3, "Is Not", "Null", "AND"}, {1, ">", "6"}}, "7,8,"},
      {"date-time >", {{10, ">", "2024-02-01 12:00:00"}}, "2,3,6,"},
      {"date-time <=", {{10, "<=", "2024-01-15 08:00:00"}}, "5,7,"},
      {"yes/no true", {{5, "=", "true"}}, "1,3,5,7,"},
      {"yes/no No", {{5, "=", "No"}}, "2,4,6,"},
      {"yes/no is null", {{5, "Is", "Null"}}, "8,"},
      {"choice by ID", {{4, "=", "closed"}}, "2,6,"},
      {"choice by ID <>", {{4, "<>", "Open"}}, "2,5,6,7,"},
      {"choice ID as value type 5", {{4, "=", "102", "", 0, 0, 5}}, "5,7,"},
      {"choice contains by ID", {{4, "Contains", "o"}}, "1,2,3,5,6,7,8,"},
      {"choice by value", {{4, "=", "Closed"}}, "2,6,", true},
      {"choice relational (choice order)", {{4, ">", "Open"}}, "2,6,"},
      {"choice is null", {{4, "Is", "Null"}}, "4,"},
      {"linked user", {{6, "=", "bob stone"}}, "2,6,"},
      {"two-step department", {{8, "=", "Support"}}, "1,3,5,7,"},
      {"two-step department contains", {{8, "Contains", "net"}}, "2,6,"},
      {"two-step department is null", {{8, "Is", "Null"}}, "4,8,"},
      {"nested groups",
       {{2, "Contains", "mail", "OR", 0, 1}, {3, "<", "2024-01-01", "AND", 1, 0}, {1, ">", "7", "OR"}, {5, "=", "1"}},
       "1,3,5,7,8,"},
      {"unknown operator never true", {{1, "=1 OR 1", "1"}}, ""},
      {"a date that is no date never true", {{3, "=", "2024-02-30"}}, ""},
      {"hostile text stays a text", {{2, "=", "x' OR '1'='1"}}, ""},
  };
  // SQLite runs first, so when the checks run, lastSql_ holds the PostgreSQL query for the same
  // case.
  for (const Case& c : cases) {
    std::string lite = SqliteIds(c.rows, c.byValue);
    std::string pg = PostgresIds(c.rows, c.byValue);
    // Both checks are needed. Engines that agree on the wrong rows fail the second check, and a
    // correct PostgreSQL answer next to a different SQLite one fails the first.
    EXPECT_EQ(pg, lite) << c.name << "\n" << lastSql_;
    EXPECT_EQ(pg, c.ids) << c.name << "\n" << lastSql_;
  }
}

}  // namespace
}  // namespace qd::testing

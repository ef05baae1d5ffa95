// SQL written for SQL Server as a PostgreSQL store runs it: brackets become
// double quotes, bare words spelled as a mixed-case name of the catalog are
// quoted, and nothing inside literals, quoted names or comments changes.
#include <gtest/gtest.h>

#include "host/postgres_statement.h"
#include "host/utilities.h"

namespace qd::testing {
namespace {

TEST(SqlServerTextOnPostgresTest, QuotesBracketsAndCatalogNamesOnly) {
  const PostgresNames names = {"tblUser", "tName", "fDeleted", "tUserName", "nID", "nPrimaryEmp", "Order", "N", "A"};
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      // The macro library's shapes.
      {"SELECT tName FROM [tblUser] WHERE fDeleted = 0 AND tUserName ='alee'",
       "SELECT \"tName\" FROM \"tblUser\" WHERE \"fDeleted\" = 0 AND \"tUserName\" ='alee'"},
      {"SELECT B.Department FROM [tblUser] AS A LEFT JOIN [tblUser_Employment] AS B ON A.nPrimaryEmp=B.nCompositeID",
       "SELECT B.Department FROM \"tblUser\" AS \"A\" LEFT JOIN \"tblUser_Employment\" AS B ON "
       "\"A\".\"nPrimaryEmp\"=B.nCompositeID"},
      {"SELECT nID FROM tblUser WHERE tName=N'Ann'", "SELECT \"nID\" FROM \"tblUser\" WHERE \"tName\"=N'Ann'"},
      // Literals keep every character, names and brackets included.
      {"SELECT 1 WHERE tName = 'tName [tblUser] \"x\" it''s -- no'",
       "SELECT 1 WHERE \"tName\" = 'tName [tblUser] \"x\" it''s -- no'"},
      {"SELECT E'tName\\' [x]' , tName", "SELECT E'tName\\' [x]' , \"tName\""},
      {"SELECT $$tName [x] ' $$, $q$ nID $$ $q$, tName FROM t WHERE nID = $1",
       "SELECT $$tName [x] ' $$, $q$ nID $$ $q$, \"tName\" FROM t WHERE \"nID\" = $1"},
      // Quoted names and comments are left alone; other cases and longer words are not names.
      {"SELECT \"tName\", \"[tblUser]\" FROM t", "SELECT \"tName\", \"[tblUser]\" FROM t"},
      {"SELECT tname, TNAME, tNames, tName2 FROM t", "SELECT tname, TNAME, tNames, tName2 FROM t"},
      {"SELECT 1 -- tName [x]\nFROM tblUser /* nID ' */ WHERE nID = 1e5",
       "SELECT 1 -- tName [x]\nFROM \"tblUser\" /* nID ' */ WHERE \"nID\" = 1e5"},
      // SQL Server's reserved words stay keywords even when a column is so named.
      {"SELECT [Order] FROM t ORDER BY [Order]", "SELECT \"Order\" FROM t ORDER BY \"Order\""},
      {"SELECT x FROM t Order BY x", "SELECT x FROM t Order BY x"},
      // Parameters and variables keep their names; brackets with quotes and "]]" inside.
      {"SELECT @tName, :nID, ? FROM [a]]b] WHERE [say \"hi\"] = 1",
       "SELECT @tName, :nID, ? FROM \"a]b\" WHERE \"say \"\"hi\"\"\" = 1"},
      // Unclosed runs reach the server unchanged.
      {"SELECT 'tName", "SELECT 'tName"},
      {"SELECT tName FROM [tblUser", "SELECT \"tName\" FROM [tblUser"},
      {"SELECT /* tName", "SELECT /* tName"},
      // Non-ASCII words are words: not split in the middle.
      {"SELECT tNameé, Grüße FROM t", "SELECT tNameé, Grüße FROM t"},
  };
  for (const Case& c : cases) {
    const std::string once = PostgresStatement(c.sql, names);
    EXPECT_EQ(once, c.expected) << c.sql;
    // Running twice changes nothing more (the library's own statements are
    // already in PostgreSQL's quoting when they reach the store).
    EXPECT_EQ(PostgresStatement(once, names), once) << c.sql;
  }
}

TEST(SqlServerTextOnPostgresTest, WithoutNamesOnlyBracketsChange) {
  EXPECT_EQ(PostgresIdentifiers("SELECT tName FROM [tblUser] WHERE x = '[y]'"),
            "SELECT tName FROM \"tblUser\" WHERE x = '[y]'");
  EXPECT_EQ(SqlForProvider("SELECT tName FROM [tblUser]", 2), "SELECT tName FROM [tblUser]");
}

}  // namespace
}  // namespace qd::testing

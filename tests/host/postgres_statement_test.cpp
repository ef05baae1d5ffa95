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

TEST(SqlServerTextOnPostgresTest, TopBecomesLimitOnlyWhereItMeansTheSame) {
  const PostgresNames names = {"tURL", "tblWebViews", "nFeatureId"};
  struct Case {
    const char* sql;
    const char* expected;  // nullptr: unchanged (the server refuses TOP)
  };
  const Case cases[] = {
      // The web-view URL macro's statement.
      {"SELECT TOP 1 [tURL] FROM [tblWebViews] WHERE [nFeatureId]=7 AND [nProjectID]=1",
       "SELECT \"tURL\" FROM \"tblWebViews\" WHERE \"nFeatureId\"=7 AND \"nProjectID\"=1 LIMIT 1"},
      {"select distinct top (25) tURL from t order by tURL;",
       "select distinct \"tURL\" from t order by \"tURL\" LIMIT 25;"},
      {"SELECT ALL TOP 3 x FROM t -- last\n;  ", "SELECT ALL x FROM t LIMIT 3 -- last\n;  "},
      {"SELECT TOP 2 x FROM t WHERE s = 'TOP 2 ; UNION' /* FOR */",
       "SELECT x FROM t WHERE s = 'TOP 2 ; UNION' LIMIT 2 /* FOR */"},
      // A whole parenthesised subquery takes its own LIMIT; the outer query keeps its shape.
      {"SELECT x FROM t WHERE y IN (SELECT TOP 1 y FROM u ORDER BY z) ORDER BY x",
       "SELECT x FROM t WHERE y IN (SELECT y FROM u ORDER BY z LIMIT 1) ORDER BY x"},
      {"SELECT TOP 5 a FROM (SELECT TOP 1 a FROM u) AS s", "SELECT a FROM (SELECT a FROM u LIMIT 1) AS s LIMIT 5"},
      {"SELECT TOP 1 f(a, (b)) FROM t", "SELECT f(a, (b)) FROM t LIMIT 1"},
      // Forms whose LIMIT would not mean the same, or that are not a whole number: left alone.
      {"SELECT TOP 10 PERCENT x FROM t", nullptr},
      {"SELECT TOP 1 WITH TIES x FROM t ORDER BY x", nullptr},
      {"SELECT TOP 1 x FROM t UNION SELECT y FROM u", nullptr},
      {"SELECT TOP 1 x FROM t ORDER BY x OFFSET 2 ROWS", nullptr},
      {"SELECT TOP 1 x FROM t LIMIT 3", nullptr},
      {"SELECT TOP 1 x FROM t FOR UPDATE", nullptr},
      {"SELECT TOP 1 x FROM t; DELETE FROM t", nullptr},
      {"SELECT TOP 1.5 x FROM t", nullptr},
      {"SELECT TOP 1e3 x FROM t", nullptr},
      {"SELECT TOP @n x FROM t", nullptr},
      {"SELECT TOP (1 + 1) x FROM t", nullptr},
      {"SELECT TOP -1 x FROM t", nullptr},
      {"SELECT TOP x FROM t", nullptr},
      {"SELECT TOP 1", nullptr},
      {"WITH c AS (SELECT 1 AS x) SELECT TOP 1 x FROM c", nullptr},
      {"UPDATE TOP (1) t SET x = 1", nullptr},
      {"SELECT x FROM t WHERE EXISTS (SELECT 1 FROM u UNION SELECT TOP 1 y FROM v)", nullptr},
      // Unbalanced or unclosed: only the quoting changes.
      {"SELECT TOP 1 x FROM (SELECT y FROM t", nullptr},
      {"SELECT TOP 1 x FROM t)", nullptr},
      {"SELECT TOP 1 x FROM t WHERE s = 'open", nullptr},
      {"SELECT TOP 1 tURL FROM t /* open", "SELECT TOP 1 \"tURL\" FROM t /* open"},
      {"SELECT TOP 1 tURL FROM [t", "SELECT TOP 1 \"tURL\" FROM [t"},
      // TOP inside literals, quoted names and comments is text.
      {"SELECT 'SELECT TOP 1 x' AS [TOP 1], \"TOP\" FROM t -- SELECT TOP 1",
       "SELECT 'SELECT TOP 1 x' AS \"TOP 1\", \"TOP\" FROM t -- SELECT TOP 1"},
  };
  for (const Case& c : cases) {
    const std::string once = PostgresStatement(c.sql, names);
    EXPECT_EQ(once, c.expected ? c.expected : c.sql) << c.sql;
    EXPECT_EQ(PostgresStatement(once, names), once) << c.sql;
  }
}

TEST(SqlServerTextOnPostgresTest, ThreePartNamesWithDboNameTheSchemasTable) {
  const PostgresNames names = {"tblDts", "tBriefDescription", "Roles01_Dat"};
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      // The location macro's table, every quoting of each part.
      {"SELECT [Item_Level] FROM [Roles01_Dat].dbo.[tblDts] WHERE nID = 3",
       "SELECT \"Item_Level\" FROM \"Roles01_Dat\".\"tblDts\" WHERE nID = 3"},
      {"SELECT 1 FROM Roles01_Dat.[dbo].tblDts", "SELECT 1 FROM \"Roles01_Dat\".\"tblDts\""},
      {"SELECT 1 FROM \"My \"\"Db\".\"dbo\".\"T\"", "SELECT 1 FROM \"My \"\"Db\".\"T\""},
      {"SELECT 1 FROM other_db.dbo.t, [x].[dbo].[y]", "SELECT 1 FROM \"other_db\".t, \"x\".\"y\""},
      {"SELECT [Db].dbo.[T].[c] FROM [Db].dbo.[T]", "SELECT \"Db\".\"T\".\"c\" FROM \"Db\".\"T\""},
      {"SELECT tBriefDescription FROM [Roles01_Dat].dbo.[tblDts] WHERE nID=3 OR [Level_2]=3",
       "SELECT \"tBriefDescription\" FROM \"Roles01_Dat\".\"tblDts\" WHERE nID=3 OR \"Level_2\"=3"},
      // Another owner, another case, a linked server's four parts, spaces or
      // a missing part: left as written (the server reports the name).
      {"SELECT 1 FROM [Db].sales.[T]", "SELECT 1 FROM \"Db\".sales.\"T\""},
      {"SELECT 1 FROM [Db].DBO.[T]", "SELECT 1 FROM \"Db\".DBO.\"T\""},
      {"SELECT 1 FROM [Srv].[Db].[dbo].[T]", "SELECT 1 FROM \"Srv\".\"Db\".\"dbo\".\"T\""},
      {"SELECT 1 FROM [Db] . dbo . [T]", "SELECT 1 FROM \"Db\" . dbo . \"T\""},
      {"SELECT 1 FROM [Db]..[T], [Db].dbo., dbo.[T]", "SELECT 1 FROM \"Db\"..\"T\", \"Db\".dbo., dbo.\"T\""},
      // Inside literals and comments it is text.
      {"SELECT '[Db].dbo.[T]' -- [Db].dbo.[T]", "SELECT '[Db].dbo.[T]' -- [Db].dbo.[T]"},
  };
  for (const Case& c : cases) {
    const std::string once = PostgresStatement(c.sql, names);
    EXPECT_EQ(once, c.expected) << c.sql;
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

// The SQL the library writes for PostgreSQL (provider type 4): double-quoted
// identifiers, schema-qualified tables of other stores, typed date literals,
// lower() around text on both sides, ILIKE, ESCAPE for wildcards.
#include "engine_fixture.h"
#include "host/utilities.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/sql/where_helper.h"

namespace qd::testing {
namespace {

TEST(PostgresIdentifiersTest, BracketsBecomeDoubleQuotesOutsideLiterals) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"[tblDts].[nID]", "\"tblDts\".\"nID\""},
      {"[a]]b]", "\"a]b\""},
      {"[say \"hi\"]", "\"say \"\"hi\"\"\""},
      {"[t].[c] = '[not] an identifier'", "\"t\".\"c\" = '[not] an identifier'"},
      {"[t].[c] = 'it''s [x]' AND [d] = 1", "\"t\".\"c\" = 'it''s [x]' AND \"d\" = 1"},
      {"\"already [quoted]\".[c]", "\"already [quoted]\".\"c\""},
      {"[unclosed", "[unclosed"},
      {"'unclosed [x]", "'unclosed [x]"},
  };
  for (const Case& c : cases) EXPECT_EQ(PostgresIdentifiers(c.sql), c.expected) << c.sql;
  EXPECT_EQ(SqlForProvider("[a] = '[b]'", 3), "[a] = '[b]'");
  EXPECT_EQ(SqlForProvider("[a] = '[b]'", 2), "[a] = '[b]'");
}

TEST(PostgresFormatTest, ValuesAndColumnsPerType) {
  struct Case {
    const char* value;
    int32_t type;
    bool byValue;
    const char* expected;
  };
  const Case values[] = {
      {"2024-01-31", 8, true, "DATE '2024-01-31'"},
      {"1/31/2024", 8, true, "DATE '2024-01-31'"},
      {"13:05:09", 101, true, "TIME '13:05:09'"},
      {"2024-01-31 13:05:09", 109, true, "TIMESTAMP '2024-01-31 13:05:09'"},
      {"O'Brien", 10, true, "lower('O''Brien')"},
      {"back\\slash", 10, true, "lower('back\\slash')"},
      {"Grüße", 12, true, "lower('Grüße')"},
      {"a;b", 104, true, "lower('a;b')"},
      {"long", 120, true, "lower('long')"},
      {"'quoted'", 10, true, "lower('quoted')"},
      {"Open", 103, true, "'Open'"},
      {"3", 103, false, "3"},
      {"true", 1, true, "1"},
      {"No", 1, true, "0"},
      {"42", 3, true, "42"},
  };
  CQdSQLWhereHelper helper;
  for (const Case& c : values) EXPECT_EQ(helper.FormatValue(c.value, c.type, 4, c.byValue), c.expected) << c.value;
  struct ColumnCase {
    int32_t type;
    const char* expected;
  };
  const ColumnCase columns[] = {
      {1, "CAST(\"t\".\"c\" AS INTEGER)"}, {8, "CAST(\"t\".\"c\" AS DATE)"}, {101, "CAST(\"t\".\"c\" AS TIME)"},
      {109, "\"t\".\"c\""},                {10, "lower(\"t\".\"c\")"},      {12, "lower(\"t\".\"c\")"},
      {104, "lower(\"t\".\"c\")"},         {120, "lower(\"t\".\"c\")"},     {103, "\"t\".\"c\""},
      {3, "\"t\".\"c\""},
  };
  for (const ColumnCase& c : columns) EXPECT_EQ(helper.FormatColumn("\"t\".\"c\"", c.type, 4), c.expected) << c.type;
  EXPECT_EQ(helper.FormatCondition("\"tblDts\".\"dCreated\"", ">=", "2024-01-31", 8, 4, true),
            "CAST(\"tblDts\".\"dCreated\" AS DATE) >= DATE '2024-01-31'");
}

// A project of three PostgreSQL stores (schemas Dat, Users, Def of one database).
class PostgresStatementTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    stores_ = MakeRef<CQdDataStoreCollection>();
    stores_->Add(MakeRef<CQdDataStore>(32, 4, "db", "Dat"));
    stores_->Add(MakeRef<CQdDataStore>(16, 4, "db", "Users"));
    stores_->Add(MakeRef<CQdDataStore>(64, 4, "db", "Def"));
    AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1, .dataType = 3});
    AddField({.id = 2, .table = "tblDts", .column = "tTitle", .relation = -1, .dataType = 10});
    AddField({.id = 3, .table = "tblDts", .column = "dCreated", .relation = -1, .dataType = 8});
    AddField({.id = 4, .table = "tblDts", .column = "nStatus", .relation = -1, .dataType = 103,
              .valueTable = "tblStatus", .valueDS = 64});
    AddField({.id = 5, .table = "tblDts", .column = "fDone", .relation = -1, .dataType = 1});
    AddField({.id = 6, .table = "tblUser", .column = "tName", .tableDS = 16, .link = "nUserID;nID", .dataType = 10});
    AddField({.id = 7, .table = "tblUser", .column = "nDeptID", .tableDS = 16, .link = "nUserID;nID", .dataType = 3});
    AddField({.id = 8, .table = "tblDept", .column = "tName", .tableDS = 16, .relation = 6,
              .link = "nUserID;nID|nDeptID;nID", .dataType = 10, .linkFieldID = 7});
  }
};

TEST_F(PostgresStatementTest, FromAndSelectQuoteIdentifiersAndQualifyOtherSchemas) {
  auto engine = NewEngine(4);
  EXPECT_EQ(engine->GetFrom(Ids({1, 2, 4, 6, 8})), "");
  EXPECT_EQ(engine->GetSelect(Ids({1, 2, 4, 6, 8})), "");
}

}  // namespace
}  // namespace qd::testing

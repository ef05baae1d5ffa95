// The SQL the library writes for PostgreSQL (provider type 4): double-quoted
// identifiers, schema-qualified tables of other stores, typed date literals,
// lower() around text on both sides, ILIKE, ESCAPE for wildcards.
#include "engine_fixture.h"
#include "host/utilities.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/sql/where_helper.h"

namespace qd::testing {
namespace {

// Each [name] becomes "name", with ]] undone and any inner double quote doubled. Single-quoted
// literals and names already in double quotes are left alone, as is an unclosed bracket or
// literal.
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
  // Only provider 4 converts; providers 2 and 3 keep brackets.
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
  // Types 8, 101 and 109 become typed literals, with 1/31/2024 read as month/day/year and
  // rewritten as 2024-01-31. Text types 10, 12, 104 and 120 go into lower() with quotes doubled
  // and backslashes kept, and an already quoted value is not quoted again. Type 1 gives 1 or 0.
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
  // Columns of types 1, 8 and 101 are cast to match the typed literals and text types are lowered;
  // 109, 103 and 3 stay bare.
  const ColumnCase columns[] = {
      {1, "CAST(\"t\".\"c\" AS INTEGER)"},
      {8, "CAST(\"t\".\"c\" AS DATE)"},
      {101, "CAST(\"t\".\"c\" AS TIME)"},
      {109, "\"t\".\"c\""},
      {10, "lower(\"t\".\"c\")"},
      {12, "lower(\"t\".\"c\")"},
      {104, "lower(\"t\".\"c\")"},
      {120, "lower(\"t\".\"c\")"},
      {103, "\"t\".\"c\""},
      {3, "\"t\".\"c\""},
  };
  for (const ColumnCase& c : columns) EXPECT_EQ(helper.FormatColumn("\"t\".\"c\"", c.type, 4), c.expected) << c.type;
  EXPECT_EQ(helper.FormatCondition("\"tblDts\".\"dCreated\"", ">=", "2024-01-31", 8, 4, true),
            "CAST(\"tblDts\".\"dCreated\" AS DATE) >= DATE '2024-01-31'");
}

// A project of three PostgreSQL stores (schemas Dat, Users, Def of one database).
class PostgresStatementTest : public EngineFixture {
 protected:
  // Replaces the fixture's stores with three provider-4 stores of database db. Field 8 reaches
  // tblDept through the second step of its link, after field 7's tblUser join.
  void SetUp() override {
    EngineFixture::SetUp();
    stores_ = MakeRef<CQdDataStoreCollection>();
    stores_->Add(MakeRef<CQdDataStore>(32, 4, "db", "Dat"));
    stores_->Add(MakeRef<CQdDataStore>(16, 4, "db", "Users"));
    stores_->Add(MakeRef<CQdDataStore>(64, 4, "db", "Def"));
    AddField({.id = 1, .table = "tblDts", .column = "nID", .relation = -1, .dataType = 3});
    AddField({.id = 2, .table = "tblDts", .column = "tTitle", .relation = -1, .dataType = 10});
    AddField({.id = 3, .table = "tblDts", .column = "dCreated", .relation = -1, .dataType = 8});
    AddField({.id = 4,
              .table = "tblDts",
              .column = "nStatus",
              .relation = -1,
              .dataType = 103,
              .valueTable = "tblStatus",
              .valueDS = 64});
    AddField({.id = 5, .table = "tblDts", .column = "fDone", .relation = -1, .dataType = 1});
    AddField({.id = 6, .table = "tblUser", .column = "tName", .tableDS = 16, .link = "nUserID;nID", .dataType = 10});
    AddField({.id = 7, .table = "tblUser", .column = "nDeptID", .tableDS = 16, .link = "nUserID;nID", .dataType = 3});
    AddField({.id = 8,
              .table = "tblDept",
              .column = "tName",
              .tableDS = 16,
              .relation = 6,
              .link = "nUserID;nID|nDeptID;nID",
              .dataType = 10,
              .linkFieldID = 7});
  }
};

TEST_F(PostgresStatementTest, FromSelectAndOrderByQuoteIdentifiersAndQualifyOtherSchemas) {
  auto engine = NewEngine(4);
  // Tables of the other stores take only their schema, "Users" or "Def", as prefix; identifiers
  // are double-quoted and the joins nest as in the bracketed form.
  EXPECT_EQ(engine->GetFrom(Ids({1, 2, 4, 6, 8})),
            "( ( \"tblDts\" LEFT JOIN \"Def\".\"tblStatus\" AS \"tblStatus\" ON \"tblDts\".\"nStatus\" = "
            "\"tblStatus\".\"nID\" ) \r\nLEFT JOIN \"Users\".\"tblUser\" AS \"tblUser\" ON \"tblDts\".\"nUserID\" = "
            "\"tblUser\".\"nID\" ) \r\nLEFT JOIN \"Users\".\"tblDept\" AS \"tblDept\" ON \"tblUser\".\"nDeptID\" = "
            "\"tblDept\".\"nID\"");
  EXPECT_EQ(engine->GetSelect(Ids({1, 2, 4, 6, 8})),
            "\r\n\"tblDts\".\"nID\" AS \"tblDts:nID\",\r\n\"tblDts\".\"tTitle\" AS \"tblDts:tTitle\",\r\n"
            "\"tblStatus\".\"tName\" AS \"tblStatus:nStatus\",\r\n\"tblUser\".\"tName\" AS \"tblUser:tName\",\r\n"
            "\"tblDept\".\"tName\" AS \"tblDept:tName\"");
  auto sort = [](const char* column, const char* criteria) {
    auto e = MakeRef<CQdOrderByExpression>();
    e->SortingColumn = column;
    e->Criteria = criteria;
    return Variant(e);
  };
  // Text sorts go through lower(), dates through CAST AS DATE, and Choice Order on the choice
  // field sorts by nChoiceID without DESC.
  EXPECT_EQ(engine->GetOrderBy(Variant::MakeArray({sort("2", "Descending"), sort("3", ""), sort("4", "Choice Order")})),
            "lower(\"tblDts\".\"tTitle\") DESC ,CAST(\"tblDts\".\"dCreated\" AS DATE) ,\"tblStatus\".\"nChoiceID\" ");
}

// Conditions on fields that need no lookup, as the WHERE builder writes them.
TEST_F(PostgresStatementTest, WhereTextPerOperatorAndType) {
  struct Case {
    int32_t field;
    const char* op;
    const char* value;
    const char* where;
  };
  // Text conditions lower both sides and Like becomes ILIKE. Contains builds a %...% pattern
  // without lower(), escaping %, _ and backslash, and adds ESCAPE only when it escaped something.
  // In lists are lowered per element. An invalid date or an operator not on the builder's list
  // becomes -1 = 0, and quote doubling keeps text such as x' OR '1'='1 inside one literal.
  const Case cases[] = {
      {2, "=", "O'Brien", "lower(\"tblDts\".\"tTitle\") = lower('O''Brien') "},
      {2, "<>", "back\\slash", "lower(\"tblDts\".\"tTitle\") <> lower('back\\slash') "},
      {2, "Like", "mail%", "lower(\"tblDts\".\"tTitle\") ILIKE lower('mail%') "},
      {2, "Not Like", "%a_", "lower(\"tblDts\".\"tTitle\") NOT ILIKE lower('%a_') "},
      {2, "Contains", "Köln", "lower(\"tblDts\".\"tTitle\") ILIKE '%Köln%' "},
      {2, "Contains", "50%_", "lower(\"tblDts\".\"tTitle\") ILIKE '%50\\%\\_%' ESCAPE '\\' "},
      {2, "Contains", "a\\b", "lower(\"tblDts\".\"tTitle\") ILIKE '%a\\\\b%' ESCAPE '\\' "},
      {2, "In", "('VPN', 'it''s')", "lower(\"tblDts\".\"tTitle\") In (lower('VPN'), lower('it''s')) "},
      {2, "Is", "Null", "lower(\"tblDts\".\"tTitle\") Is NULL "},
      {1, "Between", "2 AND 4", "\"tblDts\".\"nID\" Between 2 AND 4 "},
      {1, "Not In", "(1,2)", "\"tblDts\".\"nID\" Not In (1,2) "},
      {3, ">=", "1/31/2024", "CAST(\"tblDts\".\"dCreated\" AS DATE) >= DATE '2024-01-31' "},
      {3, "=", "2024-02-30", "-1 = 0 "},
      {5, "=", "Yes", "CAST(\"tblDts\".\"fDone\" AS INTEGER) = 1 "},
      {5, "=", "false", "CAST(\"tblDts\".\"fDone\" AS INTEGER) = 0 "},
      {1, "= 1 OR", "1", "-1 = 0 "},
      {2, "=", "x' OR '1'='1", "lower(\"tblDts\".\"tTitle\") = lower('x'' OR ''1''=''1') "},
  };
  auto engine = NewEngine(4);
  // GetFrom runs first over the fields the conditions use.
  engine->GetFrom(Ids({1, 2, 3, 5}));
  for (const Case& c : cases) {
    // Each case wraps a single expression in row 1 of a new collection, so cases do not combine.
    auto col = MakeRef<CQdExpressionCol>();
    auto e = MakeRef<CQdExpression>();
    e->Row = 1;
    e->FieldID = c.field;
    e->Operator = c.op;
    e->Value = c.value;
    col->AddExternal(e);
    EXPECT_EQ(engine->GetWhere(Variant(col)), c.where) << c.op << " " << c.value;
  }
}

}  // namespace
}  // namespace qd::testing

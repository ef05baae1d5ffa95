/*
 * Checks engine naming (derived table names across stores and servers, base names, aliases), the
 * value and column formatting of CQdSQLWhereHelper, GetOrderBy over sort expressions,
 * CQdSQLStatement clause handling and the field working set. Some cases write a config file under
 * the test root and point the reader at it. The fixture's TearDown resets the reader and the Jet
 * link override afterwards.
 */
#include "engine_fixture.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/sql/sql_statement.h"
#include "qdsql10/sql/where_helper.h"

namespace qd::testing {
namespace {

class NamingTest : public EngineFixture {};

// joined is the store holding the table, reference the store the statement runs against,
// jetLinkByDS the override text for the row.
struct DerivedCase {
  int32_t joined;
  int32_t reference;
  const char* jetLinkByDS;
  const char* expected;
};

TEST_F(NamingTest, DerivedTableNames) {
  // Store 40 is a second serverless store like the Jet one; store 9 has kind 3, and its row gives
  // empty text.
  stores_->Add(MakeRef<CQdDataStore>(40, 1, "", "target.mdb"));
  stores_->Add(MakeRef<CQdDataStore>(9, 3, "", "odd"));
  auto engine = NewEngine();
  for (const DerivedCase& c : {
           // Seen from store 40, a table in store 32 or 16 is named bare unless the override is
           // "1", which appends the store number, and store 5 gets its number here even with the
           // empty override. Seen from 32, Jet store 5 gets [db_mdb]... with the file name's dot
           // turned into an underscore, store 16 on the same server gets a two-dot prefix, and
           // store 7 on server S2 gets a four-part name with dbo.
           DerivedCase{32, 32, "", "[T]"},
           DerivedCase{32, 40, "", "[T]"},
           DerivedCase{32, 40, "1", "[T_32]"},
           DerivedCase{5, 40, "", "[T_5]"},
           DerivedCase{16, 40, "", "[T]"},
           DerivedCase{16, 40, "1", "[T_16]"},
           DerivedCase{5, 32, "", "[db_mdb]...[T]"},
           DerivedCase{16, 32, "", "[Users]..[T]"},
           DerivedCase{7, 32, "", "[S2].[Other].[dbo].[T]"},
           DerivedCase{9, 32, "", ""},
       }) {
    // The override is set per row; the engine built once above gives different names as it
    // changes.
    basQueryEngine::SetJetLinkByDSForTesting(std::string(c.jetLinkByDS));
    EXPECT_EQ(engine->GetDerivedTableName("T", stores_->Find(c.joined), stores_->Find(c.reference)), c.expected)
        << c.joined << " seen from " << c.reference;
  }
  // A null reference store gives empty text and a log line that names the table.
  EXPECT_EQ(engine->GetDerivedTableName("T", stores_->Find(32), nullptr), "");
  EXPECT_TRUE(Logged("CQdSQLEngine.GetDerivedTableName - objExecuterDS is Nothing for table T"));
}

TEST_F(NamingTest, BaseNamesAndAliases) {
  // A suffix of one or two characters after the underscore is cut off, digits or not, and the rest
  // is bracketed; three or more characters, or no underscore, leave the name unchanged.
  for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{{"tblDts_5", "[tblDts]"},
                                                                         {"[tblDts_12]", "[tblDts]"},
                                                                         {"tblDts_123", "tblDts_123"},
                                                                         {"tbl_Issues", "tbl_Issues"},
                                                                         {"ab_cd", "[ab]"},
                                                                         {"tblDts", "tblDts"}})
    EXPECT_EQ(basQueryEngine::GetBaseTableName(in), out) << in;
  // GetTableAlias brackets the base name, appends the suffix text and adds _n only for an instance
  // above 0; a numbered input such as tblDts_5 is first cut back to tblDts.
  auto engine = NewEngine();
  EXPECT_EQ(engine->GetTableAlias("tblUser", 0, ""), "[tblUser]");
  EXPECT_EQ(engine->GetTableAlias("tblUser", 1, ""), "[tblUser_1]");
  EXPECT_EQ(engine->GetTableAlias("tblStatus", 0, "32"), "[tblStatus32]");
  EXPECT_EQ(engine->GetTableAlias("tblStatus", 2, "32"), "[tblStatus32_2]");
  EXPECT_EQ(engine->GetTableAlias("tblDts_5", 1, ""), "[tblDts_1]");
}

// Setting 210 replaces the same-server pattern: with %2.[x].%3, store 16 seen from 32 becomes
// [Users].[x].[T].
TEST_F(NamingTest, SameServerTemplateComesFromConfiguration) {
  std::ofstream(root_ / "over.qd.config")
      << "<configuration><appSettings><add key=\"210\" value=\"%2.[x].%3\"/></appSettings></configuration>";
  basConfigReader::ResetConfigReaderForTesting((root_ / "over.qd.config").string());
  auto engine = NewEngine();
  EXPECT_EQ(engine->GetDerivedTableName("T", stores_->Find(16), stores_->Find(32)), "[Users].[x].[T]");
}

class OrderByTest : public EngineFixture {
 protected:
  Ref<CQdOrderByExpression> Sort(std::string column, std::string criteria) {
    auto e = MakeRef<CQdOrderByExpression>();
    e->SortingColumn = std::move(column);
    e->Criteria = std::move(criteria);
    return e;
  }
  Variant Sorts(std::initializer_list<Variant> items) { return Variant::MakeArray(items); }

  // Adds four main-table fields of data types 10, 8, 103 (with values table tblStatus in store 64)
  // and 12, then runs GetFrom over all four before any sort is built.
  Ref<CQdSQLEngine> Prepared(int32_t provider = 2) {
    AddField({.id = 1, .table = "tblDts", .column = "tTitle", .relation = -1});
    AddField({.id = 2, .table = "tblDts", .column = "dCreated", .relation = -1, .dataType = 8});
    AddField({.id = 3,
              .table = "tblDts",
              .column = "nStatus",
              .relation = -1,
              .dataType = 103,
              .valueTable = "tblStatus",
              .valueDS = 64});
    AddField({.id = 4, .table = "tblDts", .column = "mNotes", .relation = -1, .dataType = 12});
    auto engine = NewEngine(provider);
    engine->GetFrom(Ids({1, 2, 3, 4}));
    return engine;
  }
};

TEST_F(OrderByTest, ElementsCriteriaAndFormatting) {
  auto engine = Prepared();
  // Elements are separated by "," and each ends with a space; Descending adds DESC.
  EXPECT_EQ(engine->GetOrderBy(Sorts({Variant(Sort("1", "Ascending")), Variant(Sort("1", "Descending"))})),
            "[tblDts].[tTitle] ,[tblDts].[tTitle] DESC ");
  // Choice Order Last sorts a choice field by the values table's nChoiceID, descending. Criteria
  // match ignores case and outer spaces, and on a field without a values table the same criteria
  // gives only DESC.
  EXPECT_EQ(engine->GetOrderBy(Sorts({Variant(Sort("3", "Choice Order Last"))})), "[tblStatus].[nChoiceID] DESC ");
  EXPECT_EQ(engine->GetOrderBy(Sorts({Variant(Sort("1", " Choice Order last "))})), "[tblDts].[tTitle] DESC ");
  // For provider 2, type 8 is wrapped in CONVERT with style 111 and type 12 in
  // CONVERT(VARCHAR(4000),...); the unknown criteria "x" adds nothing.
  EXPECT_EQ(engine->GetOrderBy(Sorts({Variant(Sort("2", ""))})), "CONVERT(VARCHAR, [tblDts].[dCreated] , 111) ");
  EXPECT_EQ(engine->GetOrderBy(Sorts({Variant(Sort("4", "x"))})), "CONVERT(VARCHAR(4000),[tblDts].[mNotes]) ");
  // The type-12 field is listed in the memo fields.
  EXPECT_EQ(engine->GetMemoFields().AsArray()->UBound(), 1);
  // A plain sort on a choice field uses the values table's tName.
  EXPECT_EQ(engine->GetOrderBy(Sorts({Variant(Sort("3", "Descending"))})), "[tblStatus].[tName] DESC ");
}

TEST_F(OrderByTest, BadExpressionsAreLeftOut) {
  // Provider 1 here, so the date sorts on the bare column.
  auto engine = Prepared(1);
  // A non-array argument, or an element that is not a sort expression, gives empty text.
  EXPECT_EQ(engine->GetOrderBy(Variant("1")), "");
  EXPECT_EQ(engine->GetOrderBy(Sorts({Variant(stores_)})), "");
  // A non-numeric or unknown SortingColumn is logged and skipped, and valid elements are still
  // written.
  EXPECT_EQ(engine->GetOrderBy(Sorts({Variant(Sort("12abc", "")), Variant(Sort("77", "")), Variant(Sort("2", ""))})),
            "[tblDts].[dCreated] ");
  EXPECT_TRUE(Logged("CQdSQLEngine.ExpandSingleOrderByExpression, SortingColumn not a DtsFieldID."));
  EXPECT_TRUE(Logged("CQdSQLEngine.strOrderByExpress, Field: 77 was not found in the field collection."));
  // An uninitialised engine gives empty text here rather than throwing as GetFrom does.
  EXPECT_EQ(MakeRef<CQdSQLEngine>()->GetOrderBy(Sorts({Variant(Sort("1", ""))})), "");
}

struct FormatCase {
  std::string value;
  int32_t type;
  int32_t provider;
  bool byValue;
  std::string expected;
};

TEST_F(NamingTest, FormatValueTable) {
  CQdSQLWhereHelper helper;
  // Provider 2 writes ODBC escapes for types 8 and 109 and N'' for type 10, provider 1 uses #...#
  // for types 8 and 101, and provider 0 plain quotes. Inner quotes are doubled, but a value that
  // already starts with a quote is left as given. Type 103 is quoted when taken by value and kept
  // bare otherwise; type 1 turns true into -1 for provider 1 and Yes/No into 1/0 for provider 2,
  // but leaves False as written.
  for (const FormatCase& c : std::vector<FormatCase>{
           {"2024-01-31", 8, 2, true, "{d '2024-01-31' }"},
           {"2024-01-31", 8, 1, true, "#2024-01-31#"},
           {"2024-01-31", 8, 0, true, "'2024-01-31'"},
           {"2024-01-31 13:05:09", 109, 2, true, "{ts '2024-01-31 13:05:09' }"},
           {"13:05:09", 101, 1, true, "#13:05:09#"},
           {"O'Brien", 10, 2, true, "N'O''Brien'"},
           {"O'Brien", 12, 1, true, "'O''Brien'"},
           {"'quoted", 10, 1, true, "'quoted"},
           {"Open", 103, 2, true, "'Open'"},
           {"3", 103, 2, false, "3"},
           {"true", 1, 1, true, "-1"},
           {"Yes", 1, 2, true, "1"},
           {"No", 1, 2, true, "0"},
           {"False", 1, 2, true, "False"},
           {"42", 3, 2, true, "42"},
       })
    EXPECT_EQ(helper.FormatValue(c.value, c.type, c.provider, c.byValue), c.expected) << c.value << " " << c.type;
  // FormatCondition wraps the column for provider 2 as FormatColumn does, but leaves it bare for
  // provider 1.
  EXPECT_EQ(helper.FormatCondition("[tblDts].[dCreated]", ">=", "2024-01-31", 8, 2, true),
            "CONVERT(VARCHAR, [tblDts].[dCreated] , 111) >= {d '2024-01-31' }");
  EXPECT_EQ(helper.FormatCondition("[tblDts].[dCreated]", ">=", "2024-01-31", 8, 1, true),
            "[tblDts].[dCreated] >= #2024-01-31#");
  // Type 101 columns use CONVERT style 8.
  EXPECT_EQ(helper.FormatColumn("[t].[c]", 101, 2), "CONVERT(VARCHAR, [t].[c] , 8)");
}

TEST_F(NamingTest, ConfiguredDateFormat) {
  std::ofstream(root_ / "fmt.qd.config") << "<configuration><appSettings><add key=\"411\" value=\"dd.mm.yyyy\"/>"
                                            "<add key=\"420\" value=\"\"/></appSettings></configuration>";
  basConfigReader::ResetConfigReaderForTesting((root_ / "fmt.qd.config").string());
  // Setting 411 reorders 2024-01-31 into 31.01.2024 inside provider 1's #...#.
  EXPECT_EQ(CQdSQLWhereHelper().FormatValue("2024-01-31", 8, 1, true), "#31.01.2024#");
  // An empty setting counts as absent: the built-in escape template stays.
  EXPECT_EQ(CQdSQLWhereHelper().FormatValue("2024-01-31", 8, 2, true), "{d '31.01.2024' }");
}

class StatementTest : public EngineFixture {};

// WhereClause trims spaces and drops one leading WHERE in any case; OrderByClause drops a leading
// ORDER BY or BY. BuildSQL always writes SELECT and FROM, adds only the clauses that are set, and
// leaves out a blank WHERE.
TEST_F(StatementTest, ClausesAndStatementText) {
  CQdSQLStatement s;
  EXPECT_EQ(s.BuildSQL(), "SELECT *\r\nFROM ");
  EXPECT_EQ(s.SelectClause(), "*");
  s.WhereClause("  WHERE a = 1");
  EXPECT_EQ(s.WhereClause(), "a = 1");
  s.WhereClause("where where a = 1");
  EXPECT_EQ(s.WhereClause(), "where a = 1");
  s.OrderByClause("order by [T].[A]");
  EXPECT_EQ(s.OrderByClause(), "[T].[A]");
  s.OrderByClause("BY [T].[A]");
  EXPECT_EQ(s.OrderByClause(), "[T].[A]");
  s.put_GroupClause("[T].[B]");
  s.FromClause("[T]");
  EXPECT_EQ(s.BuildSQL(), "SELECT *\r\nFROM [T]\r\nWHERE where a = 1\r\nGROUP BY [T].[B]\r\nORDER BY [T].[A]");
  s.WhereClause("   ");
  EXPECT_EQ(s.BuildSQL().find("WHERE"), std::string::npos);
}

TEST_F(StatementTest, CopyAndWhereDefinitionThroughInterface) {
  auto source = MakeRef<CQdSQLStatement>();
  source->FromClause("[T]");
  source->put_GroupClause("[T].[G]");
  source->WhereClause("x = 1");
  CQdSQLStatement target;
  // Copy accepts Nothing and still returns true.
  EXPECT_TRUE(target.Copy(Variant::Nothing()));
  EXPECT_TRUE(target.Copy(Variant(source)));
  // FROM and WHERE are taken from the source, but GROUP BY stays empty and no where definition is
  // carried over.
  EXPECT_EQ(target.FromClause(), "[T]");
  EXPECT_EQ(target.WhereClause(), "x = 1");
  EXPECT_EQ(target.get_GroupClause(), "");
  EXPECT_TRUE(target.get_WhereDefinition().IsNothing());
}

TEST_F(StatementTest, WorkingSetAddAndLookup) {
  auto f = AddField({.id = 5, .table = "t", .column = "c"});
  CQdSQLFieldCol col;
  // Add refuses a field already in the set; Item of an unknown ID gives null, while Remove of one
  // throws.
  EXPECT_TRUE(col.Add(f));
  EXPECT_FALSE(col.Add(f));
  EXPECT_EQ(col.Count(), 1);
  EXPECT_EQ(col.Item(6), nullptr);
  EXPECT_THROW(col.Remove(6), AutomationError);
  // An empty ID array excludes every field; an empty Variant excludes none, and the relation
  // changed after Add is seen because the lookup returns the same field object.
  EXPECT_EQ(SQLFieldCol_GetFirstOfType(col, -1, Ids({})), nullptr);
  f->RelationShipType = -1;
  EXPECT_EQ(SQLFieldCol_GetFirstOfType(col, -1, Variant()).get(), f.get());
  // With the fourth argument true, listing ID 5 gives null.
  EXPECT_EQ(SQLFieldCol_GetFirstOfType(col, -1, Ids({5}), Variant(true)), nullptr);
}

}  // namespace
}  // namespace qd::testing

// WHERE clauses built from condition rows run on a real SQLite project and
// return the rows of the same filter written by hand; hostile values,
// operators and field names still give one SELECT that compares what the row said.
#include <sqlite3.h>

#include <fstream>

#include "engine_fixture.h"
#include "host/project.h"
#include "host/utilities.h"
#include "platform/ado/provider.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/parameter_solver.h"

namespace qd::testing {
namespace {

// The defaults describe a top-level row with no connector, no group and value type 0, with the
// field chosen by ID.
struct Cond {
  int32_t field;
  std::string op;
  std::string value;
  // Joins this row to the next; the last row leaves it empty.
  std::string andOr = "";
  int32_t level = 0;
  // Opens a group for the deeper rows that follow, as in where_clause_test.
  int32_t child = 0;
  // The cases use 1 for a parameter tag, 3 for a value naming another field and 5 for a choice ID.
  int32_t valueType = 0;
  // Read as the field's name when the ID is not in the set, as with field 99.
  std::string name = "";
};

// A query-definition recordset with one row per condition, in the given order.
Ref<ado::Recordset> QueryDefinition(const std::vector<Cond>& conditions) {
  // The columns mirror a stored query definition. nParent and nBrother are created but never set.
  // nRow counts from 1 in vector order.
  auto rs = MakeRef<ado::Recordset>();
  for (const char* name : {"nRow", "nLevel", "nChild", "nParent", "nBrother", "nDtsFieldID", "nValueType"})
    rs->AppendField(name, ado::adInteger);
  for (const char* name : {"tName", "tTest", "tValue", "tAndOr"}) rs->AppendField(name, ado::adVarWChar, 255);
  rs->Open(Variant(), Variant());
  int32_t row = 0;
  for (const Cond& c : conditions) {
    rs->AddNew();
    // Looks each column up by name, so the order of the AppendField calls above does not matter.
    auto set = [&](const char* column, const Variant& v) { rs->SetValue(rs->FieldIndex(Variant(column)), v); };
    set("nRow", Variant(++row));
    set("nLevel", Variant(c.level));
    set("nChild", Variant(c.child));
    set("nDtsFieldID", Variant(c.field));
    set("nValueType", Variant(c.valueType));
    set("tName", Variant(c.name));
    set("tTest", Variant(c.op));
    set("tValue", Variant(c.value));
    set("tAndOr", Variant(c.andOr));
    // Each row is committed before the next AddNew.
    rs->Update();
  }
  return rs;
}

class WhereSqliteTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Provider type 3 throughout. tblDts has a column literally named "odd OR 1=1 --". Rows 5 and
    // 6 hold titles with a quote, "%", "_" and SQL-looking text, so quoting and Like escaping are
    // checked against real data.
    std::ofstream(root_ / "project.json") << R"({
      "Name": "Where", "ID": 1, "Executer": 32,
      "DataStores": [{"DSType": 32, "ProviderType": 3, "ServerName": "local", "DatabaseName": "Dat",
                      "ConnectionString": "Provider=SQLite;Data Source=where.db"}],
      "Fields": [
        {"ID": 1, "FieldName": "nID", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 3},
        {"ID": 2, "FieldName": "tTitle", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 10},
        {"ID": 6, "FieldName": "nStatus", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1,
         "FieldDataType": 103, "IsChoiceField": true, "FieldValueTable": "tblStatus", "ValueTableDSType": 32},
        {"ID": 8, "FieldName": "nPriority", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 3},
        {"ID": 9, "FieldName": "nEstimate", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 3},
        {"ID": 10, "FieldName": "fDone", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 1}
      ]})";
    project_ = CQdProject::Load((root_ / "project.json").string());
    store_ = project_->Executer();
    db_ = store_->GetConnection(1);
    // tblRevHistory lists fields 8 and 2 as changed on record 1 and field 6 on record 2.
    for (const char* sql :
         {"CREATE TABLE tblDts (nID INTEGER, tTitle TEXT, nStatus INTEGER, nPriority INTEGER, nEstimate INTEGER,"
          " \"odd OR 1=1 --\" TEXT, fDone INTEGER)",
          "CREATE TABLE tblStatus (nID INTEGER, tName TEXT, nChoiceID INTEGER)",
          "CREATE TABLE tblRevHistory (nDtsID INTEGER, nModifiedDtsFieldID INTEGER)",
          "INSERT INTO tblDts VALUES (1, 'Printer', 100, 3, 2, 'a', 1), (2, 'Mail', 101, 1, 1, 'b', 0),"
          " (3, 'Disk', 100, 2, 5, 'c', 1), (4, 'VPN', NULL, 5, 1, 'd', 0), (5, 'O''Brien 50%_off', 102, 2, 2, 'e', 1),"
          " (6, 'x'' OR ''1''=''1', 101, 1, 1, 'f', 0)",
          "INSERT INTO tblStatus VALUES (100, 'Open', 2), (101, 'Closed', 1), (102, 'On hold', 3)",
          "INSERT INTO tblRevHistory VALUES (1, 8), (1, 2), (2, 6)"})
      db_->Execute(sql);
    engine_ = MakeRef<CQdSQLEngine>();
    // from_ is built once here and reused by every Statement call.
    engine_->Initialize(project_->DataStores(), project_->Fields(), 3);
    from_ = engine_->GetFrom(Ids({1, 2, 6, 8, 9, 10}));
  }
  // Closes the connection opened in SetUp before the base TearDown runs.
  void TearDown() override {
    store_->CloseConnection();
    EngineFixture::TearDown();
  }

  // An empty WHERE is omitted, so it selects every row. The ORDER BY keeps Rows output stable for
  // comparison.
  std::string Statement(const std::string& where) {
    return "SELECT [tblDts].[nID] FROM " + from_ + (where.empty() ? "" : " WHERE " + where) +
           " ORDER BY [tblDts].[nID]";
  }
  // An empty result gives ""; otherwise each row's nID is followed by ",", e.g. "1,2,".
  std::string Rows(const std::string& sql) {
    Ref<ado::Recordset> rs = db_->Execute(sql);
    return rs->Eof() ? std::string() : rs->GetString(-1, "|", ",", "NULL");
  }
  // An empty history Variant is passed as Nothing, matching a call without history.
  std::string Where(const std::vector<Cond>& conditions, int32_t record = 0, const Variant& history = Variant()) {
    return engine_->GetWhere(Variant(QueryDefinition(conditions)), Variant(record),
                             history.IsEmpty() ? Variant::Nothing() : history);
  }
  // Prepares the statement on its own: exactly one statement, no text left over.
  bool IsOneStatement(const std::string& sql) {
    // A separate read-only connection, so preparing can never change the test data.
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2((root_ / "where.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // sqlite3_prepare_v2 compiles only the first statement and points tail at the rest.
    int rc = sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, &tail);
    // The statement must compile, must not write, and must leave only whitespace or semicolons. A
    // second statement or a DELETE hidden in the WHERE fails this.
    bool one = rc == SQLITE_OK && statement && sqlite3_stmt_readonly(statement) &&
               std::string(tail).find_first_not_of(" \r\n\t;") == std::string::npos;
    // sqlite3_finalize on a null statement is a no-op, so this also covers a failed prepare.
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    return one;
  }

  Ref<CQdProject> project_;
  Ref<CQdDataStore> store_;
  Ref<ado::Connection> db_;
  Ref<CQdSQLEngine> engine_;
  std::string from_;
};

TEST_F(WhereSqliteTest, ConditionRowsSelectTheRowsOfHandWrittenSql) {
  struct Case {
    const char* name;
    std::vector<Cond> rows;
    bool byValue;
    const char* handWritten;
  };
  // "nested groups" traces as Printer OR ((Open AND priority >= 2) OR nID = 5), AND nID <> 4.
  // Choice text matches in any case when compared by ID. Contains on a choice becomes an IN list
  // of the matching choice IDs. When nothing matches, the row drops out with its connector. Value
  // type 3 with "9" compares against field 9.
  const Case cases[] = {
      {"nested groups",
       {{2, "=", "Printer", "OR", 0, 1},
        {6, "=", "Open", "AND", 1, 1},
        {8, ">=", "2", "OR", 2},
        {1, "=", "5", "AND", 2},
        {1, "<>", "4", "", 0}},
       false,
       "(tTitle = 'Printer' OR ((nStatus = 100 AND nPriority >= 2) OR nID = 5)) AND nID <> 4"},
      {"choice text by value", {{6, "=", "Closed"}}, true, "nStatus = 101"},
      {"choice text by ID", {{6, "=", "closed"}}, false, "nStatus = 101"},
      {"choice ID as value type 5", {{6, "=", "102", "", 0, 0, 5}}, false, "nStatus = 102"},
      {"contains on text", {{2, "Contains", "O'Brien"}}, false, "tTitle LIKE '%O''Brien%'"},
      {"contains on a choice field", {{6, "Contains", "pen"}}, false, "nStatus IN (100)"},
      {"contains without a matching choice", {{1, "<", "3", "OR"}, {6, "Contains", "zzz"}}, false, "nID < 3"},
      {"in", {{1, "In", "(2,4)"}}, false, "nID IN (2, 4)"},
      {"field to field", {{8, ">", "9", "", 0, 0, 3}}, false, "nPriority > nEstimate"},
  };
  for (const Case& c : cases) {
    // Set per case because the cases need both modes.
    engine_->ChoiceFieldsByValue_Where(c.byValue);
    std::string where = Where(c.rows);
    std::string sql = Statement(where);
    EXPECT_EQ(Rows(sql), Rows("SELECT nID FROM tblDts WHERE " + std::string(c.handWritten) + " ORDER BY nID"))
        << c.name << ": " << where;
    // Two empty results would also be equal, so each case must select at least one row.
    EXPECT_NE(Rows(sql), "") << c.name;
  }
}

TEST_F(WhereSqliteTest, RelationalComparisonOfAChoiceUsesTheChoiceOrderMirrored) {
  engine_->ChoiceFieldsByValue_Where(false);
  // In this mode a relational operator on a choice compares tblStatus.nChoiceID, with the operator
  // mirrored. "> Open" (nChoiceID 2) becomes "< 2", and "<= On hold" (nChoiceID 3) becomes ">= 3".
  EXPECT_EQ(Where({{6, ">", "Open"}}), "tblStatus.nChoiceID < 2 ");
  EXPECT_EQ(Where({{6, "<=", "On hold"}}), "tblStatus.nChoiceID >= 3 ");
}

TEST_F(WhereSqliteTest, UpdateReadsTheRevisionHistoryOfTheRecord) {
  // Only record 1's history rows, which name fields 8 and 2.
  Ref<ado::Recordset> history = db_->Execute("SELECT * FROM tblRevHistory WHERE nDtsID = 1");
  // Field 8 is in record 1's history, so Update is true and the nID < 3 guard leaves rows 1 and 2.
  std::string updated = Where({{1, "<", "3", "AND"}, {8, "Update", ""}}, 1, Variant(history));
  EXPECT_EQ(Rows(Statement(updated)), "1,2,");
  std::string notUpdated = Where({{1, "<", "3", "AND"}, {6, "Update", ""}}, 1, Variant(history));
  EXPECT_EQ(Rows(Statement(notUpdated)), "");
  // A condition named "Revision Number" selects all six rows even though field 6 is not in record
  // 1's history.
  std::string revision = Where({{6, "Update", "", "", 0, 0, 0, "Revision Number"}}, 1, Variant(history));
  EXPECT_EQ(Rows(Statement(revision)), "1,2,3,4,5,6,");
}

TEST_F(WhereSqliteTest, ParametersAreReplacedByTheRecordsValues) {
  CQdParameterSolver solver;
  auto col = MakeRef<CQdExpressionCol>();
  // GetDefinition(8, 1) gives the tag text for field 8, stored as the value of a value type 1 row
  // on field 9.
  col->Load(QueryDefinition({{9, "=", solver.GetDefinition(Variant(8), 1), "", 0, 0, 1}}).get());
  // The caller's part: the fields the tags name, their values for record 3, the tags replaced.
  Variant needed = col->GetParameterValues("");
  ASSERT_TRUE(needed.IsObject());
  auto values = MakeRef<scripting::Dictionary>();
  Variant keys = needed.AsObject()->Call("Keys");
  ASSERT_TRUE(keys.IsArray());
  for (const Variant& key : keys.AsArray()->Elements()) {
    // Each key gets record 3's nPriority, 2, so the filter becomes nEstimate = 2.
    Ref<ado::Recordset> rs = db_->Execute("SELECT nPriority FROM tblDts WHERE nID = 3");
    values->Add(key, rs->Value(0));
  }
  for (const Ref<CQdExpression>& e : col->Ordered())
    e->Value = ToText(solver.Replace(Variant(e->Value), Variant(values), 1));
  std::string where = engine_->GetWhere(Variant(col));
  EXPECT_EQ(Rows(Statement(where)), Rows("SELECT nID FROM tblDts WHERE nEstimate = 2 ORDER BY nID")) << where;
}

TEST_F(WhereSqliteTest, HostileConditionsStayOneSelectComparingWhatTheRowSaid) {
  struct Case {
    Cond condition;
    const char* ids;  // rows selected together with "nID < 7"
  };
  // Each hostile value is ANDed after nID < 7, which every row passes, so a case selects only what
  // the hostile row itself matches. "6," is the row whose title is that text. The Between case
  // selects only row 3: "Mail" sorts above "M'" because "a" is above the quote. The bracketed
  // column named "odd OR 1=1 --" finds row 5.
  const Case cases[] = {
      {{2, "=", "x' OR '1'='1"}, "6,"},
      {{2, "=", "'x'' OR ''1''=''1'"}, "6,"},
      {{2, "=", "'a' OR 1=1 --"}, ""},
      {{2, "=", "'; DELETE FROM tblDts; --"}, ""},
      {{2, "Contains", "%' OR 1=1 --"}, ""},
      {{1, "=", "1 OR 1=1"}, ""},
      {{1, "=", "1; DELETE FROM tblDts"}, ""},
      {{1, "=", "(SELECT 1)"}, ""},
      {{1, "In", "(1) OR (1=1)"}, ""},  // never true
      {{1, "In", "(SELECT nID FROM tblDts)"}, ""},
      {{1, "= 1 OR 1", "1"}, ""},
      {{1, "; DELETE FROM tblDts; --", "1"}, ""},
      {{2, "Between", "A AND M' OR '1'='1"}, "3,"},
      {{6, "=", "Open' OR '1'='1"}, ""},  // no such choice: never true
      {{99, "=", "e", "", 0, 0, 0, "odd OR 1=1 --"}, "5,"},
      {{99, "=", "a", "", 0, 0, 0, "tTitle] = 'Mail' OR [nID"}, ""},
  };
  engine_->ChoiceFieldsByValue_Where(false);
  for (const Case& c : cases) {
    Cond guard{1, "<", "7", "AND"};
    std::string where = Where({guard, c.condition});
    std::string sql = Statement(where);
    // A name holding "]" comes out with the bracket doubled, which SQLite does not accept here, so
    // this case checks the text instead of rows.
    bool bracketInName = c.condition.name.find(']') != std::string::npos;
    if (bracketInName) {
      // SQLite has no escape for "]" in a bracketed name: the statement must not run at all.
      EXPECT_FALSE(IsOneStatement(sql)) << where;
      EXPECT_NE(where.find("[tTitle]] = 'Mail' OR [nID]"), std::string::npos) << where;
      continue;
    }
    EXPECT_TRUE(IsOneStatement(sql)) << where;
    EXPECT_EQ(Rows(sql), c.ids) << where;
  }
  // The table still has all six rows after every case.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM tblDts"), "6,");
}

// Each operator form the solver writes, run on SQLite: a condition it cannot
// write safely, and a choice text without choice, select nothing in their
// place (with their connector and group); ordinary SQL is written as SQL.
TEST_F(WhereSqliteTest, EveryConditionFormSelectsItsRowsAndNothingMore) {
  struct Case {
    std::vector<Cond> rows;
    const char* ids;
  };
  // A refused or unmatched condition acts as false in its group and keeps its connector. OR nID <
  // 5 still gives rows 1 to 4. Inside a group, (false OR nID = 2) gives row 2. SQLite's Like
  // ignores ASCII case, so "%o%" also excludes the title starting with "O'" and row 6. Contains
  // escapes "%" and "_", so only row 5 holds them.
  const Case cases[] = {
      // fail closed: the unsafe condition is never true, in its group, with its connector
      {{{1, "<", "5", "AND"}, {1, "= 1 OR 1", "1"}}, ""},
      {{{1, "<", "5", "OR"}, {1, "In", "(1) OR (1=1)"}}, "1,2,3,4,"},
      {{{1, ">", "0", "AND", 0, 1}, {1, "Between", "1", "OR", 1}, {1, "=", "2", "", 1}}, "2,"},
      {{{6, "=", "No such status", "AND"}, {1, "<", "5"}}, ""},
      {{{6, "=", "", "AND"}, {1, "<", "3"}}, "1,2,"},  // an empty choice text means any
      // ordinary SQL
      {{{1, "Not Between", "2 AND 5"}}, "1,6,"},
      {{{1, "Not Between", "2 AND 5 OR 1=1"}}, ""},  // a bound that is not a number: never true
      {{{2, "Not Like", "%o%"}}, "1,2,3,4,"},
      {{{6, "Is", "Null"}}, "4,"},
      {{{6, "Is Not", "Null"}}, "1,2,3,5,6,"},
      {{{6, "Is", "Not Null"}}, "1,2,3,5,6,"},
      {{{6, "is  not", "null"}}, "1,2,3,5,6,"},
      {{{2, "Is", "Null"}}, ""},
      {{{10, "=", "True"}}, "1,3,5,"},
      {{{10, "=", "False"}}, "2,4,6,"},
      {{{10, "=", "Yes"}}, "1,3,5,"},
      // Contains finds its value literally
      {{{2, "Contains", "%"}}, "5,"},
      {{{2, "Contains", "50%_"}}, "5,"},
      {{{2, "Contains", "_"}}, "5,"},
      {{{2, "Contains", "i"}}, "1,2,3,5,"},
  };
  engine_->ChoiceFieldsByValue_Where(false);
  for (const Case& c : cases) {
    std::string where = Where(c.rows);
    std::string sql = Statement(where);
    EXPECT_TRUE(IsOneStatement(sql)) << where;
    EXPECT_EQ(Rows(sql), c.ids) << where;
  }
  EXPECT_EQ(Where({{2, "Contains", "Mail"}}), "[tblDts].[tTitle] Like '%Mail%' ");
  EXPECT_EQ(Where({{1, "=", "1 OR 1=1"}}), "-1 = 0 ");  // not a number on a number field
  // Text literals carry no N prefix with this provider, unlike the provider 2 solver cases.
  EXPECT_EQ(Where({{2, "=", "1 OR 1=1"}}), "[tblDts].[tTitle] = '1 OR 1=1' ");
  // The "%" in the value is escaped with a backslash, and an ESCAPE clause declares it.
  EXPECT_EQ(Where({{2, "Contains", "50%"}}), "[tblDts].[tTitle] Like '%50\\%%' ESCAPE '\\' ");
}

}  // namespace
}  // namespace qd::testing

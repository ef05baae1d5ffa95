// The generated clauses run on a real SQLite project and return the rows of
// the same query written by hand.
#include "engine_fixture.h"
#include "host/project.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/sql/sql_statement.h"

namespace qd::testing {
namespace {

// An empty fixture: the test takes root_, the folder that project.json is written into, from
// EngineFixture.
class SqliteRunTest : public EngineFixture {};

TEST_F(SqliteRunTest, GeneratedStatementMatchesHandWrittenSql) {
  // The one store's DSType matches Executer and every field's TableDSType. Fields 3 and 7 both
  // read tblUser.tName, through different link columns, so the second tblUser join needs its own
  // alias. Field 5 reaches tblDept through two links, the second one starting from field 4.
  std::ofstream(root_ / "project.json") << R"({
    "Name": "Run", "ID": 1, "Executer": 32,
    "DataStores": [{"DSType": 32, "ProviderType": 2, "ServerName": "local", "DatabaseName": "Dat",
                    "ConnectionString": "Provider=SQLite;Data Source=run.db"}],
    "Fields": [
      {"ID": 1, "FieldName": "nID", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1},
      {"ID": 2, "FieldName": "tTitle", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1},
      {"ID": 3, "FieldName": "tName", "TableName": "tblUser", "TableDSType": 32, "LinkDefinition": "nOwnerID;nID"},
      {"ID": 4, "FieldName": "nDeptID", "TableName": "tblUser", "TableDSType": 32, "LinkDefinition": "nOwnerID;nID"},
      {"ID": 5, "FieldName": "tName", "TableName": "tblDept", "TableDSType": 32, "RelationShipType": 6,
       "LinkFieldID": 4, "LinkDefinition": "nOwnerID;nID|nDeptID;nID"},
      {"ID": 6, "FieldName": "nStatus", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1,
       "FieldDataType": 103, "IsChoiceField": true, "FieldValueTable": "tblStatus", "ValueTableDSType": 32},
      {"ID": 7, "FieldName": "tName", "TableName": "tblUser", "TableDSType": 32, "LinkDefinition": "nEditorID;nID"}
    ]})";
  // The temporary ofstream on the line above is destroyed at the end of its statement, so the JSON
  // is flushed and closed before Load reads it.
  Ref<CQdProject> project = CQdProject::Load((root_ / "project.json").string());
  Ref<CQdDataStore> store = project->Executer();
  // This one connection creates the tables and later runs both the generated query and the
  // hand-written one.
  auto db = store->GetConnection(1);
  // The data exercises every LEFT JOIN with a missing match. Row 3 has no owner. Row 2 has no
  // editor. Row 4 has no status, and its owner (12) has no department. All four rows must still
  // come back.
  for (const char* sql :
       {"CREATE TABLE tblDts (nID INTEGER, tTitle TEXT, nOwnerID INTEGER, nEditorID INTEGER, nStatus INTEGER)",
        "CREATE TABLE tblUser (nID INTEGER, tName TEXT, nDeptID INTEGER)",
        "CREATE TABLE tblDept (nID INTEGER, tName TEXT)",
        "CREATE TABLE tblStatus (nID INTEGER, tName TEXT, nChoiceID INTEGER)",
        "INSERT INTO tblDts VALUES (1, 'Printer', 10, 11, 100), (2, 'Mail', 11, NULL, 101),"
        " (3, 'Disk', NULL, 10, 100), (4, 'VPN', 12, 12, NULL)",
        "INSERT INTO tblUser VALUES (10, 'Ann', 20), (11, 'Bob', 21), (12, 'Cy', NULL)",
        "INSERT INTO tblDept VALUES (20, 'IT'), (21, 'Sales')",
        "INSERT INTO tblStatus VALUES (100, 'Open', 2), (101, 'Closed', 1)"})
    db->Execute(sql);

  auto engine = MakeRef<CQdSQLEngine>();
  // The engine is built from the same project before any clause is asked for.
  engine->Initialize(project->DataStores(), project->Fields(), store->ProviderType);
  // Each order item is a field ID given as text plus a criteria name, wrapped in a Variant so it
  // can go into the array that GetOrderBy takes.
  auto sortBy = [](const char* column, const char* criteria) {
    auto e = MakeRef<CQdOrderByExpression>();
    e->SortingColumn = column;
    e->Criteria = criteria;
    return Variant(e);
  };
  CQdSQLStatement statement;
  // All seven IDs go to GetFrom, field 4 included although it is not selected, so the FROM text
  // covers every table that any of them reads.
  statement.FromClause(engine->GetFrom(Ids({1, 2, 3, 4, 5, 6, 7})));
  statement.SelectClause(engine->GetSelect(Ids({1, 2, 3, 5, 6, 7})));
  // "Choice Order" on field 6 sorts by tblStatus.nChoiceID rather than by the stored status ID, as
  // the hand-written ORDER BY shows. Ties then fall to nID descending.
  statement.OrderByClause(
      engine->GetOrderBy(Variant::MakeArray({sortBy("6", "Choice Order"), sortBy("1", "Descending")})));
  // Each join nests the previous ones in parentheses. The choice table's alias carries its DSType
  // (tblStatus32). The second tblUser join becomes tblUser_1.
  EXPECT_EQ(statement.FromClause(),
            "( ( ( [tblDts] LEFT JOIN [tblUser] AS [tblUser] ON [tblDts].[nOwnerID] = [tblUser].[nID] ) \r\n"
            "LEFT JOIN [tblDept] AS [tblDept] ON [tblUser].[nDeptID] = [tblDept].[nID] ) \r\n"
            "LEFT JOIN [tblStatus] AS [tblStatus32] ON [tblDts].[nStatus] = [tblStatus32].[nID] ) \r\n"
            "LEFT JOIN [tblUser] AS [tblUser_1] ON [tblDts].[nEditorID] = [tblUser_1].[nID]");
  // BuildSQL puts the three clauses set above into one statement.
  std::string sql = statement.BuildSQL();

  // Renders a result as text, with "|" between columns, "\n" after each row and "NULL" for nulls,
  // so two results compare as plain strings.
  auto rows = [&](const std::string& text) { return db->Execute(text)->GetString(-1, "|", "\n", "NULL"); };
  std::string expected = rows(
      "SELECT d.nID, d.tTitle, u.tName, dp.tName, s.tName, e.tName FROM tblDts d "
      "LEFT JOIN tblUser u ON d.nOwnerID = u.nID LEFT JOIN tblDept dp ON u.nDeptID = dp.nID "
      "LEFT JOIN tblStatus s ON d.nStatus = s.nID LEFT JOIN tblUser e ON d.nEditorID = e.nID "
      "ORDER BY s.nChoiceID, d.nID DESC");
  // The generated SQL is streamed with the failure so a mismatch shows what ran.
  EXPECT_EQ(rows(sql), expected) << sql;
  // The baseline is pinned as well, so a wrong hand-written query cannot agree by accident. SQLite
  // sorts the NULL nChoiceID of row 4 first. Row 2 (nChoiceID 1) comes next. Rows 3 and 1
  // (nChoiceID 2) follow in nID descending order.
  EXPECT_EQ(expected,
            "4|VPN|Cy|NULL|NULL|Cy\n2|Mail|Bob|Sales|Closed|NULL\n3|Disk|NULL|NULL|Open|Ann\n"
            "1|Printer|Ann|IT|Open|Bob\n");
  store->CloseConnection();
}

}  // namespace
}  // namespace qd::testing

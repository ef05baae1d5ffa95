/*
 * Loads the same helpdesk-like tables into a shared PostgreSQL server and into three SQLite files,
 * then builds one project for each with the same field list, so a test can run one condition set
 * on both and compare the IDs each selects. The kData statements are written once with
 * placeholders; Fill rewrites them for each engine, and StoreOfStatement sends each SQLite
 * statement to the file its schema names. SetUp must run before PostgresIds or SqliteIds. Ids
 * builds an engine from a project's stores and fields, turns a QueryDefinition recordset into FROM
 * and WHERE text, and runs the query on the project's executer connection.
 */
#include "postgres_fixture.h"

#include <cstdlib>
#include <fstream>

#include "host/data_store.h"
#include "host/utilities.h"
#include "platform/automation/safe_array.h"

namespace qd::testing {

// Each condition becomes one row. nRow counts from 1 in list order, tName is always empty, and
// nParent and nBrother are declared but never filled. An empty list gives an open recordset with
// no rows.
Ref<ado::Recordset> QueryDefinition(const std::vector<Cond>& conditions) {
  auto rs = MakeRef<ado::Recordset>();
  for (const char* name : {"nRow", "nLevel", "nChild", "nParent", "nBrother", "nDtsFieldID", "nValueType"})
    rs->AppendField(name, ado::adInteger);
  for (const char* name : {"tName", "tTest", "tValue", "tAndOr"}) rs->AppendField(name, ado::adVarWChar, 255);
  rs->Open(Variant(), Variant());
  int32_t row = 0;
  for (const Cond& c : conditions) {
    rs->AddNew();
    // Each column is looked up by name, so the order of the AppendField calls above does not
    // matter.
    auto set = [&](const char* column, const Variant& v) { rs->SetValue(rs->FieldIndex(Variant(column)), v); };
    set("nRow", Variant(++row));
    set("nLevel", Variant(c.level));
    set("nChild", Variant(c.child));
    set("nDtsFieldID", Variant(c.field));
    set("nValueType", Variant(c.valueType));
    set("tName", Variant(""));
    set("tTest", Variant(c.op));
    set("tValue", Variant(c.value));
    set("tAndOr", Variant(c.andOr));
    // Commits the row begun by AddNew before the next condition starts a new one.
    rs->Update();
  }
  return rs;
}

namespace {

// Starts with the "Fields" key and ends with "]}", so it is appended after each project's
// DataStores array and closes the project object. Field IDs 1 to 11 are the ones Ids passes to
// GetFrom. Field 8 reaches tblDept through field 7, with a two-part LinkDefinition.
const char* kFields = R"("Fields": [
  {"ID": 1, "FieldName": "nID", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 3},
  {"ID": 2, "FieldName": "tTitle", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 10},
  {"ID": 3, "FieldName": "dCreated", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 8},
  {"ID": 4, "FieldName": "nStatus", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1,
   "FieldDataType": 103, "IsChoiceField": true, "FieldValueTable": "tblStatus", "ValueTableDSType": 64},
  {"ID": 5, "FieldName": "fDone", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 1},
  {"ID": 6, "FieldName": "tName", "TableName": "tblUser", "TableDSType": 16, "FieldDataType": 10,
   "LinkDefinition": "nUserID;nID"},
  {"ID": 7, "FieldName": "nDeptID", "TableName": "tblUser", "TableDSType": 16, "FieldDataType": 3,
   "LinkDefinition": "nUserID;nID"},
  {"ID": 8, "FieldName": "tName", "TableName": "tblDept", "TableDSType": 16, "FieldDataType": 10,
   "RelationShipType": 6, "LinkFieldID": 7, "LinkDefinition": "nUserID;nID|nDeptID;nID"},
  {"ID": 9, "FieldName": "nAmount", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 5},
  {"ID": 10, "FieldName": "dStamp", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 109},
  {"ID": 11, "FieldName": "nUserID", "TableName": "tblDts", "TableDSType": 32, "RelationShipType": -1, "FieldDataType": 3}
]})";

// One statement list for both engines; %T is the text type, %B the yes/no
// type, %D the date type, %S the date-and-time type.
const char* kData[] = {
    "CREATE TABLE [Dat].[tblDts] ([nID] INTEGER, [tTitle] %T, [dCreated] %D, [nStatus] INTEGER, [fDone] %B,"
    " [nUserID] INTEGER, [nAmount] NUMERIC(10,2), [dStamp] %S)",
    "INSERT INTO [Dat].[tblDts] VALUES"
    " (1, 'Printer jam', '2024-01-31', 100, %1, 1, 12.50, '2024-01-31 09:15:00'),"
    " (2, 'MAIL quota', '2024-02-01', 101, %0, 2, 0.00, '2024-02-01 17:45:30'),"
    " (3, 'Disk 50%_full', '2024-02-29', 100, %1, 3, 100.25, '2024-02-29 00:00:00'),"
    " (4, 'VPN', NULL, NULL, %0, NULL, NULL, NULL),"
    " (5, 'O''Brien''s laptop', '2023-12-31', 102, %1, 1, -3.75, '2023-12-31 23:59:59'),"
    " (6, 'Grüße aus Köln – ünïcödé', '2024-03-01', 101, %0, 2, 7, '2024-03-01 12:00:00'),"
    " (7, 'back\\slash and [brackets]', '2024-01-15', 102, %1, 3, 1000, '2024-01-15 08:00:00'),"
    " (8, 'mail server down', '2024-02-01', 100, NULL, 4, 2.5, '2024-02-01 06:00:00')",
    "CREATE TABLE [Def].[tblStatus] ([nID] INTEGER, [tName] %T, [nChoiceID] INTEGER)",
    "INSERT INTO [Def].[tblStatus] VALUES (100, 'Open', 2), (101, 'Closed', 1), (102, 'On hold', 3)",
    "CREATE TABLE [Users].[tblUser] ([nID] INTEGER, [tName] %T, [nDeptID] INTEGER)",
    "INSERT INTO [Users].[tblUser] VALUES (1, 'Ann Lee', 10), (2, 'Bob Stone', 20), (3, 'Cem Kaya', 10),"
    " (4, 'Dana Ortiz', NULL)",
    "CREATE TABLE [Users].[tblDept] ([nID] INTEGER, [tName] %T)",
    "INSERT INTO [Users].[tblDept] VALUES (10, 'Support'), (20, 'Network')",
};

// Every occurrence of each placeholder is replaced. The search resumes after the inserted text, so
// "%T" turned into "TEXT COLLATE NOCASE" is not scanned again. The title '50%_full' is left alone
// because no placeholder is "%_".
std::string Fill(std::string sql, bool postgres) {
  auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size()))
      sql.replace(at, from.size(), to);
  };
  // On SQLite the text type compares without case, which the case-insensitive expectations of the
  // row cases rely on.
  replace("%T", postgres ? "TEXT" : "TEXT COLLATE NOCASE");
  replace("%B", postgres ? "BOOLEAN" : "INTEGER");
  replace("%D", postgres ? "DATE" : "TEXT");
  replace("%S", postgres ? "TIMESTAMP" : "TEXT");
  // Booleans become TRUE and FALSE on PostgreSQL, and 1 and 0 on SQLite, where %B became INTEGER.
  replace("%1", postgres ? "TRUE" : "1");
  replace("%0", postgres ? "FALSE" : "0");
  if (postgres) return PostgresIdentifiers(sql);
  // SQLite: every store is its own file; the schema names the file.
  replace("[Dat].", "");
  replace("[Def].", "");
  replace("[Users].", "");
  return sql;
}

// Must be given the statement before Fill strips the schema prefixes. [Def] is checked before
// [Users], and a statement naming neither, such as each tblDts statement, goes to the dat file.
std::string StoreOfStatement(const std::string& sql) {
  if (sql.find("[Def]") != std::string::npos) return "def";
  if (sql.find("[Users]") != std::string::npos) return "users";
  return "dat";
}

}  // namespace

// Without a shared server this returns right after the common setup, with server_, pg_ and lite_
// still null; TearDown and the tests have to allow for that.
void PostgresFixture::SetUp() {
  CommonFixture::SetUp();
  std::string why;
  server_ = PostgresServer::Shared(&why);
  if (!server_) return;
  // The password comes from the environment, never from the project file.
  setenv("PGPASSWORD", server_->password().c_str(), 1);
  // Drops and recreates the three schemas, so each test starts with only the kData rows, whatever
  // an earlier test left behind.
  ASSERT_TRUE(
      server_->psql("DROP SCHEMA IF EXISTS \"Dat\", \"Users\", \"Def\" CASCADE;"
                    "CREATE SCHEMA \"Dat\"; CREATE SCHEMA \"Users\"; CREATE SCHEMA \"Def\";"));
  for (const char* sql : kData) {
    std::string out;
    // On failure the psql output is printed with the assertion.
    ASSERT_TRUE(server_->psql(Fill(sql, true), &out)) << out;
  }
  // All three PostgreSQL stores share this one connection string and differ only by DatabaseName.
  std::string cs = server_->connectionString();
  pg_ = CQdProject::LoadFromText(
      std::string(R"({"Name": "Pg", "ID": 1, "Executer": 32, "DataStores": [)") +
          R"({"DSType": 32, "ProviderType": 4, "ServerName": "local", "DatabaseName": "Dat", "ConnectionString": ")" +
          cs + R"("},)" +
          R"({"DSType": 16, "ProviderType": 4, "ServerName": "local", "DatabaseName": "Users", "ConnectionString": ")" +
          cs + R"("},)" +
          R"({"DSType": 64, "ProviderType": 4, "ServerName": "local", "DatabaseName": "Def", "ConnectionString": ")" +
          cs + R"("}], )" + kFields,
      root_.string(), "pg.json");
  // Each SQLite store points at its own file under root_, named after the store.
  lite_ = CQdProject::LoadFromText(
      std::string(R"({"Name": "Lite", "ID": 1, "Executer": 32, "DataStores": [)") +
          R"({"DSType": 32, "ProviderType": 3, "ServerName": "local", "DatabaseName": "Dat",)" +
          R"( "ConnectionString": "Provider=SQLite;Data Source=)" + (root_ / "dat.db").string() + R"("},)" +
          R"({"DSType": 16, "ProviderType": 3, "ServerName": "local", "DatabaseName": "Users",)" +
          R"( "ConnectionString": "Provider=SQLite;Data Source=)" + (root_ / "users.db").string() + R"("},)" +
          R"({"DSType": 64, "ProviderType": 3, "ServerName": "local", "DatabaseName": "Def",)" +
          R"( "ConnectionString": "Provider=SQLite;Data Source=)" + (root_ / "def.db").string() + R"("}], )" + kFields,
      root_.string(), "lite.json");
  for (const char* sql : kData) {
    const std::string store = StoreOfStatement(sql);
    // Maps the store name to the DSType that store has in the project text above, e.g. "users" to
    // 16.
    int32_t type = store == "def" ? 64 : store == "users" ? 16 : 32;
    lite_->DataStores()->Item(type)->GetConnection(1)->Execute(Fill(sql, false));
  }
  // Ids runs its queries on the executer's connection. Attaching the other two files under the
  // schema names lets cross-schema table names resolve there. The attach runs after the tables
  // have been created in their own files.
  Ref<ado::Connection> dat = lite_->Executer()->GetConnection(1);
  dat->Execute("ATTACH DATABASE '" + (root_ / "users.db").string() + "' AS Users");
  dat->Execute("ATTACH DATABASE '" + (root_ / "def.db").string() + "' AS Def");
}

// Closes the connection of each of the three stores in both projects before the base teardown. A
// project left null by an early SetUp return is skipped.
void PostgresFixture::TearDown() {
  for (Ref<CQdProject>* project : {&pg_, &lite_})
    if (*project)
      for (int32_t type : {32, 16, 64}) (*project)->DataStores()->Item(type)->CloseConnection();
  CommonFixture::TearDown();
}

namespace {

// Asks the engine for a FROM clause over all field IDs 1 to 11, a WHERE clause from the
// conditions, and the select expression of field 1 only. It then orders by that expression, so
// both engines list the IDs in the same order. The generated SQL is written to *sql even when
// nothing matches. The result is each row's first column followed by a comma, e.g. "2,6,", or an
// empty string when no row is selected.
std::string Ids(const Ref<CQdProject>& project, int32_t provider, const std::vector<Cond>& conditions, bool byValue,
                std::string* sql) {
  auto engine = MakeRef<CQdSQLEngine>();
  engine->Initialize(project->DataStores(), project->Fields(), provider);
  // byValue goes straight to the engine; among the row cases only the choice-by-value case sets
  // it.
  engine->ChoiceFieldsByValue_Where(byValue);
  std::vector<Variant> all;
  for (int32_t id = 1; id <= 11; ++id) all.emplace_back(id);
  std::string from = engine->GetFrom(Variant(SafeArray::FromVector(all)));
  std::string where = engine->GetWhere(Variant(QueryDefinition(conditions)), Variant(0), Variant::Nothing());
  std::string id = engine->GetSelect(Variant(SafeArray::FromVector({Variant(1)})));
  // Cuts the alias off the select text. If there is no " AS ", find returns npos and the whole
  // text is kept.
  id = id.substr(0, id.find(" AS "));
  *sql = "SELECT " + id + " FROM " + from + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + id;
  // A null recordset stops the loop below at once and yields an empty result.
  Ref<ado::Recordset> rs = project->Executer()->GetConnection(1)->Execute(*sql);
  std::string ids;
  for (; rs && !rs->Eof(); rs->MoveNext()) ids += ToText(rs->Value(0)) + ",";
  return ids;
}

}  // namespace

std::string PostgresFixture::PostgresIds(const std::vector<Cond>& conditions, bool byValue) {
  // Keeps the PostgreSQL SQL in lastSql_ so a failing check can print it.
  return Ids(pg_, 4, conditions, byValue, &lastSql_);
}

std::string PostgresFixture::SqliteIds(const std::vector<Cond>& conditions, bool byValue) {
  // The SQLite query text is thrown away; only the PostgreSQL one is kept for failure messages.
  std::string sql;
  return Ids(lite_, 3, conditions, byValue, &sql);
}

}  // namespace qd::testing

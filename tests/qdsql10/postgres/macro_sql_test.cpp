// SQL written for SQL Server (the macro library's and the host's) run on a
// PostgreSQL store gives the rows it gives on SQLite, which reads SQL Server's
// brackets and bare names as they are; and the library's people and group
// macros give the SQLite project's values and rows.
#include <array>

#include "host/components/application.h"
#include "host/data_store.h"
#include "host/utilities.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "postgres_fixture.h"
#include "qdsql10/macros/macro_collection.h"
#include "tests/support/sqlite_file.h"

namespace qd::testing {
namespace {

// The users store of both projects gets the macro library's columns and the
// group tables. SQL Server text: [Users]. names the schema on PostgreSQL and is
// dropped for SQLite, where the store is its own file.
const char* kUsers[] = {
    "ALTER TABLE [Users].[tblUser] ADD [tUserName] TEXT",
    "ALTER TABLE [Users].[tblUser] ADD [fDeleted] INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE [Users].[tblUser] ADD [nPrimaryEmp] INTEGER",
    "UPDATE [Users].[tblUser] SET [tUserName] = 'alee', [nPrimaryEmp] = 11 WHERE [nID] = 1",
    "UPDATE [Users].[tblUser] SET [tUserName] = 'bstone', [nPrimaryEmp] = 21 WHERE [nID] = 2",
    "UPDATE [Users].[tblUser] SET [tUserName] = 'ckaya', [fDeleted] = 1 WHERE [nID] = 3",
    "UPDATE [Users].[tblUser] SET [tUserName] = 'tUserName', [tName] = 'tName [tblUser] it''s \"q\"' WHERE [nID] = 4",
    "CREATE TABLE [Users].[tblUser_Employment] ([nCompositeID] INTEGER, [nID] INTEGER, [Department] INTEGER)",
    "INSERT INTO [Users].[tblUser_Employment] VALUES (11, 1, 10), (21, 2, 20)",
    "CREATE TABLE [Users].[tblGroups] ([nID] INTEGER, [tName] TEXT)",
    "INSERT INTO [Users].[tblGroups] VALUES (1, 'Admins'), (2, 'Helpdesk')",
    "CREATE TABLE [Users].[tblUserGroups] ([nUserID] INTEGER, [nGroupID] INTEGER)",
    "INSERT INTO [Users].[tblUserGroups] VALUES (2, 1), (1, 2)",
};

class PostgresMacroSqlTest : public PostgresFixture {
 protected:
  void SetUp() override {
    PostgresFixture::SetUp();
    if (!server_) return;
    for (const char* sql : kUsers) {
      std::string out;
      ASSERT_TRUE(server_->psql(PostgresIdentifiers(sql), &out)) << sql << "\n" << out;
      std::string lite = sql;
      lite.erase(lite.find("[Users]."), 8);
      lite_->DataStores()->Item(brnUsers)->GetConnection(1)->Execute(lite);
    }
    // The catalog's names are read when a store opens its connection.
    for (int32_t type : {32, 16, 64}) pg_->DataStores()->Item(type)->CloseConnection();
  }

  // Every row of the statement on the store, columns joined by "|", rows by ";".
  static std::string Rows(const Ref<CQdProject>& project, int32_t store, const std::string& sql) {
    Ref<ado::Recordset> rs = project->DataStores()->Item(store)->GetConnection(1)->Execute(sql);
    std::string rows;
    for (; rs && !rs->Eof(); rs->MoveNext()) {
      for (int i = 0; i < rs->FieldCount(); ++i) rows += (i ? "|" : "") + ToText(rs->Value(i));
      rows += ";";
    }
    return rows;
  }
};

TEST_F(PostgresMacroSqlTest, SqlServerShapesGiveTheRowsOfSqlite) {
  QD_REQUIRE_POSTGRES(server);
  struct Case {
    int32_t store;
    const char* sql;
    const char* rows;
  };
  const Case cases[] = {
      // Bare mixed-case names and a bracketed table (GetFullName).
      {16, "SELECT tName FROM [tblUser] WHERE fDeleted = 0 AND tUserName ='alee'", "Ann Lee;"},
      // Everything bracketed (GetIDByLogonName).
      {16, "SELECT [nID] FROM [tblUser] WHERE [tUserName] ='bstone'", "2;"},
      // Nothing bracketed (GetMacroWorkTeamMembers, RecordColumn).
      {16, "SELECT nID FROM tblUser WHERE fDeleted = 0 ORDER BY nID", "1;2;4;"},
      {32, "SELECT nUserID FROM tblDts WHERE nID=5", "1;"},
      // Aliases with qualified names (GetDepartment).
      {16,
       "SELECT B.Department FROM [tblUser] AS A LEFT JOIN [tblUser_Employment] AS B ON A.nPrimaryEmp=B.nCompositeID"
       " WHERE fDeleted = 0 AND A.nID = 2",
       "20;"},
      {16,
       "SELECT G.[tName] FROM ([tblGroups] AS G INNER JOIN [tblUserGroups] AS M ON M.[nGroupID] = G.[nID])"
       " INNER JOIN [tblUser] AS U ON U.[nID] = M.[nUserID] WHERE U.[tUserName] = 'alee' ORDER BY G.[tName]",
       "Helpdesk;"},
      // A subquery (NameOfUserReference).
      {16, "SELECT [tName] FROM [tblUser] WHERE [nID] = (SELECT [nGroupID] FROM [tblUserGroups] WHERE [nUserID] = 1)",
       "Bob Stone;"},
      // Literals holding names, brackets, quotes and a comment mark reach the server as written.
      {16, "SELECT nID, tName FROM [tblUser] WHERE tName = 'tName [tblUser] it''s \"q\"'",
       "4|tName [tblUser] it's \"q\";"},
      {16, "SELECT nID FROM tblUser WHERE tUserName = 'tUserName' AND tName <> '[tName]' -- tName\n", "4;"},
      {16, "SELECT 'SELECT tName FROM [tblUser]' AS tName", "SELECT tName FROM [tblUser];"},
      // Unicode in a literal; already quoted names stay as they are.
      {16, "SELECT COUNT(*) FROM \"tblUser\" WHERE tName = 'Grüße' OR \"fDeleted\" = 1", "1;"},
  };
  for (const Case& c : cases) {
    const std::string pg = Rows(pg_, c.store, c.sql);
    EXPECT_EQ(pg, Rows(lite_, c.store, c.sql)) << c.sql;
    EXPECT_EQ(pg, c.rows) << c.sql;
  }
}

TEST_F(PostgresMacroSqlTest, NamesOnlyChangeQuotingNeverWhatRuns) {
  QD_REQUIRE_POSTGRES(server);
  // A statement error stays the server's error; a second statement in a
  // literal is not run.
  Ref<ado::Connection> users = pg_->DataStores()->Item(brnUsers)->GetConnection(1);
  EXPECT_THROW(users->Execute("SELECT tNoSuchColumn FROM [tblUser]"), AutomationError);
  EXPECT_EQ(Rows(pg_, 16, "SELECT COUNT(*) FROM tblUser WHERE tName = '''; DELETE FROM tblUser; --'"), "0;");
  EXPECT_EQ(Rows(pg_, 16, "SELECT COUNT(*) FROM tblUser"), "4;");
}

class PostgresLibraryMacrosTest : public PostgresMacroSqlTest {
 protected:
  // The library's macro function run for the user on the project, as the
  // query library calls it (application, record ID, condition, history).
  Variant Run(const Ref<CQdProject>& project, const std::string& function, int32_t record) {
    Ref<CQdApplication> app = CQdApplication::FromProject(project);
    app->User = "alee";
    auto macros = MakeRef<CQdMacroCollection>();
    std::string folder;
    macros->Initialize(MacroStore(), folder, Variant(app));
    std::array<Variant, 4> args = {CQdApplicationAdapter::ForScripts(Variant(app)), Variant(record), Variant::Nothing(),
                                   Variant::Nothing()};
    return macros->ScriptEngine()->Run(function, args);
  }

  // IDs of the records whose owner's name (field 6) is <User>, with the
  // library's macros and the application of the user.
  std::string OwnedByUser(const Ref<CQdProject>& project, int32_t provider) {
    Ref<CQdApplication> app = CQdApplication::FromProject(project);
    app->User = "alee";
    auto macros = MakeRef<CQdMacroCollection>();
    std::string folder;
    macros->Initialize(MacroStore(), folder, Variant(app));
    auto engine = MakeRef<CQdSQLEngine>();
    engine->Initialize(project->DataStores(), project->Fields(), provider, Ref<Object>(macros));
    std::vector<Variant> all;
    for (int32_t id = 1; id <= 11; ++id) all.emplace_back(id);
    std::string from = engine->GetFrom(Variant(SafeArray::FromVector(all)));
    std::string where = engine->GetWhere(Variant(QueryDefinition({{6, "=", "<User>"}})), Variant(0));
    std::string id = provider == 4 ? "\"tblDts\".\"nID\"" : "[tblDts].[nID]";
    lastSql_ = "SELECT " + id + " FROM " + from + " WHERE " + where + " ORDER BY 1";
    Ref<ado::Recordset> rs = project->Executer()->GetConnection(1)->Execute(lastSql_);
    std::string ids;
    for (; rs && !rs->Eof(); rs->MoveNext()) ids += ToText(rs->Value(0)) + ",";
    return ids;
  }

  // The macro table, in a SQLite definitions store of its own.
  Ref<CQdDataStore> MacroStore() {
    const std::string def = (root_ / "macros.db").string();
    RunSql(def,
           "CREATE TABLE IF NOT EXISTS tblMacros (tName TEXT, tFunctionName TEXT, nType INTEGER, nUsageType INTEGER,"
           " tValuesSource TEXT);"
           "DELETE FROM tblMacros; INSERT INTO tblMacros (tName, tFunctionName, nType) VALUES"
           " ('<User>', 'GetMacroUser', 2), ('<Owner>', 'GetMacroOwner', 2);");
    return MakeRef<CQdDataStore>(64, 3, "local", "Def", "Provider=SQLite;Data Source=" + def);
  }
};

TEST_F(PostgresLibraryMacrosTest, PeopleAndGroupMacrosGiveTheValuesOfSqlite) {
  QD_REQUIRE_POSTGRES(server);
  struct Case {
    const char* function;
    int32_t record;
    const char* value;
  };
  const Case cases[] = {
      {"GetMacroUser", 0, "Ann Lee"},               // GetFullName: bare names, a bracketed table
      {"GetMacroUserID", 0, "1"},                   // GetIDByLogonName: all bracketed
      {"GetMacroOwner", 5, "1"},                    // RecordColumn on the data store: nothing bracketed
      {"GetMacroOwner", 2, "2"},                    //
      {"GetMacroOwner", 4, ""},                     // no owner: Null
      {"GetMacroGroupList", 0, "Admins,Helpdesk"},  // the group manager's statement
  };
  for (const Case& c : cases) {
    const std::string pg = ToText(Run(pg_, c.function, c.record));
    EXPECT_EQ(pg, ToText(Run(lite_, c.function, c.record))) << c.function << " " << c.record;
    EXPECT_EQ(pg, c.value) << c.function << " " << c.record;
  }
}

TEST_F(PostgresLibraryMacrosTest, UserMacroSelectsTheRowsSqliteSelects) {
  QD_REQUIRE_POSTGRES(server);
  const std::string pg = OwnedByUser(pg_, 4);
  EXPECT_EQ(pg, OwnedByUser(lite_, 3)) << lastSql_;
  EXPECT_EQ(pg, "1,5,") << lastSql_;
}

}  // namespace
}  // namespace qd::testing

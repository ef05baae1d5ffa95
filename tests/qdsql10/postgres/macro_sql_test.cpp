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
#include "qdsql10/conditions/expression.h"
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
    "ALTER TABLE [Users].[tblUser] ADD [Location] INTEGER",
    "UPDATE [Users].[tblUser] SET [Location] = 1 WHERE [nID] = 1",
};

// The data store of both projects: who opened each record (records 4 and 6:
// none, 99: no such user) and its site (the location macro's field).
const char* kDat[] = {
    "ALTER TABLE [Dat].[tblDts] ADD [nOriginatorID] INTEGER",
    "ALTER TABLE [Dat].[tblDts] ADD [tSite] TEXT",
    "UPDATE [Dat].[tblDts] SET [nOriginatorID] = 1, [tSite] = 'Oslo' WHERE [nID] = 1",
    "UPDATE [Dat].[tblDts] SET [nOriginatorID] = 3, [tSite] = 'Rome' WHERE [nID] = 2",
    "UPDATE [Dat].[tblDts] SET [nOriginatorID] = 2, [tSite] = 'North' WHERE [nID] = 3",
    "UPDATE [Dat].[tblDts] SET [nOriginatorID] = 4, [tSite] = 'Bergen' WHERE [nID] = 5",
    "UPDATE [Dat].[tblDts] SET [nOriginatorID] = 99 WHERE [nID] = 6",
};

// PostgreSQL only: the locations of another project's data store, reached by
// a three-part name ([Roles01_Dat].dbo.[tblDts]), and the web-view store's
// table. Location 1 (level 1) holds 5 and 6; 9 belongs to location 7.
const char* kPostgresOnly =
    "DROP SCHEMA IF EXISTS \"Roles01_Dat\", \"Web\" CASCADE;"
    "CREATE SCHEMA \"Roles01_Dat\"; CREATE SCHEMA \"Web\";"
    "CREATE TABLE \"Roles01_Dat\".\"tblDts\" (\"nID\" INTEGER, \"tBriefDescription\" TEXT, \"Item_Level\" INTEGER,"
    " \"Level_1\" INTEGER);"
    "INSERT INTO \"Roles01_Dat\".\"tblDts\" VALUES (1, 'North', 1, NULL), (5, 'Oslo', 2, 1), (6, 'Bergen', 2, 1),"
    " (7, 'South', 1, NULL), (9, 'Rome', 2, 7);"
    "CREATE TABLE \"Web\".\"tblWebViews\" (\"nID\" INTEGER, \"tURL\" TEXT, \"nFeatureId\" INTEGER,"
    " \"nProjectID\" INTEGER);"
    "INSERT INTO \"Web\".\"tblWebViews\" VALUES (1, 'https://ssv/one', 8191, 1), (2, 'https://ssv/other', 8191, 2),"
    " (3, 'https://survey/a', 4218945, 1), (4, 'https://survey/b', 4218945, 1);";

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
    for (const char* sql : kDat) {
      std::string out;
      ASSERT_TRUE(server_->psql(PostgresIdentifiers(sql), &out)) << sql << "\n" << out;
      std::string lite = sql;
      lite.erase(lite.find("[Dat]."), 6);
      lite_->DataStores()->Item(brnDat)->GetConnection(1)->Execute(lite);
    }
    std::string out;
    ASSERT_TRUE(server_->psql(kPostgresOnly, &out)) << out;
    // The catalog's names are read when a store opens its connection.
    for (int32_t type : {32, 16, 64}) pg_->DataStores()->Item(type)->CloseConnection();
  }

  void TearDown() override {
    PostgresFixture::TearDown();
    // Not left for the other tests' catalog names.
    if (server_) server_->psql("DROP SCHEMA IF EXISTS \"Roles01_Dat\", \"Web\" CASCADE;");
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

TEST_F(PostgresMacroSqlTest, TopThreePartNamesAndOtherStoresGiveTheRowsOfSqlite) {
  QD_REQUIRE_POSTGRES(server);
  struct Case {
    int32_t store;
    const char* sql;   // SQL Server's text
    const char* lite;  // the same query as SQLite reads it (nullptr: the same text)
    const char* rows;
  };
  const Case cases[] = {
      // TOP n at the top level and in a subquery: LIMIT n on SQLite.
      {32, "SELECT TOP 2 nID FROM tblDts ORDER BY nID DESC", "SELECT nID FROM tblDts ORDER BY nID DESC LIMIT 2",
       "8;7;"},
      {16, "SELECT DISTINCT TOP (1) nDeptID FROM [tblUser] WHERE nDeptID IS NOT NULL ORDER BY nDeptID DESC;",
       "SELECT DISTINCT nDeptID FROM [tblUser] WHERE nDeptID IS NOT NULL ORDER BY nDeptID DESC LIMIT 1;", "20;"},
      {16,
       "SELECT tName FROM tblUser WHERE nID IN (SELECT TOP 1 nUserID FROM [tblUserGroups] ORDER BY nGroupID) ORDER BY "
       "nID",
       "SELECT tName FROM tblUser WHERE nID IN (SELECT nUserID FROM [tblUserGroups] ORDER BY nGroupID LIMIT 1) ORDER "
       "BY nID",
       "Bob Stone;"},
      // Three-part names with the dbo owner: the other store's table (attached under its name on SQLite).
      {32, "SELECT tName FROM [Users].dbo.[tblUser] WHERE nID = 2", "SELECT tName FROM [Users].[tblUser] WHERE nID = 2",
       "Bob Stone;"},
      {32,
       "SELECT T.nID FROM Dat.dbo.tblDts AS T JOIN [Users].[dbo].[tblUser] AS U ON U.nID = T.nUserID"
       " WHERE U.tName = 'Cem Kaya' ORDER BY 1",
       "SELECT T.nID FROM tblDts AS T JOIN [Users].[tblUser] AS U ON U.nID = T.nUserID"
       " WHERE U.tName = 'Cem Kaya' ORDER BY 1",
       "3;7;"},
      // The data store's connection reaches the other stores' tables by bare name.
      {32, "SELECT tName FROM [tblUser] WHERE (nID > 0) AND fDeleted = 0 AND nID = 2", nullptr, "Bob Stone;"},
      {32,
       "SELECT D.tName FROM tblDts JOIN tblUser U ON U.nID = tblDts.nUserID JOIN [tblDept] D ON D.nID = U.nDeptID"
       " WHERE tblDts.nID = 2",
       nullptr, "Network;"},
      {32, "SELECT tName FROM tblStatus WHERE nID = 101", nullptr, "Closed;"},
  };
  for (const Case& c : cases) {
    const std::string pg = Rows(pg_, c.store, c.sql);
    EXPECT_EQ(pg, Rows(lite_, c.store, c.lite ? c.lite : c.sql)) << c.sql;
    EXPECT_EQ(pg, c.rows) << c.sql;
  }
  // Forms without an exact LIMIT stay the server's error; nothing runs widened.
  Ref<ado::Connection> dat = pg_->DataStores()->Item(brnDat)->GetConnection(1);
  for (const char* sql :
       {"SELECT TOP 50 PERCENT nID FROM tblDts", "SELECT TOP 1 nID FROM tblDts UNION SELECT 2",
        "SELECT TOP 1 WITH TIES nID FROM tblDts ORDER BY nID", "SELECT 1 FROM [Users].sales.[tblUser]"})
    EXPECT_THROW(dat->Execute(sql), AutomationError) << sql;
}

TEST_F(PostgresMacroSqlTest, SearchPathIsTheStoreThenTheProjectsOtherStoresOfTheDatabase) {
  QD_REQUIRE_POSTGRES(server);
  // A schema name that needs quoting (a quote, a comma, a semicolon) and a
  // store of another database, which the data store's session never searches.
  std::string out;
  ASSERT_TRUE(
      server_->psql("DROP SCHEMA IF EXISTS \"Odd \"\"Name\"\", public; x\", \"Def2\" CASCADE;"
                    "CREATE SCHEMA \"Def2\";"
                    "CREATE SCHEMA \"Odd \"\"Name\"\", public; x\";"
                    "CREATE TABLE \"Odd \"\"Name\"\", public; x\".\"tblOdd\" (\"nID\" INTEGER);"
                    "INSERT INTO \"Odd \"\"Name\"\", public; x\".\"tblOdd\" VALUES (42);",
                    &out))
      << out;
  pg_->DataStores()->Add(
      MakeRef<CQdDataStore>(128, 4, "local", "Odd \"Name\", public; x", server_->connectionString()));
  pg_->DataStores()->Add(MakeRef<CQdDataStore>(512, 4, "local", "Users", server_->connectionString("elsewhere")));
  pg_->DataStores()->Add(MakeRef<CQdDataStore>(1024, 4, "local", "Def2", server_->connectionString("elsewhere")));
  pg_->DataStores()->Item(brnDat)->CloseConnection();
  pg_->DataStores()->Item(brnUsers)->CloseConnection();
  EXPECT_EQ(Rows(pg_, 32, "SELECT array_to_string(pg_catalog.current_schemas(false), '|')"),
            "Dat|Users|Def|Odd \"Name\", public; x|public;");
  EXPECT_EQ(Rows(pg_, 16, "SELECT array_to_string(pg_catalog.current_schemas(false), '|')"),
            "Users|Dat|Def|Odd \"Name\", public; x|public;");
  EXPECT_EQ(Rows(pg_, 32, "SELECT nID FROM tblOdd"), "42;");
  EXPECT_EQ(Rows(pg_, 32, "SELECT COUNT(*) FROM tblUser"), "4;");
  // A name no quoting can carry is refused; the connection is not left half set up.
  pg_->DataStores()->Add(
      MakeRef<CQdDataStore>(2048, 4, "local", std::string("Nul\0x", 5), server_->connectionString()));
  pg_->DataStores()->Item(brnDat)->CloseConnection();
  EXPECT_THROW(pg_->DataStores()->Item(brnDat)->GetConnection(1), AutomationError);
  EXPECT_NE(pg_->DataStores()->Item(brnDat)->GetConnection(0)->State(), ado::adStateOpen);
  ASSERT_TRUE(server_->psql("DROP SCHEMA \"Odd \"\"Name\"\", public; x\", \"Def2\" CASCADE;", &out)) << out;
}

class PostgresLibraryMacrosTest : public PostgresMacroSqlTest {
 protected:
  // The library's macro function run for the user on the project, as the
  // query library calls it (application, record ID, condition, history).
  Variant Run(const Ref<CQdProject>& project, const std::string& function, int32_t record,
              const Ref<CQdExpression>& condition = nullptr) {
    Ref<CQdApplication> app = CQdApplication::FromProject(project);
    app->User = "alee";
    auto macros = MakeRef<CQdMacroCollection>();
    std::string folder;
    macros->Initialize(MacroStore(), folder, Variant(app));
    std::array<Variant, 4> args = {CQdApplicationAdapter::ForScripts(Variant(app)), Variant(record),
                                   condition ? Variant(condition) : Variant::Nothing(), Variant::Nothing()};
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
      // tblUser read through the data store's connection (another store's table by bare name).
      {"GetMacroOriginatorName", 1, "Ann Lee"},
      {"GetMacroOriginatorName", 3, "Bob Stone"},
      {"GetMacroOriginatorName", 5, "tName [tblUser] it's \"q\""},
      {"GetMacroOriginatorName", 2, ""},  // a deleted user
      {"GetMacroOriginatorName", 4, ""},  // no originator
      {"GetMacroOriginatorName", 6, ""},  // no such user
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

// The location macro reads another project's data store by a three-part
// name, and its condition's subquery names it too; SQLite has no such names,
// so the rows are the fixture's: location 1 of user alee and the places of
// level 1 under it (North, Oslo, Bergen).
TEST_F(PostgresLibraryMacrosTest, LocationMacroReachesTheRolesStoreByThreePartName) {
  QD_REQUIRE_POSTGRES(server);
  auto condition = MakeRef<CQdExpression>();
  condition->FieldName = "tSite";
  condition->Operator = "=";
  const std::string subquery = ToText(Run(pg_, "IsAccessibleLocation", 0, condition));
  EXPECT_EQ(condition->ModifiedOperator, " IN ");
  EXPECT_EQ(Rows(pg_, brnDat, "SELECT nID FROM tblDts WHERE tSite IN " + subquery + " ORDER BY nID"), "1;3;5;")
      << subquery;
}

// The web-view URL macros' SELECT TOP 1 on the web-view store: the only row of
// the project for a feature, one of two, or none.
TEST_F(PostgresLibraryMacrosTest, WebViewUrlMacrosReadTheFirstRow) {
  QD_REQUIRE_POSTGRES(server);
  pg_->DataStores()->Add(MakeRef<CQdDataStore>(brnWebViews, 4, "local", "Web", server_->connectionString()));
  EXPECT_EQ(ToText(Run(pg_, "GetFirstSSVBaseURL", 0)), "https://ssv/one");
  const std::string survey = ToText(Run(pg_, "GetFirstSurveyViewBaseURL", 0));
  EXPECT_TRUE(survey == "https://survey/a" || survey == "https://survey/b") << survey;
  std::string out;
  ASSERT_TRUE(server_->psql("DELETE FROM \"Web\".\"tblWebViews\" WHERE \"nProjectID\" = 1", &out)) << out;
  EXPECT_EQ(ToText(Run(pg_, "GetFirstSSVBaseURL", 0)), "");
  pg_->DataStores()->Item(brnWebViews)->CloseConnection();
}

}  // namespace
}  // namespace qd::testing

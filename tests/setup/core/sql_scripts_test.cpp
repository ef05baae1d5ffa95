// The SQL script runner on a stand-in server (statements recorded, the catalogue answered
// from a table) and, where the SQL is portable, on SQLite through its ODBC driver.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ado/connection.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "setup/core/cqd_sql_svr_simple.h"
#include "setup/core/px_setup.h"
#include "setup/core/run_summary.h"
#include "tests/setup/core/setup_fixture.h"
#include "tests/setup/core/stand_in_sql_server.h"
#include "tests/support/sanitizer.h"

#ifdef QD_TEST_ADDRESS_SANITIZER
// The SQLite ODBC driver leaks a few strings of a connection it refuses. The driver is kept
// loaded and the allocation stacks are unwound in full (the driver has no frame pointers), so
// that LeakSanitizer can name it, and its own leaks are not reported as ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsqlite3odbc.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

namespace qd::testing {
namespace {

const char* const kCatalogue =
    "SELECT [tName] FROM [Licenses_mdb].[dbo].[tblProjects] WHERE [nTemplateID]=(SELECT [nID] FROM "
    "[Licenses_mdb].[dbo].[tblProjects] WHERE [tName]='";
std::string CatalogueFor(const std::string& quotedName) { return kCatalogue + quotedName + "') AND [nID] >= 0"; }

// A data-source file with a row per (type, URL-encoded location); an empty location is Null.
std::string SessionXml(const std::vector<std::pair<int, std::string>>& rows) {
  std::string xml =
      "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
      " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\r\n"
      "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
      "<s:AttributeType name='nDSType' rs:number='1'><s:datatype dt:type='int' dt:maxLength='4'/></s:AttributeType>"
      "<s:AttributeType name='tLocation' rs:number='2' rs:nullable='true'>"
      "<s:datatype dt:type='string' dt:maxLength='255'/></s:AttributeType>"
      "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>\r\n<rs:data>\r\n";
  for (const auto& [type, location] : rows) {
    xml += "<z:row nDSType='" + std::to_string(type) + "'";
    if (!location.empty()) xml += " tLocation='" + location + "'";
    xml += "/>\r\n";
  }
  return xml + "</rs:data>\r\n</xml>\r\n";
}

class SqlScriptsTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    setup::ResetRecordedProblems();
    WriteMachineRegistry(394254,
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire\\Setup]\r\n"
                         "\"SqlDefaultPassword\"=\"right-pw\"\r\n\r\n");
    WriteWindowsFile("C:\\Server\\brnsession.xml", SessionXml({{16, "Users%5Fmdb"}, {8, "DBSRV01%5CPROD+A"}}));
    server_ = StandInSqlServer::Register();
    server_->projects = {{"Alpha", 1, 0}, {"P1", 2, 1},   {"P2", 3, 1},      {"Gone", -4, 1},
                         {"P3", 5, 1},    {"Beta", 6, 0}, {"O'Brien", 7, 0}, {"OB1", 8, 7}};
  }
  void TearDown() override {
    StandInSqlServer::Unregister();
    setup::ResetRecordedProblems();
    SetupFixture::TearDown();
  }

  static void WriteScript(const std::string& name, const std::string& text) {
    WriteWindowsFile("C:\\app\\Scripts\\" + name, text);
  }
  void RunPostScripts() {
    PxSetup setup;
    setup.Init();
    setup.RunSQLScripts("C:\\Server", 2);
  }
  // The statements after the catalogue query (which is checked on its own).
  std::vector<std::string> ScriptStatements() const {
    std::vector<std::string> out;
    for (const std::string& s : server_->statements)
      if (s.rfind(kCatalogue, 0) != 0) out.push_back(s);
    return out;
  }

  std::shared_ptr<StandInSqlServer> server_;
};

TEST_F(SqlScriptsTest, ScriptsRunInCodeOrderAndOnlySqlFilesRun) {
  WriteScript("postscripts.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 'single'\r\n");
  WriteScript("prescripts.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 'before'\r\n");
  WriteScript("post\\b.sql", "PRINT 'b' -- USE [Beta01_Dat]\r\n");
  WriteScript("post\\A.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 'A'\r\n");
  WriteScript("post\\c.SQL", "USE [Beta01_Dat]\r\nGO\r\nPRINT 'c'\r\n");
  WriteScript("post\\readme.txt", "USE [Beta01_Dat]\r\nGO\r\nPRINT 'readme'\r\n");
  WriteScript("post\\sub\\d.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 'd'\r\n");
  RunPostScripts();

  EXPECT_EQ(ScriptStatements(),
            (std::vector<std::string>{"USE [Beta01_Dat]\r\n", "PRINT 'single'\r\n", "USE [Beta01_Dat]\r\n",
                                      "PRINT 'A'\r\n", "PRINT 'b' -- USE [Beta01_Dat]\r\n"}));
  std::vector<std::string> running;
  for (const os::CapturedEvent& e : Events())
    if (e.text.find(".RunSQLScripts, Running File:") != std::string::npos) running.push_back(e.text);
  EXPECT_EQ(running,
            (std::vector<std::string>{
                "PxSetup.RunSQLScripts, Running File:A.sql", "PxSetup.RunSQLScripts, Running File:b.sql",
                "PxSetup.RunSQLScripts, Running File:c.SQL", "PxSetup.RunSQLScripts, Running File:readme.txt"}));
  // One connection per script, to the server of the data-source file, on Users_mdb.
  EXPECT_EQ(server_->dataSources, std::vector<std::string>(3, "DBSRV01\\PROD A"));
  EXPECT_EQ(server_->catalogs, std::vector<std::string>(3, "Users_mdb"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(setup::RecordedProblems().empty());
}

TEST_F(SqlScriptsTest, ScriptTextsBecomeTheStatementsOfEachProject) {
  struct Case {
    const char* what;
    std::string script;
    std::string catalogueName;  // as the query quotes it
    std::vector<std::string> statements;
  } cases[] = {
      {"three projects from one template",
       "USE [Alpha01_Dat]\r\nGO\r\nUPDATE t SET x = 'Alpha'\r\nGO\r\nuse [alpha02_Def]\r\nGO\r\nUSE "
       "Alpha_mdb\r\nGO\r\n",
       "Alpha",
       {"USE [P101_Dat]\r\n", "UPDATE t SET x = 'Alpha'\r\n", "USE [P102_Def]\r\n", "USE P1_mdb\r\n",
        "USE [P201_Dat]\r\n", "UPDATE t SET x = 'Alpha'\r\n", "USE [P202_Def]\r\n", "USE P2_mdb\r\n",
        "USE [P301_Dat]\r\n", "UPDATE t SET x = 'Alpha'\r\n", "USE [P302_Def]\r\n", "USE P3_mdb\r\n"}},
      {"a template without derived projects runs once, for itself (the replacement writes USE in capitals)",
       "use [beta01_dat]\r\nGO\r\nPRINT 1",
       "beta",
       {"USE [beta01_dat]\r\n", "PRINT 1\r\n"}},
      {"a name that is no project at all runs once unchanged",
       "USE master\r\nGO\r\nPRINT 2\r\n",
       "master",
       {"USE master\r\n", "PRINT 2\r\n"}},
      {"a script without use runs nowhere", "PRINT 3\r\nGO\r\nPRINT 4\r\n", "", {}},
      {"lower-case go is no separator",
       "USE [Beta01_Dat]\r\ngo\r\nPRINT 5\r\nGo\r\n",
       "Beta",
       {"USE [Beta01_Dat]\r\ngo\r\nPRINT 5\r\nGo\r\n"}},
      {"two GO lines in a row: the empty piece is skipped, spaces trimmed",
       "USE [Beta01_Dat]\r\nGO\r\nGO\r\n   PRINT 6   \r\nGO\r\n  GO\r\n",
       "Beta",
       {"USE [Beta01_Dat]\r\n", "PRINT 6   \r\n"}},
      {"a piece of line breaks only is sent",
       "USE [Beta01_Dat]\r\nGO\r\n\r\n\r\nGO\r\n\tGO\r\n",
       "Beta",
       {"USE [Beta01_Dat]\r\n", "\r\n\r\n", "\t"}},
      {"GO at the end of a word splits too; GO before a lone LF does not",
       "USE [Beta01_Dat]\r\nSELECT 1 AS CARGO\r\nPRINT 7 GO\nPRINT 8\r\n",
       "Beta",
       {"USE [Beta01_Dat]\r\nSELECT 1 AS CAR", "PRINT 7 GO\nPRINT 8\r\n"}},
      {"a template name with a quote",
       "USE [O'Brien01_Dat]\r\nGO\r\nPRINT 9\r\n",
       "O''Brien",
       {"USE [OB101_Dat]\r\n", "PRINT 9\r\n"}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    WriteScript("postscripts.sql", c.script);
    RunPostScripts();
    ASSERT_FALSE(server_->statements.empty()) << c.what;
    EXPECT_EQ(server_->statements[0], CatalogueFor(c.catalogueName)) << c.what;
    EXPECT_EQ(ScriptStatements(), c.statements) << c.what;
    EXPECT_TRUE(Messages().empty()) << c.what;
  }
}

TEST_F(SqlScriptsTest, TheTemplateIsTheFirstUseLineWithoutItsDatabaseSuffix) {
  struct Case {
    const char* script;
    const char* name;
  } cases[] = {
      {"USE [Alpha01_Dat]\r\nGO\r\n", "Alpha"},
      {"USE Licenses_mdb\r\n", "Licenses"},
      {"  use [Beta02_Def]  \r\nUSE [Other01_Dat]\r\n", "Beta"},
      {"USE [Gamma_mdb]\r\n", "Gamma"},
      {"USE [X01_Dat02_Def]\r\n", "X01_Dat"},  // each suffix once, in its order
      {"-- reuse this\r\nUSE [Alpha01_Dat]\r\n", "this"},
      {"USE [Delta01_Dat]", ""},  // no line break after it
      {"PRINT 1\r\n", ""},
  };
  PxSetup setup;
  for (const Case& c : cases) EXPECT_EQ(setup.GetProjFromSQL(c.script), c.name) << c.script;
  EXPECT_TRUE(Logged("PxSetup.GetProjFromSQL, @Line#1"));
}

TEST_F(SqlScriptsTest, AFailingStatementIsShownAndTheScriptGoesOn) {
  server_->failing["BAD 1\r\n"] = true;
  WriteScript("postscripts.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 1\r\nGO\r\nBAD 1\r\nGO\r\nPRINT 2\r\n");
  RunPostScripts();
  EXPECT_EQ(ScriptStatements(),
            (std::vector<std::string>{"USE [Beta01_Dat]\r\n", "PRINT 1\r\n", "BAD 1\r\n", "PRINT 2\r\n"}));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text,
            "Error (RunStoredProcedureNoResults): Incorrect syntax near 'BAD 1\r\n'.\r\nError Number: -2147217900\r\n"
            "SQL: BAD 1\r\n");
  EXPECT_EQ(Messages()[0].title, "Setup");
  EXPECT_EQ(Messages()[0].buttons, 0);
  EXPECT_TRUE(
      Logged("PxSetup.RunSQLScript, File:C:\\app\\Scripts\\postscripts.sql, Project:Beta, "
             "Statements run:4, Failed:1"));
  EXPECT_EQ(setup::RecordedProblems(),
            std::vector<std::string>{"SQL script C:\\app\\Scripts\\postscripts.sql for project Beta: 1 of 4 "
                                     "statements failed"});
}

TEST_F(SqlScriptsTest, RunSQLScriptGivesTheOutcomeOfTheLastProject) {
  PxSetup setup;
  setup.Init();
  struct Case {
    const char* what;
    std::string script;
    bool result;
  } cases[] = {
      {"all statements ran", "USE [Beta01_Dat]\r\nGO\r\nPRINT 1\r\n", true},
      {"the first project failed, the last ran", "USE [Alpha01_Dat]\r\nGO\r\nPRINT 1\r\n", true},
      {"the last project failed", "USE [Alpha02_Def]\r\nGO\r\nPRINT 1\r\n", false},
      {"no project", "PRINT 1\r\n", false},
  };
  server_->failing["USE [P101_Dat]\r\n"] = true;
  server_->failing["USE [P302_Def]\r\n"] = true;
  for (const Case& c : cases) {
    WriteWindowsFile("C:\\app\\one.sql", c.script);
    EXPECT_EQ(setup.RunSQLScript("C:\\app\\one.sql", "C:\\Server"), c.result) << c.what;
  }
  EXPECT_FALSE(setup.RunSQLScript("C:\\app\\missing.sql", "C:\\Server"));
}

TEST_F(SqlScriptsTest, PasswordIsRememberedAskedMaskedAndAskedAgainAfterAFailure) {
  WriteMachineRegistry(394254);  // no default password configured
  for (const char* name : {"post\\1.sql", "post\\2.sql", "post\\3.sql"})
    WriteScript(name, "USE [Beta01_Dat]\r\nGO\r\nPRINT 1\r\n");
  ui_->QueueText(std::nullopt);  // script 1: the operator cancels
  ui_->QueueText("wrong");       // script 2: a wrong password
  ui_->QueueText("right-pw");    // script 3: the right one
  WriteScript("post\\4.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 4\r\n");
  RunPostScripts();

  // Each failed entry is followed, at the next script, by the default and a new question;
  // once one works it is used without asking.
  EXPECT_EQ(server_->passwordsTried, (std::vector<std::string>{"", "", "", "wrong", "", "right-pw", "right-pw"}));
  EXPECT_EQ(ScriptStatements(),
            (std::vector<std::string>{"USE [Beta01_Dat]\r\n", "PRINT 1\r\n", "USE [Beta01_Dat]\r\n", "PRINT 4\r\n"}));
  std::vector<std::string> shown;
  for (const ui::ShownItem& item : ui_->Shown()) {
    shown.push_back(item.text);
    EXPECT_EQ(item.title, "Setup");
    if (item.kind == ui::ShownItem::Kind::Input) {
      EXPECT_EQ(item.answer, "") << "a masked answer is not recorded";
    }
  }
  const std::string prompt = "Please enter the password for the sspaufoplwvjfruqux user in SQL Server";
  const std::string failed = "SQL Logon failed to DBSRV01\\PROD A";
  EXPECT_EQ(shown, (std::vector<std::string>{prompt, failed, prompt, failed, prompt}));
  EXPECT_TRUE(Logged("DoLogInBrinmor"));
  for (const os::CapturedEvent& e : Events()) {
    EXPECT_EQ(e.text.find("right-pw"), std::string::npos) << e.text;
    EXPECT_EQ(e.text.find("wrong"), std::string::npos) << e.text;
  }
  EXPECT_EQ(setup::RecordedProblems().size(), 2u);
}

TEST_F(SqlScriptsTest, TheDefaultPasswordAndLoginNameComeFromTheRegistry) {
  WriteMachineRegistry(394254,
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire\\Setup]\r\n"
                       "\"SqlLoginName\"=\"site_login\"\r\n\"SqlDefaultPassword\"=\"site-pw1\"\r\n\r\n");
  server_->login = "site_login";
  server_->password = "site-pw1";
  WriteScript("postscripts.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 1\r\n");
  RunPostScripts();
  EXPECT_EQ(server_->passwordsTried, std::vector<std::string>{"site-pw1"});
  EXPECT_EQ(ScriptStatements().size(), 2u);
  EXPECT_TRUE(ui_->Shown().empty());

  SqlLogin defaults;
  EXPECT_EQ(defaults.loginName, "sspaufoplwvjfruqux");
  EXPECT_EQ(defaults.defaultPassword, "");
}

TEST_F(SqlScriptsTest, TheServerNameComesFromTheRowOfType8) {
  struct Case {
    std::vector<std::pair<int, std::string>> rows;
    std::string server;
  } cases[] = {
      {{{16, "x"}, {8, "my+server%2C1433"}}, "my server,1433"},
      {{{8, ""}}, ""},
      {{{16, "x"}}, ""},
      {{}, ""},
  };
  PxSetup setup;
  for (const Case& c : cases) {
    WriteWindowsFile("C:\\Server\\brnsession.xml", SessionXml(c.rows));
    EXPECT_EQ(setup.GetSQLServerName("C:\\Server"), c.server);
  }
  EXPECT_TRUE(Messages().empty());

  // A missing file: its box, a log line, and the login goes ahead with no server name.
  std::filesystem::remove(os::ToHostPath("C:\\Server\\brnsession.xml"));
  WriteScript("postscripts.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 1\r\n");
  RunPostScripts();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0].rfind("Error (OpenXMLToRS): ", 0), 0u) << MessageTexts()[0];
  EXPECT_TRUE(Logged("PxSetup.GetSQLServerName, @Line#3"));
  EXPECT_EQ(server_->dataSources, std::vector<std::string>{""});
  EXPECT_EQ(ScriptStatements().size(), 2u);
}

TEST_F(SqlScriptsTest, ALoginFailureOtherThanARefusalIsShown) {
  WriteWindowsFile("C:\\Server\\brnsession.xml", SessionXml({{8, "unreachable"}}));
  WriteScript("postscripts.sql", "USE [Beta01_Dat]\r\nGO\r\nPRINT 1\r\n");
  RunPostScripts();
  std::vector<std::string> texts = MessageTexts();
  // The default password, then the (cancelled) entry, then the logon box.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Error (DoLogInBrinmor): Server not found\r\nError Number: -2147467259, @Line#2");
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_EQ(texts[2], "SQL Logon failed to unreachable");
  EXPECT_TRUE(server_->statements.empty());
}

TEST_F(SqlScriptsTest, TimeOutsAreRetriedAsOftenAsAsked) {
  struct Case {
    int timeouts;
    int retries;
    bool ran;
    size_t executions;
  } cases[] = {{1, 0, false, 1}, {1, 2, true, 2}, {2, 2, true, 3}, {3, 2, false, 3}, {0, 0, true, 1}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    server_->timeouts["WAITFOR DELAY '01:00'"] = c.timeouts;
    CQdSQLSvrSimple sql;
    std::string password;
    ASSERT_TRUE(sql.LogInBrinmor("Users_mdb", "srv", password));
    EXPECT_EQ(password, "right-pw");
    EXPECT_EQ(sql.RunStoredProcedureNoResults("WAITFOR DELAY '01:00'", c.retries), c.ran) << c.timeouts;
    EXPECT_EQ(server_->statements.size(), c.executions) << c.timeouts;
    EXPECT_EQ(MessageTexts().size(), c.ran ? 0u : 1u);
    if (!c.ran) {
      EXPECT_EQ(MessageTexts()[0],
                "Error (RunStoredProcedureNoResults): Query timeout expired\r\nError Number: "
                "-2147217871\r\nSQL: WAITFOR DELAY '01:00'");
    }
  }
}

constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Real statements on a real database: the provider maps to the SQLite ODBC driver, whose
// database file the extra ODBC keywords name.
class SqlScriptsOnSqliteTest : public SetupFixture {
 protected:
  void SetUp() override {
    if (kAddressSanitizer) ::dlopen(kSqliteOdbcDriver, RTLD_NOW | RTLD_NODELETE);
    SetupFixture::SetUp();
    setup::ResetRecordedProblems();
    db_ = (root_ / "users.db").string();
    setenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL", kSqliteOdbcDriver, 1);
    setenv("QD_ADO_ODBC_EXTRA", ("Database=" + db_).c_str(), 1);
    WriteWindowsFile("C:\\Server\\brnsession.xml", SessionXml({{8, "localhost"}}));
  }
  void TearDown() override {
    unsetenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL");
    unsetenv("QD_ADO_ODBC_EXTRA");
    setup::ResetRecordedProblems();
    SetupFixture::TearDown();
  }
  std::string Rows(const std::string& sql) {
    Ref<ado::Connection> c = MakeRef<ado::Connection>();
    c->Open("Provider=SQLite;Data Source=" + db_);
    Ref<ado::Recordset> rs = c->Execute(sql);
    return rs ? rs->GetString(-1, ",", ";") : std::string();
  }
  std::string db_;
};

TEST_F(SqlScriptsOnSqliteTest, ScriptsChangeTheDatabaseInFileOrderWithoutATransaction) {
  WriteWindowsFile("C:\\app\\Scripts\\prescripts.sql",
                   "-- USE [Alpha01_Dat]\r\nCREATE TABLE Items (Id INTEGER, Name TEXT)\r\nGO\r\n");
  WriteWindowsFile(
      "C:\\app\\Scripts\\pre\\b.sql",
      "-- USE [Alpha01_Dat]\r\nINSERT INTO Items VALUES (2, 'b')\r\nGO\r\n"
      "INSERT INTO Missing VALUES (0)\r\nGO\r\nUPDATE Items SET Name = Name || '+' WHERE Id = 1\r\nGO\r\n");
  WriteWindowsFile("C:\\app\\Scripts\\pre\\A.sql", "-- USE [Alpha01_Dat]\r\nINSERT INTO Items VALUES (1, 'A')\r\n");
  WriteWindowsFile("C:\\app\\Scripts\\pre\\c.SQL", "-- USE [Alpha01_Dat]\r\nDROP TABLE Items\r\n");
  PxSetup setup;
  setup.Init();
  setup.RunSQLScripts("C:\\Server", 1);

  // A.sql ran before b.sql (its row was there for the update), the statement after the
  // failing one was still applied, and c.SQL did not run.
  EXPECT_EQ(Rows("SELECT Id, Name FROM Items ORDER BY Id"), "1,A+;2,b;");
  // SQLite cannot answer the catalogue's three-part names, so each script shows that query's
  // error and runs once, for the template itself; b.sql also shows its failing statement.
  std::vector<std::string> texts = MessageTexts();
  ASSERT_EQ(texts.size(), 4u);
  for (size_t i : {0u, 1u, 2u}) EXPECT_EQ(texts[i].rfind("Error (RunStoredProcedureGetResults): ", 0), 0u) << texts[i];
  EXPECT_EQ(texts[3].rfind("Error (RunStoredProcedureNoResults): ", 0), 0u) << texts[3];
  EXPECT_NE(texts[3].find("SQL: INSERT INTO Missing VALUES (0)"), std::string::npos) << texts[3];
  EXPECT_TRUE(
      Logged("PxSetup.RunSQLScript, File:C:\\app\\Scripts\\pre\\b.sql, Project:Alpha, Statements run:3, "
             "Failed:1"));
}

// A batch whose first statement returns rows: the statements after it still run, and the
// first error among them is shown with the batch's text (a stand-in driver scripts the
// results, since SQLite's driver refuses such a batch).
TEST_F(SqlScriptsOnSqliteTest, ErrorAfterTheRowsOfABatchIsShownWithTheStatement) {
  const std::string driver = std::string(QD_BINARY_DIR) + "/tests/fixtures/libqd_fixture_batch_driver.so";
  setenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL", driver.c_str(), 1);
  CQdSQLSvrSimple sql;
  std::string password = "pw";
  ASSERT_TRUE(sql.LogInBrinmor("Users_mdb", "srv", password));
  const std::string batch = "ROWS 2; FAIL Invalid object name 'Missing'.";
  EXPECT_FALSE(sql.RunStoredProcedureNoResults(batch, 0));
  EXPECT_EQ(sql.RunStoredProcedureGetResults(batch, ",", ";"), "");
  EXPECT_EQ(sql.RunStoredProcedureGetResults("ROWS 2; COUNT 1", ",", ";"), "1;2;");
  std::vector<std::string> texts = MessageTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(
      texts[0],
      "Error (RunStoredProcedureNoResults): Invalid object name 'Missing'.\r\nError Number: -2147217900\r\nSQL: " +
          batch);
  EXPECT_EQ(texts[1],
            "Error (RunStoredProcedureGetResults): Invalid object name 'Missing'.\r\nError Number: -2147217900\r\n"
            "SQL: " +
                batch);
}

// The server name comes from the server's own data-source file. A name that tries to add
// connection keywords stays one value and is refused: a driver it names is never loaded (the
// marker library's constructor would write its file). Honest names holding '}' or '{' reach
// the database; one holding ';' is quoted too, but SQLite's driver does not read braces, so
// there its login fails cleanly (FreeTDS reads them).
TEST_F(SqlScriptsOnSqliteTest, ServerNameFromTheSessionFileCannotChooseTheDriver) {
  const std::string marker = std::string(QD_BINARY_DIR) + "/tests/fixtures/libqd_fixture_marker.so";
  const std::string markerFile = (root_ / "marker-loaded").string();
  setenv("QD_MARKER_FILE", markerFile.c_str(), 1);
  enum Outcome { Runs, LoginFails, Refused };
  struct Case {
    std::string location;  // as the file holds it (URL-encoded)
    Outcome outcome;
  } cases[] = {
      {"localhost;Driver=" + marker, Refused},
      {"localhost%3BDriver%3D" + marker, Refused},
      {"localhost;Database=x;LoadExt=" + marker, Refused},
      {"localhost;DSN=x", Refused},
      {"srv}x{y", Runs},
      {"%7Bsrv%22%27", Runs},
      {"srv;x}y", LoginFails},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    const std::string table = "T" + std::to_string(++round);
    WriteWindowsFile("C:\\Server\\brnsession.xml", SessionXml({{8, c.location}}));
    WriteWindowsFile("C:\\app\\Scripts\\prescripts.sql",
                     "-- USE [Alpha01_Dat]\r\nCREATE TABLE " + table + " (Id INTEGER)\r\nGO\r\n");
    const size_t shown = MessageTexts().size();
    PxSetup setup;
    setup.Init();
    setup.RunSQLScripts("C:\\Server", 1);
    EXPECT_FALSE(std::filesystem::exists(markerFile));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + table + "'"), c.outcome == Runs ? "1;" : "0;");
    std::string boxes;
    for (size_t i = shown; i < MessageTexts().size(); ++i) boxes += MessageTexts()[i] + "\n";
    const char* expected = c.outcome == Refused      ? "holds a driver keyword and is refused"
                           : c.outcome == LoginFails ? "Error (DoLogInBrinmor): "
                                                     : "";
    EXPECT_NE(boxes.find(expected), std::string::npos) << boxes;
  }
  unsetenv("QD_MARKER_FILE");
}

// A script larger than the limit, or one that is not a regular file (a FIFO would hang the
// run), is not run at all: no statement reaches the server, and the run reports it.
TEST_F(SqlScriptsTest, ScriptsBeyondTheLimitOrNotRegularAreNotRun) {
  PxSetup setup;
  setup.Init();
  std::string large = "USE [Beta01_Dat]\r\nGO\r\nPRINT 1\r\n";
  large += std::string(PxSetup::kMaxSqlScriptBytes + 1 - large.size(), ' ');
  WriteWindowsFile("C:\\app\\large.sql", large);
  WriteWindowsFile("C:\\app\\fifo.sql", "");
  const std::string fifo = os::ToHostPath("C:\\app\\fifo.sql");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(setup.RunSQLScript("C:\\app\\large.sql", "C:\\Server"));
  EXPECT_FALSE(setup.RunSQLScript("C:\\app\\fifo.sql", "C:\\Server"));
  EXPECT_TRUE(ScriptStatements().empty());
  EXPECT_EQ(setup::RecordedProblems(),
            (std::vector<std::string>{
                "SQL script not run: the SQL script \"C:\\app\\large.sql\" is larger than 33554432 bytes",
                "SQL script not run: the SQL script \"C:\\app\\fifo.sql\" is not a regular file"}));
}

// The box of a failing batch quotes the batch, cut to the length a box shows.
TEST_F(SqlScriptsTest, TheBoxOfAFailingLongBatchIsCut) {
  const std::string batch = "BAD " + std::string(100000, 'x') + "\r\n";
  server_->failing[batch] = true;
  WriteScript("postscripts.sql", "USE [Beta01_Dat]\r\nGO\r\n" + batch);
  RunPostScripts();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_LE(Messages()[0].text.size(), ui::kMaxMessageText + 40);
  EXPECT_NE(Messages()[0].text.find(" bytes left out)"), std::string::npos);
}

}  // namespace
}  // namespace qd::testing

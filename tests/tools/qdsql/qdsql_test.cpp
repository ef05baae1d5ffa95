// The built qdsql, run as a user runs it, on the helpdesk example.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ado/provider.h"
#include "platform/ado/recordset.h"
#include "tests/support/child_memory.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd::testing {
namespace {

namespace fs = std::filesystem;

// status stays -1 when qdsql did not end by exiting.
struct Result {
  int status = -1;
  std::string out, err;
};

// Single-quotes text for the POSIX shell; each quote inside becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class QdsqlTest : public ::testing::Test {
 protected:
  // QD_PREFIX of every run points at this folder, so qdsql never touches the machine's real
  // prefix.
  void SetUp() override { fs::create_directories(root_ / "prefix"); }

  Result Qdsql(const std::vector<std::string>& args) {
    // An assignment before the command sets QD_PREFIX for that child only; stdout and stderr go to
    // files read back afterwards.
    std::string command = "QD_PREFIX=" + Quote((root_ / "prefix").string()) + " " + Quote(QDSQL_PROGRAM);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " >" + Quote((root_ / "out").string()) + " 2>" + Quote((root_ / "err").string());
    int raw = std::system(command.c_str());
    Result result;
    // std::system returns a wait status; a run killed by a signal gives -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Each run overwrites out and err, so a Result holds only its own run.
    result.out = ReadFileText(root_ / "out");
    result.err = ReadFileText(root_ / "err");
    return result;
  }

  // Runs a shell command line; its stdout.
  static std::string Shell(const std::string& command) {
    std::string out;
    // popen captures stdout only; stderr goes to the test's own stderr, and a failed popen gives
    // empty text.
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }
  // The example project of ProjectWithProvider(3) with one member of one
  // field or store changed.
  std::string ProjectWith(const std::function<void(nlohmann::json&)>& change, const std::string& name) {
    // Starts from a freshly written provider-3 project under the same file name and overwrites it
    // with the changed JSON.
    nlohmann::json project = nlohmann::json::parse(ReadFileText(ProjectWithProvider(3, name)));
    change(project);
    return Write(name, project.dump(2));
  }

  // The build's own project, with its data sources and macro folder as built.
  static std::string Project() { return std::string(HELPDESK_BUILD_DIR) + "/helpdesk.json"; }
  static std::string Query(const std::string& name) {
    return std::string(HELPDESK_SOURCE_DIR) + "/queries/" + name + ".json";
  }
  // Writes under the test folder and gives the path as text.
  std::string Write(const std::string& name, const std::string& text) {
    fs::path path = root_ / name;
    WriteFileText(path, text);
    return path.string();
  }
  // The example project with every store of the given provider type and the
  // databases of the build reached by absolute paths.
  std::string ProjectWithProvider(int providerType, const std::string& name = "project.json") {
    // Rewrites each store so that the tool finds the build's databases from any working folder.
    nlohmann::json project = nlohmann::json::parse(ReadFileText(Project()));
    for (auto& store : project["DataStores"]) {
      store["ProviderType"] = providerType;
      // Keeps what follows "Data Source=" (12 characters): "Provider=SQLite;Data Source=dat.db"
      // gives dat.db, then <build dir>/dat.db.
      std::string cs = store["ConnectionString"];
      std::string file = cs.substr(cs.find("Data Source=") + 12);
      store["ConnectionString"] = "Provider=SQLite;Data Source=" + std::string(HELPDESK_BUILD_DIR) + "/" + file;
    }
    // The macro folder lies in the test folder, so tests can check whether qdsql wrote scripts
    // there, and any it writes are removed with the folder.
    project["Application"]["MacroFolder"] = (root_ / "macros").string();
    return Write(name, project.dump(2));
  }

  // folder_ is declared before root_, and members are initialised in that order, so root_ is taken
  // from a folder that already exists.
  TempFolder folder_{"qdsql"};
  fs::path root_ = folder_.path();
};

// Today's date as the date macro gives it (yyyy-mm-dd).
std::string Today() {
  // Computed at run time so the expected statements and rows follow the day the test runs.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Each saved query of the example: its statement (lines joined by CR LF, as
// the statement object writes them) and its rows as CSV.
TEST_F(QdsqlTest, ExampleQueriesGiveTheirStatementAndRows) {
  struct Case {
    const char* query;
    std::vector<std::string> sql;
    std::vector<std::string> rows;
  };
  // Each case names a saved query of the example, its expected statement line by line, and its
  // expected CSV header and rows.
  const Case cases[] = {
      {"open-by-priority",
       {"SELECT ", "[tblDts].[nID] AS [Record],", "[tblDts].[tTitle] AS [Title],",
        "[tblPriority].[tName] AS [Priority],", "[tblUser].[tName] AS [Owner]",
        "FROM ( ( [tblDts] LEFT JOIN [Def].[tblPriority] AS [tblPriority] ON [tblDts].[nPriority] = "
        "[tblPriority].[nID] ) ",
        "LEFT JOIN [Users].[tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID] ) ",
        "LEFT JOIN [Def].[tblStatus] AS [tblStatus] ON [tblDts].[nStatus] = [tblStatus].[nID]",
        "WHERE [tblStatus].[tName] = 'Open'", "ORDER BY [tblPriority].[nChoiceID] ,[tblDts].[nID]"},
       {"Record,Title,Priority,Owner", "3,VPN drops every hour,Urgent,Ann Lee", "5,Password reset loop,Urgent,",
        "1,Printer on floor 2 jams,High,Ann Lee", "7,Shared drive permissions,High,Ben Moss"}},
      {"it-department",
       {"SELECT ", "[tblDts].[nID] AS [tblDts:nID],", "[tblDts].[tTitle] AS [tblDts:tTitle],",
        "[tblUser].[tName] AS [tblUser:tName],", "[tblDept].[tName] AS [tblDept:tName],",
        "[tblUser_1].[tName] AS [tblUser_1:tName]",
        "FROM ( ( [tblDts] LEFT JOIN [Users].[tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID] ) ",
        "LEFT JOIN [Users].[tblDept] AS [tblDept] ON [tblUser].[nDeptID] = [tblDept].[nID] ) ",
        "LEFT JOIN [Users].[tblUser] AS [tblUser_1] ON [tblDts].[nOriginatorID] = [tblUser_1].[nID]",
        "WHERE [tblDept].[tName] = 'IT'", "ORDER BY [tblDts].[nID] DESC"},
       {"tblDts:nID,tblDts:tTitle,tblUser:tName,tblDept:tName,tblUser_1:tName",
        "7,Shared drive permissions,Ben Moss,IT,Ann Lee", "3,VPN drops every hour,Ann Lee,IT,Ben Moss",
        "2,Mail quota exceeded,Ben Moss,IT,Dana O'Neil", "1,Printer on floor 2 jams,Ann Lee,IT,Cy Brandt"}},
      {"urgent-by-id",
       {"SELECT ", "[tblDts].[nID] AS [nID],", "[tblDts].[tTitle] AS [tTitle],", "[tblDts].[nStatus] AS [nStatus],",
        "[tblDts].[nPriority] AS [nPriority]", "FROM [tblDts]",
        "WHERE [tblDts].[nPriority] = 1 OR [tblDts].[nPriority] = 2", "ORDER BY [tblDts].[nPriority] ,[tblDts].[nID]"},
       {"nID,tTitle,nStatus,nPriority", "3,VPN drops every hour,1,1", "5,Password reset loop,1,1",
        "1,Printer on floor 2 jams,1,2", "7,Shared drive permissions,1,2"}},
      {"nested-groups",
       {"SELECT ", "[tblDts].[nID] AS [Record],", "[tblDts].[tTitle] AS [Title],", "[tblStatus].[tName] AS [Status],",
        "[tblPriority].[tName] AS [Priority],", "[tblUser].[tName] AS [Owner]",
        "FROM ( ( [tblDts] LEFT JOIN [Def].[tblStatus] AS [tblStatus] ON [tblDts].[nStatus] = [tblStatus].[nID] ) ",
        "LEFT JOIN [Def].[tblPriority] AS [tblPriority] ON [tblDts].[nPriority] = [tblPriority].[nID] ) ",
        "LEFT JOIN [Users].[tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID]",
        "WHERE [tblStatus].[tName] = 'Open' AND (  [tblPriority].[tName] = 'Urgent' OR [tblPriority].[tName] = "
        "'High'  ) OR [tblUser].[tName] = 'Dana O''Neil'",
        "ORDER BY [tblDts].[nID]"},
       {"Record,Title,Status,Priority,Owner", "1,Printer on floor 2 jams,Open,High,Ann Lee",
        "3,VPN drops every hour,Open,Urgent,Ann Lee", "5,Password reset loop,Open,Urgent,",
        "6,Projector cable missing,Waiting,Low,Dana O'Neil", "7,Shared drive permissions,Open,High,Ben Moss"}},
      {"due-before-parameter",
       {"SELECT ", "[tblDts].[nID] AS [Record],", "[tblDts].[tTitle] AS [Title],", "[tblDts].[dDue] AS [Due]",
        "FROM [tblDts]", "WHERE [tblDts].[dDue] < '2026-11-17'", "ORDER BY [tblDts].[dDue]"},
       {"Record,Title,Due", "1,Printer on floor 2 jams,2026-11-09", "2,Mail quota exceeded,2026-11-16"}},
      {"my-open-work",
       {"SELECT ", "[tblDts].[nID] AS [Record],", "[tblDts].[tTitle] AS [Title],", "[tblUser].[tName] AS [Owner],",
        "[tblDts].[dDue] AS [Due]",
        "FROM [tblDts] LEFT JOIN [Users].[tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID]",
        "WHERE [tblDts].[dDue] >= '" + Today() + "' AND [tblUser].[tName] = 'Ann Lee'", "ORDER BY [tblDts].[dDue]"},
       {"Record,Title,Owner,Due", "3,VPN drops every hour,Ann Lee,2099-01-31"}},
  };
  // One project file serves all cases.
  std::string project = ProjectWithProvider(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::string sql, rows;
    // Statement lines are joined by CR LF with none at the end; qdsql sql then ends its output
    // with one "\n".
    for (const std::string& line : c.sql) sql += (sql.empty() ? "" : "\r\n") + line;
    // Every CSV line, the header included, ends in CR LF.
    for (const std::string& line : c.rows) rows += line + "\r\n";
    // sql prints the statement only; run executes it and prints the rows.
    Result r = Qdsql({"sql", project, Query(c.query)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, sql + "\n");
    r = Qdsql({"run", project, Query(c.query), "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, rows);
  }
}

// The same queries for Jet and SQL Server targets: other stores' tables,
// dates and texts take those providers' forms.
TEST_F(QdsqlTest, ProviderTypesOneAndTwoKeepTheirForms) {
  struct Case {
    int provider;
    const char* query;
    std::vector<std::string> fromWhere;
  };
  // Provider types 1 and 2 change how other stores' tables are named, how dates are compared and
  // how text literals are written.
  const Case cases[] = {
      {1,
       "it-department",
       {"FROM ( ( [tblDts] LEFT JOIN [tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID] ) ",
        "LEFT JOIN [tblDept] AS [tblDept] ON [tblUser].[nDeptID] = [tblDept].[nID] ) ",
        "LEFT JOIN [tblUser] AS [tblUser_1] ON [tblDts].[nOriginatorID] = [tblUser_1].[nID]",
        "WHERE [tblDept].[tName] = 'IT'"}},
      {2,
       "it-department",
       {"FROM ( ( [tblDts] LEFT JOIN [Users]..[tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID] ) ",
        "LEFT JOIN [Users]..[tblDept] AS [tblDept] ON [tblUser].[nDeptID] = [tblDept].[nID] ) ",
        "LEFT JOIN [Users]..[tblUser] AS [tblUser_1] ON [tblDts].[nOriginatorID] = [tblUser_1].[nID]",
        "WHERE [tblDept].[tName] = N'IT'"}},
      {1,
       "my-open-work",
       {"FROM [tblDts] LEFT JOIN [tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID]",
        "WHERE [tblDts].[dDue] >= #" + Today() + "# AND [tblUser].[tName] = 'Ann Lee'", "ORDER BY [tblDts].[dDue]"}},
      {2,
       "my-open-work",
       {"FROM [tblDts] LEFT JOIN [Users]..[tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID]",
        "WHERE CONVERT(VARCHAR, [tblDts].[dDue] , 111) >= {d '" + Today() + "' } AND [tblUser].[tName] = N'Ann Lee'",
        "ORDER BY CONVERT(VARCHAR, [tblDts].[dDue] , 111)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.provider) + " " + c.query);
    std::string expected;
    // Only the FROM/WHERE part is compared, as a substring, since the select list is the same for
    // every provider.
    for (const std::string& line : c.fromWhere) expected += (expected.empty() ? "" : "\r\n") + line;
    // Each case rewrites project.json with its provider type.
    Result r = Qdsql({"sql", ProjectWithProvider(c.provider), Query(c.query)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  }
}

TEST_F(QdsqlTest, JsonAndTableOutputKeyRowsByAlias) {
  std::string project = ProjectWithProvider(3);
  // ordered_json keeps the keys in the order qdsql wrote them, so the dump below checks the column
  // order too.
  Result r = Qdsql({"run", project, Query("open-by-priority"), "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].dump(), R"({"Record":3,"Title":"VPN drops every hour","Priority":"Urgent","Owner":"Ann Lee"})");
  // The second row has no owner: the left join gives NULL, which JSON writes as null.
  EXPECT_TRUE(rows[1]["Owner"].is_null());

  // Without --format the table form is used: columns padded to their widest text, a dashed rule
  // with + at column breaks, and a row count.
  r = Qdsql({"run", project, Query("due-before-parameter")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Record | Title                   | Due\n"
            "-------+-------------------------+-----------\n"
            "1      | Printer on floor 2 jams | 2026-11-09\n"
            "2      | Mail quota exceeded     | 2026-11-16\n"
            "(2 rows)\n");
}

// CSV quoting: separators, quotes and line breaks in a value.
TEST_F(QdsqlTest, CsvQuotesValuesThatNeedIt) {
  std::string project = ProjectWithProvider(3);
  // The alias template holds a comma and quotes; the query selects field 2 where field 1 equals 2,
  // one row.
  std::string query = Write("quoting.json", R"({"select": [2], "where": [
    {"nRow": 1, "tTest": "=", "tValue": "2", "nDtsFieldID": 1}], "options": {"FieldAliasTemplate": "a,\"b\""}})");
  Result r = Qdsql({"run", project, query, "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A CSV value with a separator or quote is wrapped in quotes and its quotes doubled: a,"b"
  // becomes "a,""b""".
  EXPECT_EQ(r.out, "\"a,\"\"b\"\"\"\r\nMail quota exceeded\r\n");
}

// Rows given as a persisted recordset file give the same statement as the
// same rows in the query file.
TEST_F(QdsqlTest, WhereRecordsetFileMatchesInlineRows) {
  // The where rows of nested-groups go into a recordset with a field per member, are saved to a
  // file, and replace the inline rows.
  nlohmann::json query = nlohmann::json::parse(ReadFileText(Query("nested-groups")));
  auto rs = MakeRef<ado::Recordset>();
  // Members whose names start with n are integers, the others text of up to 255 characters.
  for (const char* name :
       {"nRow", "tName", "tTest", "tValue", "tAndOr", "nLevel", "nChild", "nParent", "nBrother", "nDtsFieldID"})
    rs->AppendField(name, name[0] == 'n' ? ado::adInteger : ado::adVarWChar, name[0] == 'n' ? 0 : 255);
  // All fields must be appended before Open; rows are added only after it.
  rs->Open(Variant(), Variant());
  for (const auto& row : query["where"]) {
    rs->AddNew();
    // Each member sets the field of the same name: strings as text, other values as 32-bit
    // integers.
    for (const auto& [name, value] : row.items())
      rs->SetValue(rs->FindField(name),
                   value.is_string() ? Variant(value.get<std::string>()) : Variant(value.get<int32_t>()));
    rs->Update();
  }
  // rows.xml sits beside from-file.json, the query that names it by that bare name.
  rs->Save((root_ / "rows.xml").string());
  query.erase("where");
  query["whereRecordset"] = "rows.xml";
  std::string fromFile = Write("from-file.json", query.dump());

  std::string project = ProjectWithProvider(3);
  Result inlineRows = Qdsql({"sql", project, Query("nested-groups")});
  Result fileRows = Qdsql({"sql", project, fromFile});
  ASSERT_EQ(inlineRows.status, 0) << inlineRows.err;
  EXPECT_EQ(fileRows.status, 0) << fileRows.err;
  EXPECT_EQ(fileRows.out, inlineRows.out);
  // The grouped condition must survive the round trip, not only the plain rows.
  EXPECT_NE(fileRows.out.find("WHERE [tblStatus].[tName] = 'Open' AND ("), std::string::npos) << fileRows.out;
}

// A small project on one SQLite store of the given type: assets, each with a
// parent asset (the main table joined to itself), and fields whose link
// definitions lead back to themselves or to each other.
TEST_F(QdsqlTest, SelfJoinsCyclesAndExecuterTypesGiveRunnableStatements) {
  // The sqlite3 shell builds the database; SQLite takes "Rack" as a string literal since no column
  // has that name.
  std::string db = (root_ / "assets.db").string();
  ASSERT_EQ(std::system(("sqlite3 " + Quote(db) +
                         " 'CREATE TABLE tblAsset (nID INTEGER, tName TEXT, nParentID INTEGER, nA INTEGER, nB INTEGER);"
                         " INSERT INTO tblAsset VALUES (1, \"Rack\", NULL, 1, 1), (2, \"Server\", 1, 2, 2);'")
                            .c_str()),
            0);
  // One store and executer of type dsType; field 1 is the main table's ID (RelationShipType -1),
  // field 2 the parent's name through nParentID to nID, field 3 linked to its own column, fields 4
  // and 5 linked to each other.
  auto project = [&](int dsType) {
    nlohmann::json p = {{"Name", "Assets"},
                        {"ID", 1},
                        {"Executer", dsType},
                        {"DataStores",
                         {{{"DSType", dsType},
                           {"ProviderType", 3},
                           {"ServerName", "local"},
                           {"DatabaseName", "Dat"},
                           {"ConnectionString", "Provider=SQLite;Data Source=" + db}}}},
                        {"Fields",
                         {{{"ID", 1},
                           {"Caption", "ID"},
                           {"FieldName", "nID"},
                           {"TableName", "tblAsset"},
                           {"TableDSType", dsType},
                           {"RelationShipType", -1},
                           {"FieldDataType", 3}},
                          {{"ID", 2},
                           {"Caption", "Parent"},
                           {"FieldName", "tName"},
                           {"TableName", "tblAsset"},
                           {"TableDSType", dsType},
                           {"FieldDataType", 10},
                           {"LinkDefinition", "nParentID;nID"}},
                          {{"ID", 3},
                           {"Caption", "Self"},
                           {"FieldName", "nA"},
                           {"TableName", "tblAsset"},
                           {"TableDSType", dsType},
                           {"FieldDataType", 3},
                           {"LinkDefinition", "tblAsset.nA;nID"}},
                          {{"ID", 4},
                           {"Caption", "B to A"},
                           {"FieldName", "nB"},
                           {"TableName", "tblAsset"},
                           {"TableDSType", dsType},
                           {"FieldDataType", 3},
                           {"LinkDefinition", "tblAsset.nA;nID"}},
                          {{"ID", 5},
                           {"Caption", "A to B"},
                           {"FieldName", "nA"},
                           {"TableName", "tblAsset"},
                           {"TableDSType", dsType},
                           {"FieldDataType", 3},
                           {"LinkDefinition", "tblAsset.nB;nID"}}}},
                        {"Application", {{"User", "alee"}, {"MacroFolder", (root_ / "macros").string()}}}};
    // One project file per store type, overwritten by later cases of the same type.
    return Write("assets" + std::to_string(dsType) + ".json", p.dump());
  };
  struct Case {
    int dsType;
    std::vector<int> select;
    const char* rows;  // csv of the selected columns, ordered by the asset's ID
  };
  // With fields 1 and 2, asset 1 has no parent, giving "1,", and asset 2's parent is asset 1,
  // giving "2,Rack".
  const Case cases[] = {
      {32, {1, 2}, "1,\r\n2,Rack\r\n"},
      {32, {2, 1}, ",1\r\nRack,2\r\n"},  // the self-join field first
      {5, {2, 1}, ",1\r\nRack,2\r\n"},   // a store type that names its tables with a suffix elsewhere
      {32, {1, 3}, ""},                  // a field linked to itself
      {32, {1, 4}, ""},                  // two fields linked to each other
  };
  for (const Case& c : cases) {
    // SortingColumn "1" sorts by field 1, the asset's ID, which fixes the order of the expected
    // rows.
    nlohmann::json query = {{"select", c.select}, {"orderBy", {{{"SortingColumn", "1"}, {"Criteria", ""}}}}};
    std::string file = Write("query.json", query.dump());
    std::string projectFile = project(c.dsType);
    SCOPED_TRACE(std::to_string(c.dsType) + " " + query.dump());
    Result sql = Qdsql({"sql", projectFile, file});
    ASSERT_EQ(sql.status, 0) << sql.err;
    Result run = Qdsql({"run", projectFile, file, "--format", "csv"});
    // A failed run prints the statement too, to show what the database refused.
    ASSERT_EQ(run.status, 0) << sql.out << run.err;
    // An empty rows text means the case checks only that both sql and run succeed.
    if (*c.rows) {
      // The header line, up to its first CR LF, is skipped.
      EXPECT_EQ(run.out.substr(run.out.find("\r\n") + 2), c.rows) << sql.out;
    }
  }
}

// Bad input and database failures: status, nothing on stdout, and a message
// on stderr that names the file and the entry at fault.
TEST_F(QdsqlTest, FailuresNameTheFileAndEntry) {
  // The trailing comma makes the file invalid JSON.
  std::string badJson = Write("bad.json", "{\"select\": [1, 2,]}");
  // found by fuzzing: a number beyond double's range ended the program
  std::string hugeNumber = Write("huge-number.json", "{\"select\": [1e999]}");
  std::string unknownSelect = Write("unknown-select.json", R"({"select": [1, 99]})");
  std::string unknownWhere = Write("unknown-where.json", R"({"select": [1], "where": [
    {"nRow": 1, "tName": "X", "tTest": "=", "tValue": "1", "nDtsFieldID": 77}]})");
  std::string unknownSort = Write("unknown-sort.json", R"({"select": [1], "orderBy": [{"SortingColumn": "55"}]})");
  std::string wrongType = Write("wrong-type.json", R"({"select": ["1"]})");
  std::string missingParameter = Write("missing-parameter.json", R"({"select": [1], "where": [
    {"nRow": 1, "tTest": "<", "tValue": "<ValOfField>10</ValOfField>", "nDtsFieldID": 10, "nValueType": 1}]})");
  std::string badProject = Write("bad-project.json", R"({"Executer": 32, "DataStores": [], "Fields": []})");
  std::string noExecuter = Write("no-executer.json", R"({"DataStores": [{"DSType": 32}], "Fields": []})");
  std::string wrongColumn = ProjectWith([](nlohmann::json& p) { p["Fields"][1]["FieldName"] = "tNope"; }, "wrong.json");
  // Nothing is written at this path, so it stays missing.
  std::string missing = (root_ / "missing.json").string();
  // Files that are not read at all: a FIFO (would block the open), a link to a device that
  // never ends, a file over the size limit (sparse: its size, not its bytes, refuses it).
  std::string fifo = (root_ / "fifo.json").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string zero = (root_ / "zero.json").string();
  fs::create_symlink("/dev/zero", zero);
  std::string hugeQuery = (root_ / "huge-query.json").string();
  std::string hugeProject = (root_ / "huge-project.json").string();
  // resize_file pads with zero bytes without writing them; 4u << 20 is 4194304, so the file is one
  // byte over the query limit the message names, and 16 MiB plus one over the project limit.
  fs::resize_file(Write("huge-query.json", "{"), (4u << 20) + 1);  // the documented limits
  fs::resize_file(Write("huge-project.json", "{"), (16u << 20) + 1);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> inMessage;
  };
  // Input faults end with status 1; the wrong column, found only when the database runs the
  // statement, ends with 2.
  const Case cases[] = {
      {{"sql", Project(), missing}, 1, {missing, "cannot open"}},
      {{"sql", missing, Query("open-by-priority")}, 1, {missing}},
      {{"sql", Project(), fifo}, 1, {fifo, "not a regular file"}},
      {{"sql", Project(), zero}, 1, {zero, "not a regular file"}},
      {{"sql", Project(), hugeQuery}, 1, {hugeQuery, "larger than 4194304 bytes"}},
      {{"sql", fifo, Query("open-by-priority")}, 1, {fifo, "is not a regular file"}},
      {{"sql", zero, Query("open-by-priority")}, 1, {zero, "is not a regular file"}},
      {{"sql", hugeProject, Query("open-by-priority")}, 1, {hugeProject, "is larger than 16777216 bytes"}},
      {{"sql", Project(), badJson}, 1, {badJson, "not valid JSON"}},
      {{"sql", Project(), hugeNumber}, 1, {hugeNumber, "not valid JSON: number overflow"}},
      {{"sql", Project(), unknownSelect}, 1, {unknownSelect, "select[1]", "unknown field ID 99"}},
      {{"sql", Project(), unknownWhere}, 1, {unknownWhere, "nRow=1", "nDtsFieldID", "unknown field ID 77"}},
      {{"sql", Project(), unknownSort}, 1, {unknownSort, "orderBy[0].SortingColumn", "unknown field ID 55"}},
      {{"sql", Project(), wrongType}, 1, {wrongType, "select[0]", "whole number"}},
      {{"sql", Project(), missingParameter}, 1, {missingParameter, "nRow=1", "parameter of field 10"}},
      {{"sql", badProject, Query("open-by-priority")}, 1, {badProject, "Executer"}},
      {{"sql", noExecuter, Query("open-by-priority")}, 1, {noExecuter + ": Executer: the member is missing"}},
      {{"run", wrongColumn, Query("urgent-by-id")}, 2, {"tNope", "field 2 (Title)"}},
      {{"run", Project(), Query("open-by-priority"), "--format", "xml"}, 1, {"--format", "xml"}},
      {{"sql", Project()}, 1, {"Usage"}},
      {{"frobnicate"}, 1, {"unknown command"}},
  };
  for (const Case& c : cases) {
    Result r = Qdsql(c.args);
    // The last argument names the case in a failure.
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(r.status, c.status) << r.err;
    // No failure may leave partial output on stdout.
    EXPECT_EQ(r.out, "");
    for (const std::string& part : c.inMessage) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
  }
}

TEST_F(QdsqlTest, BrokenOrMissingDatabaseIsADatabaseError) {
  std::string project = ProjectWithProvider(3);
  nlohmann::json json = nlohmann::json::parse(ReadFileText(project));
  // A copy of the project whose data store holds garbage, one whose users store is gone.
  Write("dat.db", std::string(4096, 'x'));
  // Store 0 is the data store (32, Dat); store 1 is the users store (16, Users).
  json["DataStores"][0]["ConnectionString"] = "Provider=SQLite;Data Source=" + (root_ / "dat.db").string();
  std::string broken = Write("broken.json", json.dump());
  // Reparsed so gone.json carries only its own change, not the garbage store.
  json = nlohmann::json::parse(ReadFileText(project));
  json["DataStores"][1]["ConnectionString"] = "Provider=SQLite;Data Source=" + (root_ / "gone.db").string();
  std::string gone = Write("gone.json", json.dump());

  Result r = Qdsql({"run", broken, Query("it-department")});
  // run reads the data store, so the broken file surfaces as a database error, status 2.
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("data store 32 (Dat)"), std::string::npos) << r.err;
  // sql alone already opens the users store, which yields the error for the missing file.
  r = Qdsql({"sql", gone, Query("it-department")});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("data store 16 (Users)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("gone.db"), std::string::npos) << r.err;
  // Opening a missing SQLite file must not create it.
  EXPECT_FALSE(fs::exists(root_ / "gone.db"));
}

TEST_F(QdsqlTest, ListsFieldsAndMacros) {
  std::string project = ProjectWithProvider(3);
  Result fields = Qdsql({"fields", project});
  EXPECT_EQ(fields.status, 0) << fields.err;
  // rfind with position 0 checks that the text starts with the header.
  EXPECT_EQ(fields.out.rfind("ID | Caption ", 0), 0u) << fields.out;
  // The line of field 9 is checked with its padding, so column widths count too.
  EXPECT_NE(fields.out.find("9  | Department          | tblDept.tName     | 16    | 10   |"), std::string::npos)
      << fields.out;
  Result macros = Qdsql({"macros", project});
  EXPECT_EQ(macros.status, 0) << macros.err;
  EXPECT_NE(macros.out.find("<Today>      | GetMacroToday     | 1"), std::string::npos) << macros.out;
  EXPECT_NE(macros.out.find("<User>       | GetMacroUser      | 2"), std::string::npos) << macros.out;
  // Listing writes nothing: no macro folder, no scripts.
  EXPECT_FALSE(fs::exists(root_ / "macros"));
  // --builtin lists the built-in macro functions without any project.
  Result builtin = Qdsql({"macros", "--builtin"});
  EXPECT_EQ(builtin.status, 0) << builtin.err;
  EXPECT_EQ(builtin.out.rfind("Function ", 0), 0u) << builtin.out;
  // The space after GetMacroUser keeps a longer name that starts the same from matching it.
  for (const char* function : {"GetMacroToday", "GetMacroUser ", "GetMacroIsNull", "GetMacroSessionParamOpt"})
    EXPECT_NE(builtin.out.find(function), std::string::npos) << function;
}

// --help writes usage to stdout and exits 0 with an empty stderr.
TEST_F(QdsqlTest, HelpExitsZero) {
  Result r = Qdsql({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("qdsql run    PROJECT QUERY"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

// Each kind of problem the library or qdsql finds while building a statement
// is one warning line on stderr naming the query file (and the condition
// row); the statement is still printed. --strict turns it into exit 1.
TEST_F(QdsqlTest, WarningsNameTheQueryAndRowAndStrictRefuses) {
  // A definition store with a macro whose function the scripts do not have.
  fs::copy_file(std::string(HELPDESK_BUILD_DIR) + "/def.db", root_ / "def.db");
  // The copied definition store gains a macro row naming a function no script has.
  ASSERT_EQ(std::system(("sqlite3 " + Quote((root_ / "def.db").string()) +
                         " \"INSERT INTO tblMacros VALUES (9, '<Broken>', 'NoSuchFunction', 1)\"")
                            .c_str()),
            0);
  // Store 2, the definitions, points at the changed copy.
  std::string project = ProjectWith(
      [&](nlohmann::json& p) {
        p["DataStores"][2]["ConnectionString"] = "Provider=SQLite;Data Source=" + (root_ / "def.db").string();
      },
      "broken-macro.json");
  // Each query selects field 1 with one condition row numbered 7, so warnings must name nRow=7.
  auto condition = [](const std::string& test, const std::string& value, int field) {
    return nlohmann::json{{"select", {1}},
                          {"where", {{{"nRow", 7}, {"tTest", test}, {"tValue", value}, {"nDtsFieldID", field}}}}}
        .dump();
  };
  struct Case {
    const char* name;
    std::string query;
    std::vector<std::string> inWarning;
  };
  const Case cases[] = {
      {"unknown-operator", condition("=~", "1", 1), {"row nRow=7", "Condition never true", "=~"}},
      {"fails-closed", condition("In", "Open", 1), {"row nRow=7", "Condition never true", "not a list"}},
      {"failed-macro", condition("=", "<Broken>", 3), {"row nRow=7", "NoSuchFunction"}},
      {"no-such-macro", condition("=", "<Tomorrow>", 3), {"row nRow=7", "tValue", "<Tomorrow>", "names no macro"}},
      {"sort-word",
       R"({"select": [1], "orderBy": [{"SortingColumn": "1", "Criteria": "Desc"}]})",
       {"orderBy[0].Criteria", "\"Desc\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string query = Write(std::string(c.name) + ".json", c.query);
    Result r = Qdsql({"sql", project, query});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SELECT"), std::string::npos);
    // A warning starts with "qdsql: warning: " and the query's path.
    EXPECT_EQ(r.err.rfind("qdsql: warning: " + query, 0), 0u) << r.err;
    for (const std::string& part : c.inWarning) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    // --strict with run turns the same warning into status 1, with no rows on stdout.
    Result strict = Qdsql({"run", project, query, "--strict", "--format", "csv"});
    EXPECT_EQ(strict.status, 1) << strict.err;
    EXPECT_EQ(strict.out, "");
    EXPECT_NE(strict.err.find("--strict"), std::string::npos) << strict.err;
  }
  // A query without any of these gives no warning.
  Result clean = Qdsql({"run", project, Query("open-by-priority"), "--strict"});
  // --strict alone may not fail a query that has nothing to warn about.
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
}

// Input that would give wrong rows without a word: each is one warning naming
// the query and the entry, in the tool's own words (no class or method names
// of the library), and --strict refuses it.
TEST_F(QdsqlTest, ValuesAndOptionsThatWouldGiveWrongRowsWarn) {
  // Field 8 is erased before field 7, since erasing 7 first would shift the other one down to
  // index 7.
  std::string project = ProjectWith(
      [](nlohmann::json& p) {
        // A department reached from the owner's row, which only a field of tblUser
        // brings in (the project has no field of tblUser.nDeptID, which the
        // library would join first).
        p["Fields"].erase(8);
        p["Fields"].erase(7);
        // Field 13 reaches tblDept through tblUser.nDeptID, a column only a joined tblUser brings
        // in.
        p["Fields"].push_back({{"ID", 13},
                               {"Caption", "Owner's department"},
                               {"FieldName", "tName"},
                               {"TableName", "tblDept"},
                               {"TableDSType", 16},
                               {"FieldDataType", 10},
                               {"LinkDefinition", "tblUser.nDeptID;nID"}});
      },
      "middle.json");
  auto condition = [](const std::string& test, const std::string& value, int field) {
    return nlohmann::json{{"select", {1}},
                          {"where", {{{"nRow", 3}, {"tTest", test}, {"tValue", value}, {"nDtsFieldID", field}}}}}
        .dump();
  };
  struct Case {
    const char* name;
    std::string query;
    std::vector<std::string> options;
    std::vector<std::string> inWarning;
    const char* inSql;  // "" when the statement is as without the warning
  };
  // A refused value leaves the condition as WHERE -1 = 0, which matches no row; an empty inSql
  // checks only that a SELECT was printed.
  const Case cases[] = {
      {"choice-by-value", condition("=", "Opne", 4), {}, {"row nRow=3", "[Opne]", "names no choice", "tblStatus"}, ""},
      {"date-between",
       condition("Between", "2026-03-01 And 20260331", 10),
       {},
       {"row nRow=3", "[20260331]", "not a date"},
       "WHERE -1 = 0"},
      {"not-a-date",
       condition(">=", "not a date", 3),
       {},
       {"row nRow=3", "[not a date]", "not a date"},
       "WHERE -1 = 0"},
      {"not-a-number", condition("<", "12abc", 1), {}, {"row nRow=3", "[12abc]", "not a number"}, "WHERE -1 = 0"},
      {"unused-param", condition("=", "1", 1), {"--param", "99=x"}, {"--param 99=x", "field 99", "not used"}, ""},
      {"unknown-user", condition("=", "<User>", 6), {"--user", "nobody"}, {"--user nobody", "no user", "tblUser"}, ""},
      {"middle-table",
       R"({"select": [1, 13]})",
       {},
       {"field 13 (Owner's department)", "tblUser.nDeptID", "no field of tblUser", "field 6 (Owner)"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string query = Write(std::string(c.name) + ".json", c.query);
    std::vector<std::string> args = {"sql", project, query};
    // Options follow the query file on the command line.
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = Qdsql(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(*c.inSql ? c.inSql : "SELECT"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind("qdsql: warning: ", 0), 0u) << r.err;
    for (const std::string& part : c.inWarning) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    // The warning text must not show the library's class prefix or its row and field labels.
    for (const char* internal : {"CQd", "Row:", "FieldID:"})
      EXPECT_EQ(r.err.find(internal), std::string::npos) << r.err;
    // The same arguments run again, now executing with --strict.
    args[0] = "run";
    args.push_back("--strict");
    Result strict = Qdsql(args);
    EXPECT_EQ(strict.status, 1) << strict.err;
    EXPECT_EQ(strict.out, "");
  }
  // The same values written right give no warning.
  for (const std::string& query : {condition("=", "Open", 4), condition("Between", "2026-03-01 And 2026/3/31", 10),
                                   condition("<", "3/31/2026 10:00", 3), condition("<", "12", 1)}) {
    // Each right form runs under --strict with status 0 and empty stderr; right.json is
    // overwritten for each.
    Result r = Qdsql({"run", project, Write("right.json", query), "--strict"});
    EXPECT_EQ(r.status, 0) << query << r.err;
    EXPECT_EQ(r.err, "") << query;
  }
}

// check QUERY reports a join from a table the query does not join; when the
// database refuses such a statement, the error names the query and the field.
TEST_F(QdsqlTest, JoinFromATableTheQueryDoesNotJoin) {
  // The same project as above: field 13 needs tblUser joined by another field.
  std::string project = ProjectWith(
      [](nlohmann::json& p) {
        p["Fields"].erase(8);
        p["Fields"].erase(7);
        p["Fields"].push_back({{"ID", 13},
                               {"Caption", "Owner's department"},
                               {"FieldName", "tName"},
                               {"TableName", "tblDept"},
                               {"TableDSType", 16},
                               {"FieldDataType", 10},
                               {"LinkDefinition", "tblUser.nDeptID;nID"}});
      },
      "middle.json");
  std::string broken = Write("broken-join.json", R"({"select": [1, 13]})");
  // check reports on stdout and exits 1, naming the query, the field and its LinkDefinition.
  Result check = Qdsql({"check", project, broken});
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_NE(check.out.find(broken + ": field 13 (Owner's department): LinkDefinition"), std::string::npos) << check.out;
  // run sends the statement, the database refuses the unknown column, and the message adds the
  // query and the join at fault; status 2 marks a database error.
  Result run = Qdsql({"run", project, broken});
  EXPECT_EQ(run.status, 2) << run.err;
  for (const std::string& part : {broken, std::string("no such column"), std::string("the join of field 13")})
    EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  // With a field of tblUser in the query the path works.
  std::string joined = Write("joined.json", R"({"select": [1, 6, 13]})");
  // Field 6 is of tblUser, so selecting it joins the table that field 13's link needs.
  Result sound = Qdsql({"check", project, joined});
  EXPECT_EQ(sound.status, 0) << sound.out;
  EXPECT_EQ(sound.out, "no problems found\n");
}

// Fields all of one table that is not marked as the main table are normal:
// the library's note about them is no warning (it goes to the log, and to stderr
// with --verbose).
TEST_F(QdsqlTest, NotesOfTheLibraryAreNoWarnings) {
  // Fields 6 and 7 are both of the users' table, which gives the library's note.
  std::string project = ProjectWithProvider(3);
  // Two fields of the users' table only: the statement is on that table.
  std::string query = Write("owners.json", R"({"select": [6, 7]})");
  // Notes do not count as warnings, so --strict lets the run pass with an empty stderr.
  Result strict = Qdsql({"run", project, query, "--strict", "--format", "csv"});
  EXPECT_EQ(strict.status, 0) << strict.err;
  EXPECT_EQ(strict.err, "");
  // --verbose shows the note on stderr, and still nothing called a warning.
  Result verbose = Qdsql({"sql", project, query, "--verbose"});
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("qdsql: note: "), std::string::npos) << verbose.err;
  EXPECT_EQ(verbose.err.find("warning"), std::string::npos) << verbose.err;
}

// A JSON syntax error says where and what was expected, in a query file and
// in a project file, without the parser's own error code.
TEST_F(QdsqlTest, JsonSyntaxErrorsGiveLineAndColumn) {
  // Column 18 of this line is the ']' that follows the trailing comma.
  std::string query = Write("bad-query.json", "{\"select\": [1, 2,]}");
  std::string project = Write("bad-project.json", "{\n  \"Executer\": 32,\n  \"DataStores\": [}\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"sql", Project(), query}, "qdsql: " + query + ": not valid JSON: line 1, column 18: unexpected ']'"},
      {{"sql", project, query}, "qdsql: " + project + ": not valid JSON: line 3, column 18: unexpected '}'"},
  };
  for (const Case& c : cases) {
    Result r = Qdsql(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("expected"), std::string::npos) << r.err;
    // No text of the JSON library's own exceptions may reach the user.
    EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << r.err;
  }
}

// What the loader refuses outright: a malformed link definition, a store type
// no store has, two condition rows with one nRow, a macro folder that cannot
// be used.
TEST_F(QdsqlTest, LoaderRefusesWhatCannotWork) {
  // A plain file where the macro folder should be, so the folder cannot be used.
  Write("not-a-folder", "x");
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> change;
    std::vector<std::string> inMessage;
  };
  // A comma in place of the semicolon, and store types 99 and 98 that no store has, are refused
  // while the project loads.
  const Case cases[] = {
      {"link-comma",
       [](nlohmann::json& p) { p["Fields"][5]["LinkDefinition"] = "nUserID,nID"; },
       {"Fields[5].LinkDefinition", "nUserID,nID"}},
      {"table-type", [](nlohmann::json& p) { p["Fields"][1]["TableDSType"] = 99; }, {"Fields[1].TableDSType", "99"}},
      {"values-type",
       [](nlohmann::json& p) { p["Fields"][3]["ValueTableDSType"] = 98; },
       {"Fields[3].ValueTableDSType", "98"}},
      {"macro-folder",
       [&](nlohmann::json& p) { p["Application"]["MacroFolder"] = (root_ / "not-a-folder").string(); },
       {"MacroFolder", "not-a-folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Qdsql({"sql", ProjectWith(c.change, std::string(c.name) + ".json"), Query("my-open-work")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    for (const std::string& part : c.inMessage) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
  }
  // Both rows have nRow 1; the second, where[1], is the one named.
  std::string twice = Write("twice.json", R"({"select": [1], "where": [
    {"nRow": 1, "tTest": "=", "tValue": "1", "nDtsFieldID": 1, "tAndOr": "OR"},
    {"nRow": 1, "tTest": "=", "tValue": "2", "nDtsFieldID": 1}]})");
  Result r = Qdsql({"sql", Project(), twice});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("where[1].nRow"), std::string::npos) << r.err;
}

// A relative MacroFolder is taken against the project file's folder, for a
// SQL Server project as for a SQLite one (not against the current folder).
TEST_F(QdsqlTest, RelativeMacroFolderIsBesideTheProject) {
  // Provider types 2 and 3 each get their own relative folder name so the two passes cannot see
  // each other's scripts.
  for (int provider : {2, 3}) {
    SCOPED_TRACE(provider);
    std::string folder = "rel-macros-" + std::to_string(provider);
    nlohmann::json project = nlohmann::json::parse(ReadFileText(ProjectWithProvider(provider)));
    project["Application"]["MacroFolder"] = folder;
    fs::create_directories(root_ / "project");
    std::string file = Write("project/p.json", project.dump());
    Result r = Qdsql({"sql", file, Query("my-open-work")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The macro script lands under the project file's folder.
    EXPECT_TRUE(fs::exists(root_ / "project" / folder / "Macro76.bas")) << folder;
    // Nothing may appear under the folder the test runs in.
    EXPECT_FALSE(fs::exists(fs::current_path() / folder));
  }
}

// check: one line per problem, naming the field or store; a sound project
// gives none.
TEST_F(QdsqlTest, CheckReportsEachKindOfMistake) {
  // A sound project and query give exactly one line and status 0.
  Result sound = Qdsql({"check", ProjectWithProvider(3), Query("nested-groups")});
  EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
  EXPECT_EQ(sound.out, "no problems found\n");
  // check writes nothing: the macro scripts it needs are not left in the project.
  EXPECT_FALSE(fs::exists(root_ / "macros"));

  // The copy serves as a definitions store without tblMacros.
  fs::copy_file(std::string(HELPDESK_BUILD_DIR) + "/users.db", root_ / "no-macros.db");
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> change;
    std::vector<std::string> inReport;
  };
  // Each case breaks one reference, and the report must name the field or store and the missing
  // name.
  const Case cases[] = {
      {"table",
       [](nlohmann::json& p) { p["Fields"][1]["TableName"] = "tblNope"; },
       {"field 2 (Title)", "table tblNope does not exist", "data store 32 (Dat)"}},
      {"column",
       [](nlohmann::json& p) { p["Fields"][1]["FieldName"] = "tNope"; },
       {"field 2 (Title)", "column tNope does not exist in table tblDts"}},
      {"values-table",
       [](nlohmann::json& p) { p["Fields"][3]["FieldValueTable"] = "tblNoValues"; },
       {"field 4 (Status): values table", "table tblNoValues does not exist"}},
      {"values-column",
       [](nlohmann::json& p) { p["Fields"][3]["ValueTableNameField"] = "tLabel"; },
       {"field 4 (Status): values table", "column tLabel does not exist in table tblStatus"}},
      {"link-column",
       [](nlohmann::json& p) { p["Fields"][5]["LinkDefinition"] = "nOwner;nID"; },
       {"field 6 (Owner): LinkDefinition \"nOwner;nID\"", "column nOwner does not exist in table tblDts"}},
      {"link-field",
       [](nlohmann::json& p) { p["Fields"][8]["LinkFieldID"] = 77; },
       {"field 9 (Department): LinkFieldID 77"}},
      {"macro-table",
       [&](nlohmann::json& p) {
         p["DataStores"][2]["ConnectionString"] = "Provider=SQLite;Data Source=" + (root_ / "no-macros.db").string();
       },
       {"macros: table tblMacros does not exist", "data store 64 (Def)"}},
      {"missing-file",
       [&](nlohmann::json& p) {
         p["DataStores"][1]["ConnectionString"] = "Provider=SQLite;Data Source=" + (root_ / "gone.db").string();
       },
       {"data store 16 (Users)", "gone.db"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string project = ProjectWith(c.change, std::string(c.name) + ".json");
    // check is given the project alone, no query.
    Result r = Qdsql({"check", project});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const std::string& part : c.inReport) EXPECT_NE(r.out.find(part), std::string::npos) << r.out;
  }
  // check, like the database runs, must not create the missing file.
  EXPECT_FALSE(fs::exists(root_ / "gone.db"));
}

// CSV and JSON write dates in ISO 8601, the table in the display form; equal
// aliases give distinct JSON keys.
TEST_F(QdsqlTest, IsoDatesAndUniqueJsonKeys) {
  // Holds a date-time, a date, and two tables whose name columns have the same name.
  std::string db = (root_ / "dates.db").string();
  ASSERT_EQ(std::system(("sqlite3 " + Quote(db) +
                         " \"CREATE TABLE tblEvent (nID INTEGER, dAt DATETIME, dDay DATE, tName TEXT);"
                         " CREATE TABLE tblPlace (nID INTEGER, tName TEXT);"
                         " INSERT INTO tblEvent VALUES (1, '2026-11-09 14:30:05', '2026-11-09', 'Launch');"
                         " INSERT INTO tblPlace VALUES (1, 'Hall');\"")
                            .c_str()),
            0);
  nlohmann::json project = {{"Name", "Events"},
                            {"ID", 1},
                            {"Executer", 32},
                            {"DataStores",
                             {{{"DSType", 32},
                               {"ProviderType", 3},
                               {"DatabaseName", "Dat"},
                               {"ConnectionString", "Provider=SQLite;Data Source=" + db}}}},
                            {"Fields",
                             {{{"ID", 1},
                               {"FieldName", "dAt"},
                               {"TableName", "tblEvent"},
                               {"TableDSType", 32},
                               {"RelationShipType", -1},
                               {"FieldDataType", 109}},
                              {{"ID", 2},
                               {"FieldName", "dDay"},
                               {"TableName", "tblEvent"},
                               {"TableDSType", 32},
                               {"RelationShipType", -1},
                               {"FieldDataType", 8}},
                              {{"ID", 3},
                               {"FieldName", "tName"},
                               {"TableName", "tblEvent"},
                               {"TableDSType", 32},
                               {"RelationShipType", -1},
                               {"FieldDataType", 10}},
                              {{"ID", 4},
                               {"FieldName", "tName"},
                               {"TableName", "tblPlace"},
                               {"TableDSType", 32},
                               {"FieldDataType", 10},
                               {"LinkDefinition", "nID;nID"}}}}};
  std::string projectFile = Write("events.json", project.dump());
  // The template %2 gives each column its column name as alias, hence two aliases tName.
  std::string query =
      Write("events-query.json", R"({"select": [1, 2, 3, 4], "options": {"FieldAliasTemplate": "%2"}})");

  Result csv = Qdsql({"run", projectFile, query, "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // CSV writes a date-time with T between date and time, and a date with no time.
  EXPECT_EQ(csv.out, "dAt,dDay,tName,tName\r\n2026-11-09T14:30:05,2026-11-09,Launch,Hall\r\n");
  Result json = Qdsql({"run", projectFile, query, "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::ordered_json::parse(json.out)[0].dump(),
            R"({"dAt":"2026-11-09T14:30:05","dDay":"2026-11-09","tName":"Launch","tName_2":"Hall"})");
  Result table = Qdsql({"run", projectFile, query});
  ASSERT_EQ(table.status, 0) << table.err;
  // The table shows the date-time as month/day/year with a 12-hour clock.
  EXPECT_NE(table.out.find("11/9/2026 2:30:05 PM"), std::string::npos) << table.out;
}

// --param, --user and --now give the rows of the statement written by hand.
TEST_F(QdsqlTest, ParamUserAndNowGiveTheRowsOfHandWrittenSql) {
  std::string project = ProjectWithProvider(3);
  // The expected rows come from the sqlite3 shell running hand-written SQL on the build's
  // databases.
  std::string dat = Quote(std::string(HELPDESK_BUILD_DIR) + "/dat.db");
  std::string users = Quote(std::string(HELPDESK_BUILD_DIR) + "/users.db");
  struct Case {
    const char* query;
    std::vector<std::string> options;
    std::string sql;  // on dat.db with users.db attached as Users
  };
  // --param gives the value of field 10's parameter, in both the spaced and the = form; --user and
  // --now replace the login and the current time the macros use.
  const Case cases[] = {
      {"due-before-parameter",
       {"--param", "10=2026-11-16"},
       "SELECT nID AS Record, tTitle AS Title, dDue AS Due FROM tblDts WHERE dDue < '2026-11-16' ORDER BY dDue"},
      {"due-before-parameter",
       {"--param=10=2026-12-31"},
       "SELECT nID AS Record, tTitle AS Title, dDue AS Due FROM tblDts WHERE dDue < '2026-12-31' ORDER BY dDue"},
      {"my-open-work",
       {"--user", "bmoss", "--now", "2026-11-01 09:00:00"},
       "SELECT d.nID AS Record, d.tTitle AS Title, u.tName AS Owner, d.dDue AS Due FROM tblDts d LEFT JOIN "
       "Users.tblUser u ON d.nUserID = u.nID WHERE d.dDue >= '2026-11-01' AND u.tName = 'Ben Moss' ORDER BY d.dDue"},
      {"my-open-work",
       {"--now", "2026-11-10"},
       "SELECT d.nID AS Record, d.tTitle AS Title, u.tName AS Owner, d.dDue AS Due FROM tblDts d LEFT JOIN "
       "Users.tblUser u ON d.nUserID = u.nID WHERE d.dDue >= '2026-11-10' AND u.tName = 'Ann Lee' ORDER BY d.dDue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::vector<std::string> args = {"run", project, Query(c.query), "--format", "csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = Qdsql(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The example's values hold no separators: plain lines, compared without the CR of CSV.
    std::string expected = Shell("sqlite3 -header -list -separator , -cmd " + Quote("ATTACH " + users + " AS Users") +
                                 " " + dat + " " + Quote(c.sql));
    // sqlite3's errors go to stderr, which Shell drops; a length beyond a bare header shows the
    // hand-written query returned rows.
    EXPECT_GT(expected.size(), 30u);
    std::string out = r.out;
    // Only the CR of each CSV line differs from the shell's output.
    std::erase(out, '\r');
    EXPECT_EQ(out, expected);
  }
  // A --now value that is no date refuses the run with status 1.
  Result bad = Qdsql({"run", project, Query("my-open-work"), "--now", "yesterday"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("--now"), std::string::npos) << bad.err;
}

TEST_F(QdsqlTest, ShowSqlAndVersion) {
  std::string project = ProjectWithProvider(3);
  Result sql = Qdsql({"sql", project, Query("urgent-by-id")});
  Result run = Qdsql({"run", project, Query("urgent-by-id"), "--show-sql", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The statement, with its own "\n", is followed by an empty line and then the CSV header.
  EXPECT_EQ(run.out.rfind(sql.out + "\nnID,tTitle", 0), 0u) << run.out;
  Result version = Qdsql({"--version"});
  EXPECT_EQ(version.status, 0);
  // --version prints a line starting with the tool's name.
  EXPECT_EQ(version.out.rfind("qdsql ", 0), 0u);
}

// Rows stream: under a memory limit that the whole result does not fit in,
// every row still comes out.
TEST_F(QdsqlTest, RowsStreamUnderASmallAddressSpace) {
  std::string db = (root_ / "big.db").string();
  // The line count must equal this exactly, so every row has to arrive.
  const int rows = 200000;
  // 200,000 rows of 500 characters: about 100 MB of text.
  ASSERT_EQ(std::system(("sqlite3 " + Quote(db) +
                         " \"CREATE TABLE tblBig (nID INTEGER PRIMARY KEY, tText TEXT);"
                         " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(rows) + ") INSERT INTO tblBig SELECT i, printf('%.500c', 'x') FROM n;\"")
                            .c_str()),
            0);
  nlohmann::json project = {{"Name", "Big"},
                            {"ID", 1},
                            {"Executer", 32},
                            {"DataStores",
                             {{{"DSType", 32},
                               {"ProviderType", 3},
                               {"DatabaseName", "Dat"},
                               {"ConnectionString", "Provider=SQLite;Data Source=" + db}}}},
                            {"Fields",
                             {{{"ID", 1},
                               {"FieldName", "nID"},
                               {"TableName", "tblBig"},
                               {"TableDSType", 32},
                               {"RelationShipType", -1},
                               {"FieldDataType", 3}},
                              {{"ID", 2},
                               {"FieldName", "tText"},
                               {"TableName", "tblBig"},
                               {"TableDSType", 32},
                               {"RelationShipType", -1},
                               {"FieldDataType", 10}}}}};
  std::string projectFile = Write("big.json", project.dump());
  std::string query = Write("big-query.json", R"({"select": [1, 2]})");
  // Each format must stream; the table format too, though it pads its columns.
  for (const char* format : {"csv", "json", "table"}) {
    SCOPED_TRACE(format);
    // 80 MiB of address space: less than the text alone. Sanitized, qdsql starts
    // with about 66 MiB resident and streams within 130 MiB; the whole text would
    // take it past 166 MiB.
    std::string lines = Shell(ChildMemoryBoundCommand(80, 150) + "QD_PREFIX=" + Quote((root_ / "prefix").string()) +
                              " " + Quote(QDSQL_PROGRAM) + " run " + Quote(projectFile) + " " + Quote(query) +
                              " --format " + format + " | grep -c xxxxxxxxxx");
    EXPECT_EQ(std::stoi(lines), rows);
  }
}

}  // namespace
}  // namespace qd::testing

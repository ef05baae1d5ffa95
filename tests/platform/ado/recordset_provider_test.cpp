// The same recordset behaviour over the native SQLite provider and over ODBC (the SQLite
// ODBC driver through unixODBC).
#include <gtest/gtest.h>

#include <functional>

#include "platform/ado/ado_error.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/automation/ole_date.h"
#include "tests/support/error_number.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/temp_folder.h"

namespace qd::ado {
namespace {

using testing::ErrorNumberOf;
using testing::RunSql;
using testing::TempFolder;

// A fixed path to the SQLite ODBC driver library. The ODBC runs and
// OdbcEscapeSequencesReachTheDriver need it installed there.
const char* const kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Chooses the provider for each parameterised run; both must give the same results in every test
// below.
enum class Via { Sqlite, Odbc };

class RecordsetProviderTest : public ::testing::TestWithParam<Via> {
 protected:
  void SetUp() override {
    db_ = folder_.file("people.db");
    // Three rows with Nulls spread over them: row 1 has no tNote, and row 3 has no nScore or
    // dHired. Row 3's note uses a doubled quote to hold an apostrophe.
    RunSql(db_,
           "CREATE TABLE people (nID INTEGER PRIMARY KEY, tName VARCHAR(50), fActive BIT, nScore DOUBLE,"
           " dHired DATETIME, tNote TEXT);"
           "INSERT INTO people VALUES (1, 'Smith', 1, 12.5, '2001-02-03 04:05:06', NULL);"
           "INSERT INTO people VALUES (2, 'jones', 0, 7, '1999-12-31 00:00:00', 'x');"
           "INSERT INTO people VALUES (3, 'Brown', 1, NULL, NULL, 'it''s');");
    connection_ = MakeRef<Connection>();
    connection_->Open(connectionString());
  }

  std::string connectionString() const {
    // The native provider takes "Provider=SQLite;Data Source=". The ODBC one takes a driver
    // library path in Driver= and the file in Database=.
    if (GetParam() == Via::Sqlite) return "Provider=SQLite;Data Source=" + db_;
    return std::string("Driver=") + kSqliteOdbcDriver + ";Database=" + db_;
  }

  Ref<Recordset> query(const std::string& sql) {
    Ref<Recordset> rs = MakeRef<Recordset>();
    // Opens a recordset that holds every row and can move both ways. The forward-only test uses it
    // as its reference.
    rs->Open(Variant(sql), Variant(connection_), 3, 3);
    return rs;
  }

  TempFolder folder_;
  std::string db_;
  Ref<Connection> connection_;
};

// A forward-only recordset gives the rows and values of the client-side one, one row
// at a time, and refuses what needs the rows in memory.
TEST_P(RecordsetProviderTest, ForwardOnlyReadsTheSameRowsOneAtATime) {
  const std::string sql = "SELECT nID, tName, fActive, nScore, dHired, tNote FROM people ORDER BY nID";
  Ref<Recordset> all = query(sql);
  Ref<Recordset> rs = connection_->ExecuteForwardOnly(sql, 0);
  ASSERT_TRUE(rs);
  EXPECT_TRUE(rs->IsForwardOnly());
  // RecordCount is -1 because the total is not known until every row has been read.
  EXPECT_EQ(rs->RecordCount(), -1);
  EXPECT_FALSE(rs->Bof());
  // MoveFirst is accepted only while no row has been passed; after the loop the same call is in
  // the refused list.
  rs->MoveFirst();  // still on the first row: allowed
  // A value kept from a row keeps its text when the recordset reads the next rows.
  const Variant kept = rs->Value(1);
  int rows = 0;
  // Both recordsets advance together, so each forward-only row is compared column by column with
  // the same reference row. Null-ness must match, and non-Null values must agree as text.
  for (; !rs->Eof(); rs->MoveNext(), all->MoveNext(), ++rows) {
    ASSERT_FALSE(all->Eof());
    for (int i = 0; i < rs->FieldCount(); ++i) {
      SCOPED_TRACE(rs->Column(i).name);
      EXPECT_EQ(rs->Column(i).type, all->Column(i).type);
      EXPECT_EQ(rs->Value(i).IsNull(), all->Value(i).IsNull());
      if (!all->Value(i).IsNull()) {
        EXPECT_EQ(rs->Value(i).ToString(), all->Value(i).ToString());
      }
    }
    if (rows == 0) {
      // An edit is tried once, on the first row, to show that a forward-only recordset refuses
      // edits.
      EXPECT_EQ(ErrorNumberOf([&] { rs->SetValue(1, Variant("x")); }), adoerr::NotUpdatable);
    }
  }
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(kept.AsString(), "Smith");
  EXPECT_TRUE(all->Eof());
  EXPECT_EQ(ErrorNumberOf([&] { rs->Value(0); }), adoerr::NoCurrentRecord);
  EXPECT_EQ(ErrorNumberOf([&] { rs->MoveNext(); }), adoerr::NoCurrentRecord);
  // Each of these needs to revisit or hold all rows. Each must fail with NotAllowedInContext even
  // at Eof, rather than with NoCurrentRecord.
  const std::function<void()> refused[] = {
      [&] { rs->MoveFirst(); },      [&] { rs->MovePrevious(); },
      [&] { rs->MoveLast(); },       [&] { rs->SetFilter(Variant("nID = 1")); },
      [&] { rs->SetSort("tName"); }, [&] { rs->SaveXml(); },
  };
  for (const auto& operation : refused) EXPECT_EQ(ErrorNumberOf(operation), adoerr::NotAllowedInContext);
  rs->Close();

  // A query with no rows still returns a recordset, and that recordset is at both Bof and Eof.
  Ref<Recordset> none = connection_->ExecuteForwardOnly("SELECT nID FROM people WHERE nID > 99", 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Eof());
  EXPECT_TRUE(none->Bof());
}

TEST_P(RecordsetProviderTest, NavigatesRowsAndReadsTypedValues) {
  Ref<Recordset> rs = query("SELECT nID, tName, fActive, nScore, dHired, tNote FROM people ORDER BY nID");
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_FALSE(rs->Bof());
  // Names match regardless of case, so "nid" and "TNAME" find nID and tName.
  EXPECT_EQ(rs->Value("nid").ToLong(), 1);
  EXPECT_EQ(rs->Value("TNAME").AsString(), "Smith");
  EXPECT_TRUE(rs->Value("fActive").IsBoolean());
  EXPECT_TRUE(rs->Value("fActive").AsBool());
  EXPECT_DOUBLE_EQ(rs->Value("nScore").ToDouble(), 12.5);
  ASSERT_TRUE(rs->Value("dHired").IsDate());
  DateTimeParts p = SplitOleDate(rs->Value("dHired").AsDate());
  EXPECT_EQ(p.year, 2001);
  EXPECT_EQ(p.second, 6);
  EXPECT_TRUE(rs->Value("tNote").IsNull());

  rs->MoveNext();
  rs->MoveNext();
  // AbsolutePosition counts from 1: two MoveNext calls from row 1 land on row 3, whose nScore
  // (field 3) is Null.
  EXPECT_EQ(rs->AbsolutePosition(), 3);
  EXPECT_TRUE(rs->Value(3).IsNull());
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(ErrorNumberOf([&] { rs->Value(0); }), adoerr::NoCurrentRecord);
  EXPECT_EQ(ErrorNumberOf([&] { rs->MoveNext(); }), adoerr::NoCurrentRecord);
  rs->MoveFirst();
  // MovePrevious from the first row moves onto Bof; a second MovePrevious raises NoCurrentRecord.
  rs->MovePrevious();
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(ErrorNumberOf([&] { rs->MovePrevious(); }), adoerr::NoCurrentRecord);
  rs->MoveLast();
  EXPECT_EQ(rs->Value("nID").ToLong(), 3);
  EXPECT_EQ(ErrorNumberOf([&] { rs->Value("nosuch"); }), adoerr::ItemNotFound);
  // Field indices run from 0 to 5 for six columns. Index 6 is out of range and is reported as
  // ItemNotFound, like an unknown name.
  EXPECT_EQ(ErrorNumberOf([&] { rs->FieldIndex(Variant(6)); }), adoerr::ItemNotFound);
}

TEST_P(RecordsetProviderTest, EmptyResultIsBothBofAndEof) {
  Ref<Recordset> rs = query("SELECT nID, tName FROM people WHERE nID > 100");
  EXPECT_TRUE(rs->Bof());
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_EQ(rs->FieldCount(), 2);
  EXPECT_EQ(rs->Column(1).name, "tName");
}

TEST_P(RecordsetProviderTest, ExecuteReportsRecordsAffectedAndCommandRunsText) {
  long affected = 0;
  // An UPDATE returns no recordset. Rows 1 and 3 have fActive 1, so 2 rows are reported as
  // affected.
  Ref<Recordset> none = connection_->Execute("UPDATE people SET fActive = 0 WHERE fActive = 1", &affected);
  EXPECT_FALSE(none);
  EXPECT_EQ(affected, 2);

  Ref<Command> cmd = MakeRef<Command>();
  cmd->SetActiveConnection(Variant(connection_));
  cmd->commandText = "SELECT COUNT(*) AS n FROM people WHERE fActive = 0";
  Ref<Recordset> rs = cmd->Execute();
  ASSERT_TRUE(rs);
  // Row 2 was already 0, so after the update all 3 rows are counted.
  EXPECT_EQ(rs->Value(0).ToLong(), 3);
}

TEST_P(RecordsetProviderTest, SyntaxErrorCarriesProviderTextAndLeavesConnectionUsable) {
  int32_t number = 0;
  std::string text;
  try {
    connection_->Execute("SELEC nID FROM people");
  } catch (const AutomationError& e) {
    number = e.number();
    text = e.info().description;
  }
  // The failure keeps the provider's message text and adds one entry to the connection's Errors
  // collection. It also leaves the connection open for the next query.
  EXPECT_EQ(number, -2147217900);
  EXPECT_NE(text.find("syntax error"), std::string::npos) << text;
  EXPECT_EQ(connection_->GetErrors()->Count(), 1);
  EXPECT_EQ(connection_->State(), adStateOpen);
  EXPECT_EQ(query("SELECT nID FROM people")->RecordCount(), 3);
}

TEST_P(RecordsetProviderTest, StatementPastItsTimeoutRaisesTimeout) {
  // The timeout is 1 second. The recursive query below has no end condition, so only the timeout
  // stops it.
  connection_->commandTimeout = 1;
  // A query that runs for much longer than a second.
  int32_t number = ErrorNumberOf([&] {
    connection_->Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT MAX(x) FROM c");
  });
  EXPECT_EQ(number, -2147217871);
  EXPECT_EQ(connection_->State(), adStateOpen);
}

INSTANTIATE_TEST_SUITE_P(Providers, RecordsetProviderTest, ::testing::Values(Via::Sqlite, Via::Odbc),
                         [](const auto& info) { return info.param == Via::Sqlite ? "SQLite" : "ODBC"; });

TEST(ConnectionTest, FailedOpenLeavesTheConnectionClosed) {
  // The three cases are a missing folder, a driver library that does not exist, and a SQLite
  // string with no Data Source. Each must fail, leave the state closed and make Execute raise
  // ConnectionNotUsable.
  struct Case {
    const char* cs;
    int32_t number;
  } cases[] = {
      {"Provider=SQLite;Data Source=/nonexistent-folder/x/y.db", -2147467259},
      {"Driver=/nonexistent/libnothing.so;Database=x", -2147467259},
      {"Provider=SQLite", -2147467259},
  };
  for (const Case& c : cases) {
    Ref<Connection> conn = MakeRef<Connection>();
    EXPECT_EQ(ErrorNumberOf([&] { conn->Open(c.cs); }), c.number) << c.cs;
    EXPECT_EQ(conn->State(), adStateClosed) << c.cs;
    EXPECT_EQ(ErrorNumberOf([&] { conn->Execute("SELECT 1"); }), adoerr::ConnectionNotUsable);
  }
}

TEST(ConnectionTest, OdbcEscapeSequencesReachTheDriver) {
  TempFolder folder;
  Ref<Connection> conn = MakeRef<Connection>();
  conn->Open(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" + folder.file("e.db"));
  // The {fn ...} and {d ...} escapes reach the driver as a function call and a date, so
  // LENGTH('abcd') gives 4.
  Ref<Recordset> rs = conn->Execute("SELECT {fn LENGTH('abcd')} AS u, {d '2024-05-06'} AS d");
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->Value("u").ToLong(), 4);
  EXPECT_NE(rs->Value("d").ToString().find("2024"), std::string::npos);
}

TEST(ConnectionTest, SqliteProviderMapsWindowsPathsThroughThePrefix) {
  TempFolder folder;
  setenv("QD_PREFIX", folder.file("prefix").c_str(), 1);
  std::filesystem::create_directories(folder.file("prefix/drive_c/Data"));
  Ref<Connection> conn = MakeRef<Connection>();
  // The C: drive path is mapped to drive_c under QD_PREFIX. The folder was created as "Data" while
  // the path says "data", and the file still lands there, so folder names match without regard to
  // case.
  conn->Open("Provider=SQLite;Data Source=C:\\data\\x.db");
  conn->Execute("CREATE TABLE t(a INTEGER)");
  conn->Close();
  EXPECT_TRUE(std::filesystem::exists(folder.file("prefix/drive_c/Data/x.db")));
  // The variable is removed so later tests in this process do not pick up this prefix.
  unsetenv("QD_PREFIX");
}

}  // namespace
}  // namespace qd::ado

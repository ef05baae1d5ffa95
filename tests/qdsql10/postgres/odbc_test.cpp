// The ODBC path against the real server: the connection string a project
// gives, column types and values, the server's errors with the data-access
// error numbers, and a forward-only read through a server cursor.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "host/utilities.h"
#include "platform/ado/connection.h"
#include "platform/ado/provider.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "postgres_fixture.h"

namespace qd::testing {
namespace {

class PostgresOdbcTest : public CommonFixture {
 protected:
  // The user comes from the server's connection string; only the password is passed separately,
  // and an empty one leaves the driver to find it elsewhere.
  Ref<ado::Connection> Open(PostgresServer& server, const std::string& password) {
    auto connection = MakeRef<ado::Connection>();
    connection->Open(server.connectionString(), "", password);
    return connection;
  }
  // The number and the text of the error the call raises.
  template <class F>
  std::pair<int32_t, std::string> ErrorOf(F&& call) {
    try {
      call();
    } catch (const AutomationError& e) {
      return {e.number(), e.what()};
    }
    return {0, ""};
  }
};

TEST_F(PostgresOdbcTest, ConnectionStringGetsTheDriverAndTheCursorSettings) {
  // Only parses and builds a string, so this test needs no running server.
  auto cs =
      ado::ConnectionString::parse("Provider=PostgreSQL;Data Source=/tmp/x;Port=5433;Initial Catalog=qd;User ID=u");
  std::string odbc = ado::odbcConnectionStringFor(cs, "", "");
  EXPECT_NE(odbc.find("Driver=PostgreSQL Unicode;"), std::string::npos) << odbc;
  EXPECT_NE(odbc.find("Server=/tmp/x;"), std::string::npos) << odbc;
  EXPECT_NE(odbc.find("Port=5433;"), std::string::npos) << odbc;
  EXPECT_NE(odbc.find("Database=qd;"), std::string::npos) << odbc;
  EXPECT_NE(odbc.find("UseDeclareFetch=1;"), std::string::npos) << odbc;
  // Matched without a trailing semicolon, since the key may end the string.
  EXPECT_NE(odbc.find("Fetch=10000"), std::string::npos) << odbc;
  // With an empty password argument, no PWD key may appear in the ODBC string.
  EXPECT_EQ(odbc.find("PWD"), std::string::npos) << odbc;
  // A driver cannot come from the string.
  auto hostile = ado::ConnectionString::parse("Provider=PostgreSQL;Driver=/tmp/evil.so;Data Source=x");
  // A Driver key taken from the project's string must throw ProviderError instead of being passed
  // to ODBC.
  EXPECT_THROW(ado::odbcConnectionStringFor(hostile, "", ""), ado::ProviderError);
}

TEST_F(PostgresOdbcTest, PasswordComesFromThePgpassFile) {
  QD_REQUIRE_POSTGRES(server);
  const std::string pgpass = (root_ / "pgpass").string();
  // The pgpass line is host:port:database:user:password, with * matching any database.
  std::ofstream(pgpass) << server->socketFolder() << ":" << server->port() << ":*:" << server->user() << ":"
                        << server->password() << "\n";
  // libpq ignores a password file that group or others can read, so the mode must be 0600.
  ASSERT_EQ(chmod(pgpass.c_str(), 0600), 0);
  std::optional<std::string> saved;
  // PGPASSWORD is saved and removed so the password can only come from the file, then restored
  // afterwards.
  if (const char* v = std::getenv("PGPASSWORD")) saved = v;
  unsetenv("PGPASSWORD");
  setenv("PGPASSFILE", pgpass.c_str(), 1);
  int32_t value = 0;
  auto [number, text] = ErrorOf([&] { value = Open(*server, "")->Execute("SELECT 7")->Value(0).ToLong(); });
  unsetenv("PGPASSFILE");
  // With neither the file nor the variable set, the same open must be refused.
  auto [without, withoutText] = ErrorOf([&] { Open(*server, ""); });
  // The environment is restored before any check runs.
  if (saved) setenv("PGPASSWORD", saved->c_str(), 1);
  EXPECT_EQ(number, 0) << text;
  EXPECT_EQ(value, 7);
  EXPECT_NE(without, 0) << "no password anywhere is refused";
}

TEST_F(PostgresOdbcTest, TypesNullsAndUnicodeComeBackAsVariants) {
  QD_REQUIRE_POSTGRES(server);
  auto db = Open(*server, server->password());
  // One row holding each type under test, including an escaped quote and a three-byte bytea.
  Ref<ado::Recordset> rs = db->Execute(
      "SELECT 42::integer AS i, 12.34::numeric(10,2) AS n, 7.5::money AS m, 'Grüße ✓'::text AS t, true AS b,"
      " DATE '2024-02-29' AS d, TIMESTAMP '2024-02-29 13:05:09' AS ts, '\\x00ff41'::bytea AS bin,"
      " NULL::text AS nothing, 'it''s'::varchar(10) AS v");
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Value("i").ToLong(), 42);
  EXPECT_DOUBLE_EQ(rs->Value("n").ToDouble(), 12.34);
  EXPECT_EQ(ToText(rs->Value("t")), "Grüße ✓");
  EXPECT_TRUE(rs->Value("b").IsTrue());
  // Date and timestamp come back as date values, which ToText writes month first and with a
  // 12-hour clock.
  EXPECT_EQ(ToText(rs->Value("d")), "2/29/2024");
  EXPECT_EQ(ToText(rs->Value("ts")), "2/29/2024 1:05:09 PM");
  EXPECT_TRUE(rs->Value("nothing").IsNull());
  EXPECT_EQ(ToText(rs->Value("v")), "it's");
  Variant bin = rs->Value("bin");
  ASSERT_TRUE(bin.IsArray()) << ToText(bin);
  // The bytea arrives as a byte array whose bounds give its length, three bytes here.
  EXPECT_EQ(bin.AsArray()->UBound() - bin.AsArray()->LBound() + 1, 3);
  // The money value is only required to give some text.
  EXPECT_NE(ToText(rs->Value("m")), "");
}

TEST_F(PostgresOdbcTest, ServerErrorsKeepTheServersText) {
  QD_REQUIRE_POSTGRES(server);
  auto [loginNumber, loginText] = ErrorOf([&] { Open(*server, "not the password"); });
  // A failed login keeps the server's own message alongside the fixed error number.
  EXPECT_EQ(loginNumber, -2147217843) << loginText;
  EXPECT_NE(loginText.find("password authentication failed"), std::string::npos) << loginText;

  auto db = Open(*server, server->password());
  auto [number, text] = ErrorOf([&] { db->Execute("SELECT * FROM no_such_table"); });
  EXPECT_EQ(number, -2147217900) << text;
  EXPECT_NE(text.find("relation \"no_such_table\" does not exist"), std::string::npos) << text;
}

TEST_F(PostgresOdbcTest, ForwardOnlyReadUsesAServerCursor) {
  QD_REQUIRE_POSTGRES(server);
  auto db = Open(*server, server->password());
  // Three million rows: the first one must be readable without the whole result being sent to the
  // client.
  Ref<ado::Recordset> rs = db->ExecuteForwardOnly("SELECT g FROM generate_series(1, 3000000) g", 0);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Value(0).ToLong(), 1);
  // The server holds the rest: the session fetches from a declared cursor.
  std::string out;
  ASSERT_TRUE(server->psql("SELECT query FROM pg_stat_activity", &out));
  // pg_stat_activity shows each session's latest statement; for the reading session it is a fetch
  // of 10000 rows from a declared cursor, the Fetch=10000 of the connection string.
  EXPECT_NE(out.find("fetch 10000 in"), std::string::npos) << out;
  // 2500 rows stay inside the first block of 10000.
  for (int i = 2; i <= 2500; ++i) rs->MoveNext();
  EXPECT_EQ(rs->Value(0).ToLong(), 2500);
  rs->Close();
}

TEST_F(PostgresOdbcTest, ForwardOnlyBlocksKeepEveryValue) {
  QD_REQUIRE_POSTGRES(server);
  auto db = Open(*server, server->password());
  // Over several blocks of bound buffers: NULLs, Unicode texts and bytes longer
  // than a cell's buffer (read again whole), numbers.
  Ref<ado::Recordset> rs = db->ExecuteForwardOnly(
      "SELECT g, CASE WHEN g % 5 = 0 THEN NULL ELSE repeat('ü', g % 700) || g END AS t,"
      " decode(repeat('00ff', g % 600), 'hex') AS bin, g * 0.5 AS half FROM generate_series(1, 2500) g",
      0);
  int32_t rows = 0;
  for (; !rs->Eof(); rs->MoveNext()) {
    const int32_t g = ++rows;
    ASSERT_EQ(rs->Value(0).ToLong(), g);
    if (g % 5 == 0) {
      EXPECT_TRUE(rs->Value(1).IsNull()) << g;
    } else {
      std::string text;
      for (int i = 0; i < g % 700; ++i) text += "ü";
      EXPECT_EQ(ToText(rs->Value(1)), text + std::to_string(g)) << g;
    }
    Variant bin = rs->Value(2);
    ASSERT_TRUE(bin.IsArray()) << g;
    EXPECT_EQ(bin.AsArray()->UBound() - bin.AsArray()->LBound() + 1, 2 * (g % 600)) << g;
    EXPECT_DOUBLE_EQ(rs->Value(3).ToDouble(), g * 0.5);
  }
  EXPECT_EQ(rows, 2500);
}

TEST_F(PostgresOdbcTest, ErrorInALaterFetchComesAfterTheRowsBeforeIt) {
  QD_REQUIRE_POSTGRES(server);
  auto db = Open(*server, server->password());
  // Row g divides by 15000 - g, so only row 15000 fails; row 1 gives 100000 / 14999 = 6.
  Ref<ado::Recordset> rs = db->ExecuteForwardOnly("SELECT 100000 / (15000 - g) FROM generate_series(1, 30000) g", 0);
  int32_t rows = 0;
  auto [number, text] = ErrorOf([&] {
    for (; !rs->Eof(); rs->MoveNext()) {
      ++rows;
      // C++ integer division truncates like PostgreSQL's integer division, so every row before the
      // failing one must match.
      ASSERT_EQ(rs->Value(0).ToLong(), 100000 / (15000 - rows));
    }
  });
  EXPECT_EQ(number, -2147217900) << text;
  EXPECT_NE(text.find("division by zero"), std::string::npos) << text;
  // The server's fetches before the failing one are all read.
  EXPECT_GE(rows, 10000);
  EXPECT_LT(rows, 15000);
}

// Last: it stops the shared server and starts it again.
TEST_F(PostgresOdbcTest, ServerStoppedInTheMiddleIsALostConnection) {
  QD_REQUIRE_POSTGRES(server);
  auto db = Open(*server, server->password());
  Ref<ado::Recordset> rs = db->ExecuteForwardOnly("SELECT g FROM generate_series(1, 100000) g", 0);
  ASSERT_FALSE(rs->Eof());
  // The server stops while the cursor still holds unread rows beyond the fetched block.
  ASSERT_TRUE(server->stop());
  auto [number, text] = ErrorOf([&] {
    // Moving up to 100000 rows forces a fetch on the dropped connection unless the reader sees the
    // end first.
    for (int i = 0; i < 100000 && !rs->Eof(); ++i) rs->MoveNext();
  });
  EXPECT_EQ(number, -2147467259) << text;
  EXPECT_NE(text, "") << text;
  ASSERT_TRUE(server->start());
  // After the restart, the old connection must not reconnect on its own, while a newly opened one
  // works.
  auto [again, againText] = ErrorOf([&] { db->Execute("SELECT 1"); });
  EXPECT_NE(again, 0) << "a connection the server dropped stays dropped";
  EXPECT_EQ(Open(*server, server->password())->Execute("SELECT 1")->Value(0).ToLong(), 1);
}

}  // namespace
}  // namespace qd::testing

/*
 * Tests parsing of ADO connection strings and building ODBC connection strings from them. Keys are
 * looked up without regard to case, and values may be quoted with braces, double quotes or single
 * quotes. The quote functions must produce text that parses back to the same value.
 * odbcConnectionStringFor takes the driver for a mapped provider from
 * QD_ADO_ODBC_DRIVER_MSOLEDBSQL and appends the entries of QD_ADO_ODBC_EXTRA; the tests set and
 * unset these process-wide variables themselves. columnTypeFromDeclared turns declared SQL types
 * into an ADO type and defined size.
 */
#include "platform/ado/connection_string.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ado/provider.h"

namespace qd::ado {
namespace {

TEST(ConnectionStringTest, ParsesKeysWithoutRegardToCaseAndQuotedValues) {
  // Inside braces, "}}" stands for one "}" and ';' belongs to the value, so {a;b}}c} gives
  // "a;b}c". In 'it''s' a doubled quote gives one quote. Spaces around keys and values, as in
  // "MSOLEDBSQL " and " srv\\inst", are trimmed.
  auto cs = ConnectionString::parse(
      "Provider=MSOLEDBSQL ;Data Source = srv\\inst; Initial Catalog=Users_mdb;Password={a;b}}c};x='it''s'");
  EXPECT_EQ(cs.getOr("provider", ""), "MSOLEDBSQL");
  EXPECT_EQ(cs.getOr("DATA SOURCE", ""), "srv\\inst");
  EXPECT_EQ(cs.getOr("Initial Catalog", ""), "Users_mdb");
  EXPECT_EQ(cs.getOr("Password", ""), "a;b}c");
  EXPECT_EQ(cs.getOr("x", ""), "it's");
  EXPECT_FALSE(cs.has("Missing"));
  // An unclosed brace throws instead of giving a partial value.
  EXPECT_THROW(ConnectionString::parse("Password={abc"), std::invalid_argument);
}

TEST(ConnectionStringTest, QuotedValuesReadBackUnchanged) {
  const std::string values[] = {"srv", "srv\\inst", "a;b", "x}y", "{x", "q\"r", "it's", " lead", "trail ",
                                "a;Driver=/tmp/x.so", "", "\xc3\xa9",
                                // found by fuzzing: a leading quote opened a quoted value
                                "\"V\"VV", "'x'y", "\""};
  // Each value goes through both quoting forms and must read back unchanged. Reading L too shows
  // the quoted value neither swallowed nor cut off the next entry. For example,
  // "a;Driver=/tmp/x.so" must stay inside K, and "'x'y" must not open a quoted value.
  for (const std::string& v : values) {
    EXPECT_EQ(ConnectionString::parse("K=" + quoteOleDbValue(v) + ";L=1").getOr("K", "?"), v) << v;
    EXPECT_EQ(ConnectionString::parse("K=" + quoteOdbcValue(v) + ";L=1").getOr("K", "?"), v) << v;
    EXPECT_EQ(ConnectionString::parse("K=" + quoteOleDbValue(v) + ";L=1").getOr("L", "?"), "1") << v;
  }
  // Honest plain names stay as they are; only what the parser would misread is quoted.
  EXPECT_EQ(quoteOleDbValue("DBSRV01\\PROD A"), "DBSRV01\\PROD A");
  // The OLE DB form wraps the value in double quotes and doubles each inner double quote. The ODBC
  // form wraps it in braces and doubles each "}".
  EXPECT_EQ(quoteOleDbValue("a;b\"c"), "\"a;b\"\"c\"");
  EXPECT_EQ(quoteOdbcValue("a;b}c"), "{a;b}}c}");
  // A value with an embedded NUL cannot be quoted in either form, so both throw.
  EXPECT_THROW(quoteOleDbValue(std::string("a\0b", 3)), std::invalid_argument);
  EXPECT_THROW(quoteOdbcValue(std::string("a\0b", 3)), std::invalid_argument);
}

// The driver of a mapped provider comes from the settings only: a string composed from data
// cannot name another one, nor a library or file the driver manager or a driver would load.
TEST(ConnectionStringTest, MappedProviderRefusesDriverKeywordsFromTheString) {
  setenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL", "FreeTDS", 1);
  unsetenv("QD_ADO_ODBC_EXTRA");
  const char* refused[] = {
      "Provider=MSOLEDBSQL ;Data Source=srv;Driver=/tmp/x.so",
      "Provider=MSOLEDBSQL ;Data Source=srv;Initial Catalog=db;driver=/tmp/x.so",
      "Provider=MSOLEDBSQL ;Data Source=srv;DSN=other",
      "Provider=MSOLEDBSQL ;Data Source=srv;FILEDSN=/tmp/x.dsn",
      "Provider=MSOLEDBSQL ;Data Source=srv;SaveFile=/tmp/x.dsn",
      "Provider=MSOLEDBSQL ;Data Source=srv;LoadExt=/tmp/x.so",
      "Provider=MSOLEDBSQL ;Data Source=srv;TraceFile=/tmp/x.log",
      "Provider=MSOLEDBSQL ;Data Source=\"srv;Driver=/tmp/x.so\"",
      "Provider=MSOLEDBSQL ;Data Source=srv;Initial Catalog={db; LoadExt =/tmp/x.so}",
  };
  // Each string must raise a ProviderError of kind Connection. A string that is accepted is
  // reported by ADD_FAILURE, and an exception of any other type escapes and fails the test. The
  // last two cases show that quoting does not help: a quoted Data Source or Initial Catalog
  // holding such an entry is refused too.
  for (const char* text : refused) {
    try {
      odbcConnectionStringFor(ConnectionString::parse(text), "", "");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ProviderError& e) {
      EXPECT_EQ(e.kind(), ProviderErrorKind::Connection) << text;
    }
  }
  // A password passed separately goes through the same check, so it cannot add a Driver entry
  // either.
  EXPECT_THROW(odbcConnectionStringFor(ConnectionString::parse("Provider=MSOLEDBSQL ;Data Source=srv"), "sa",
                                       "x;Driver=/tmp/x.so"),
               ProviderError);
  // Honest names with the quoting characters stay one value each.
  EXPECT_EQ(odbcConnectionStringFor(
                ConnectionString::parse("Provider=MSOLEDBSQL ;Data Source=\"a;b}c\";Initial Catalog={x}}y}"), "", ""),
            "Driver=FreeTDS;Server={a;b}}c};Database={x}}y};");
  unsetenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL");
}

TEST(ConnectionStringTest, SqlServerProviderMapsToTheConfiguredOdbcDriver) {
  setenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL", "FreeTDS", 1);
  unsetenv("QD_ADO_ODBC_EXTRA");
  auto cs = ConnectionString::parse("Provider=MSOLEDBSQL ;Data Source=db1,1433;Initial Catalog=Users_mdb");
  std::string odbc = odbcConnectionStringFor(cs, "sa", "p;w");
  // "db1,1433" is split at the comma into Server and Port. The password "p;w" is brace-quoted
  // because of its ';', while the user and database stay plain.
  EXPECT_EQ(odbc, "Driver=FreeTDS;Server=db1;Port=1433;Database=Users_mdb;UID=sa;PWD={p;w};");
  unsetenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL");
}

TEST(ConnectionStringTest, SqlServerDataSourceFormsBecomeTheDriversServerAndPort) {
  setenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL", "FreeTDS", 1);
  unsetenv("QD_ADO_ODBC_EXTRA");
  struct Case {
    const char* dataSource;
    const char* server;
  } cases[] = {
      {"db1", "Server=db1;"},
      {"db1\\SQLEXPRESS", "Server=db1\\SQLEXPRESS;"},
      {"db1,1500", "Server=db1;Port=1500;"},
      {"tcp:db1,1500", "Server=db1;Port=1500;"},
      {"(local)\\SQLEXPRESS", "Server=localhost\\SQLEXPRESS;"},
      {"(LOCAL)", "Server=localhost;"},
      {".", "Server=localhost;"},
      {".\\SQLEXPRESS", "Server=localhost\\SQLEXPRESS;"},
      {".,1433", "Server=localhost;Port=1433;"},
      {"db.example.com", "Server=db.example.com;"},
  };
  // "(local)", in any case, and "." become localhost. A "tcp:" prefix is dropped, an instance
  // after a backslash stays in Server, and a comma gives Port. With no user, password or catalog,
  // only Driver and Server appear.
  for (const Case& c : cases) {
    auto cs = ConnectionString::parse(std::string("Provider=MSOLEDBSQL ;Data Source=") + c.dataSource);
    EXPECT_EQ(odbcConnectionStringFor(cs, "", ""), std::string("Driver=FreeTDS;") + c.server) << c.dataSource;
  }
  unsetenv("QD_ADO_ODBC_DRIVER_MSOLEDBSQL");
}

TEST(ConnectionStringTest, ExtendedPropertiesAndExtraEntriesReachTheOdbcString) {
  // Both lists are parsed into a value of their own before their entries are copied.
  setenv("QD_ADO_ODBC_EXTRA", "TDS_Version=7.4;ClientCharset=UTF-8", 1);
  auto sqlServer = ConnectionString::parse("Provider=MSOLEDBSQL;Data Source=db1");
  EXPECT_EQ(odbcConnectionStringFor(sqlServer, "", ""),
            "Driver=FreeTDS;Server=db1;TDS_Version=7.4;ClientCharset=UTF-8;");
  unsetenv("QD_ADO_ODBC_EXTRA");
  // For MSDASQL the DSN passes through, and the quoted Extended Properties value is split into its
  // own entries, each ending in ';'.
  auto odbc = ConnectionString::parse("Provider=MSDASQL;DSN=x;Extended Properties=\"Trace=No;Timeout=30\"");
  EXPECT_EQ(odbcConnectionStringFor(odbc, "", ""), "DSN=x;Trace=No;Timeout=30;");
}

TEST(ConnectionStringTest, DeclaredColumnTypesMapToAdoTypes) {
  struct Case {
    const char* declared;
    int type;
    long size;
  } cases[] = {
      {"INTEGER", adInteger, 4},
      {"bigint", adBigInt, 8},
      {"VARCHAR(50)", adVarWChar, 50},
      {"NVARCHAR(12)", adVarWChar, 12},
      {"TEXT", adLongVarWChar, 1073741823},
      {"DOUBLE", adDouble, 8},
      {"MONEY", adCurrency, 8},
      {"BIT", adBoolean, 2},
      {"DATETIME", adDBTimeStamp, 16},
      {"DATE", adDBDate, 6},
      {"BLOB", adLongVarBinary, 2147483647},
  };
  // Text sizes come from the declared length, so VARCHAR(50) gives 50. Types without a length get
  // a fixed size: TEXT gets 1073741823 and BLOB gets 2147483647.
  for (const Case& c : cases) {
    ColumnInfo info = columnTypeFromDeclared(c.declared);
    EXPECT_EQ(info.type, c.type) << c.declared;
    EXPECT_EQ(info.definedSize, c.size) << c.declared;
  }
}

}  // namespace
}  // namespace qd::ado

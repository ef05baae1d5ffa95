// The data-source layer under the ADO objects: a session runs statements and hands back
// a forward-only cursor of typed column values. SQLite is built in; everything else goes
// through unixODBC.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/connection_string.h"

namespace qd::ado {

// ADO DataTypeEnum values used here.
enum DataType : int {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adVariant = 12,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adBigInt = 20,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

// What kind of failure a provider reports; the ADO layer turns it into an error number.
enum class ProviderErrorKind {
  LoginRefused,  // -2147217843
  Timeout,       // -2147217871
  Syntax,        // -2147217900: the statement could not be prepared or run
  Integrity,     // -2147217873: a constraint refused the change
  Connection,    // -2147467259: the data source could not be reached or opened
};

class ProviderError : public std::runtime_error {
 public:
  ProviderError(ProviderErrorKind kind, const std::string& text, std::string source, std::string sqlState = {},
                long nativeError = 0)
      : std::runtime_error(text),
        kind_(kind),
        source_(std::move(source)),
        sqlState_(std::move(sqlState)),
        nativeError_(nativeError) {}
  ProviderErrorKind kind() const { return kind_; }
  const std::string& source() const { return source_; }
  const std::string& sqlState() const { return sqlState_; }
  long nativeError() const { return nativeError_; }
  // The ADO error number callers test.
  long number() const;

 private:
  ProviderErrorKind kind_;
  std::string source_;
  std::string sqlState_;
  long nativeError_;
};

struct ColumnInfo {
  std::string name;
  int type = adVarWChar;  // DataType
  long definedSize = 0;   // characters for texts, bytes otherwise
  bool nullable = true;
  int precision = 0;
  int scale = 0;
};

enum class CellKind { Null, Integer, Real, Text, Blob };

// Forward-only cursor over one result. Column values of the current row stay valid until
// the next call of next().
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual const std::vector<ColumnInfo>& columns() const = 0;
  // Advances to the next row; false at the end.
  virtual bool next() = 0;
  virtual CellKind kind(int column) = 0;
  virtual int64_t integer(int column) = 0;
  virtual double real(int column) = 0;
  // UTF-8 text (also for blobs: the raw bytes).
  virtual std::string_view text(int column) = 0;
  // For a text column: Null, or the value as text (a source may convert other stored kinds
  // to text here, as ODBC does), or Other when the caller must look at kind().
  enum class TextFetch { Null, Text, Other };
  virtual TextFetch fetchText(int column, std::string_view& out) {
    switch (kind(column)) {
      case CellKind::Null: return TextFetch::Null;
      case CellKind::Text: out = text(column); return TextFetch::Text;
      default: return TextFetch::Other;
    }
  }
};

struct ExecuteResult {
  std::unique_ptr<Cursor> cursor;  // null when the statement returns no rows
  long recordsAffected = -1;
};

class Session {
 public:
  virtual ~Session() = default;
  // timeoutSeconds 0 waits without limit.
  virtual ExecuteResult execute(const std::string& sql, int timeoutSeconds) = 0;
  virtual std::string providerName() const = 0;
};

// Opens a session for the connection string; user and password override the string's own.
// Provider=SQLite (Data Source = a Windows or host path, or ":memory:") is native; MSDASQL,
// DSN= and Driver= go to ODBC; other provider names map to ODBC through the settings
// described in README.md.
std::unique_ptr<Session> openSession(const std::string& connectionString, const std::string& user,
                                     const std::string& password, int connectTimeoutSeconds);

// A session maker for a provider name of the caller's own. Programs that must run without
// the real data source (tests standing in for SQL Server) register one; openSession then
// gives it the parsed connection string, the user and the password.
using SessionFactory = std::function<std::unique_ptr<Session>(const ConnectionString& connectionString,
                                                              const std::string& user, const std::string& password)>;
// Registers the factory for the provider name (upper case, version suffix dropped, as for the
// ODBC driver settings); an empty factory removes the registration.
void registerProvider(const std::string& provider, SessionFactory factory);

// The ODBC connection string a non-native provider name turns into (exposed for tests).
std::string odbcConnectionStringFor(const ConnectionString& cs, const std::string& user, const std::string& password);

// Maps a declared column type (SQLite affinity names, SQL Server names) to an ADO type and
// size: "VARCHAR(50)" -> adVarWChar, 50.
ColumnInfo columnTypeFromDeclared(const std::string& declared);

}  // namespace qd::ado

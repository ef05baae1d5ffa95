#include "platform/ado/odbc_session.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace qd::ado {

namespace {

const char* const kSource = "Microsoft OLE DB Provider for ODBC Drivers";

// Collects the diagnostic records of a handle into one error.
ProviderError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, bool connecting) {
  std::string firstState, text;
  SQLINTEGER firstNative = 0;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, message, sizeof message, &len);
    if (!SQL_SUCCEEDED(rc)) break;
    if (i == 1) {
      firstState = reinterpret_cast<char*>(state);
      firstNative = native;
    }
    if (!text.empty()) text += '\n';
    text += reinterpret_cast<char*>(message);
  }
  if (text.empty()) text = "Unspecified ODBC error";
  ProviderErrorKind kind = odbcErrorKind(firstState, firstNative, connecting);
  // PostgreSQL's driver reports a refused password (the server's 28P01) as 08001,
  // the state of any failed connection; the server's words tell them apart.
  if (connecting && text.find("password authentication failed") != std::string::npos)
    kind = ProviderErrorKind::LoginRefused;
  return ProviderError(kind, text, kSource, firstState, firstNative);
}

// A statement's error; when the driver has found its connection gone (the
// server stopped or the network failed), the error is a lost connection
// whatever state the driver gave it.
ProviderError statementError(SQLHSTMT stmt, SQLHDBC dbc) {
  ProviderError e = diagnostics(SQL_HANDLE_STMT, stmt, false);
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (e.kind() != ProviderErrorKind::Connection && dbc != SQL_NULL_HDBC &&
      SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE)
    return ProviderError(ProviderErrorKind::Connection, e.what(), e.source(), e.sqlState(), e.nativeError());
  return e;
}

[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, bool connecting) {
  throw diagnostics(handleType, handle, connecting);
}

// The statements of a batch after the current result run only while their results are
// asked for: freeing the statement earlier cancels them on SQL Server's driver, and their
// errors would go unseen. So every further result is read (rows discarded) and the first
// error of the batch is raised once all have run. A driver that keeps failing without
// moving on is given up after kMaxBatchErrors errors.
constexpr int kMaxBatchErrors = 1000;

void readRemainingResults(SQLHSTMT stmt, std::optional<ProviderError> firstError) {
  for (int errors = 0; errors < kMaxBatchErrors;) {
    SQLRETURN rc = SQLMoreResults(stmt);
    if (rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE) break;
    if (!SQL_SUCCEEDED(rc)) {
      ++errors;
      if (!firstError) firstError = diagnostics(SQL_HANDLE_STMT, stmt, false);
    }
  }
  if (firstError) throw *firstError;
}

ColumnInfo describe(SQLHSTMT stmt, SQLUSMALLINT col) {
  SQLCHAR name[256] = {0};
  SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  if (!SQL_SUCCEEDED(SQLDescribeCol(stmt, col, name, sizeof name, &nameLen, &sqlType, &size, &digits, &nullable)))
    fail(SQL_HANDLE_STMT, stmt, false);
  ColumnInfo info;
  info.name = reinterpret_cast<char*>(name);
  info.nullable = nullable != SQL_NO_NULLS;
  info.definedSize = static_cast<long>(size > 2147483647 ? 2147483647 : size);
  switch (sqlType) {
    case SQL_INTEGER:
      info.type = adInteger;
      info.definedSize = 4;
      break;
    case SQL_SMALLINT:
      info.type = adSmallInt;
      info.definedSize = 2;
      break;
    case SQL_TINYINT:
      info.type = adUnsignedTinyInt;
      info.definedSize = 1;
      break;
    case SQL_BIGINT:
      info.type = adBigInt;
      info.definedSize = 8;
      break;
    case SQL_BIT:
      info.type = adBoolean;
      info.definedSize = 2;
      break;
    case SQL_REAL:
      info.type = adSingle;
      info.definedSize = 4;
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      info.type = adDouble;
      info.definedSize = 8;
      break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      info.type = adNumeric;
      info.precision = static_cast<int>(size);
      info.scale = digits;
      info.definedSize = 19;
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      info.type = adDBDate;
      info.definedSize = 6;
      break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      info.type = adDBTime;
      info.definedSize = 6;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      info.type = adDBTimeStamp;
      info.definedSize = 16;
      break;
    case SQL_CHAR: info.type = adChar; break;
    case SQL_VARCHAR: info.type = adVarChar; break;
    case SQL_LONGVARCHAR:
      info.type = adLongVarChar;
      info.definedSize = 2147483647;
      break;
    case SQL_WCHAR: info.type = adWChar; break;
    case SQL_WVARCHAR: info.type = adVarWChar; break;
    case SQL_WLONGVARCHAR:
      info.type = adLongVarWChar;
      info.definedSize = 1073741823;
      break;
    case SQL_GUID:
      info.type = adGUID;
      info.definedSize = 16;
      break;
    case SQL_BINARY: info.type = adBinary; break;
    case SQL_VARBINARY: info.type = adVarBinary; break;
    case SQL_LONGVARBINARY:
      info.type = adLongVarBinary;
      info.definedSize = 2147483647;
      break;
    default: info.type = adVarWChar; break;
  }
  return info;
}

enum class Fetch { Integer, Real, Text, Binary };

Fetch fetchFor(int adoType) {
  switch (adoType) {
    case adInteger:
    case adSmallInt:
    case adUnsignedTinyInt:
    case adTinyInt:
    case adBigInt:
    case adBoolean: return Fetch::Integer;
    case adSingle:
    case adDouble:
    case adNumeric:
    case adDecimal:
    case adCurrency: return Fetch::Real;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: return Fetch::Binary;
    default: return Fetch::Text;
  }
}

// Rows are read a block at a time into bound buffers when the driver can also
// read a single cell of a block with SQLGetData (SQL_GD_BLOCK and SQL_GD_BOUND):
// one driver call per block instead of one per cell. A cell longer than its
// buffer is read again whole with SQLSetPos and SQLGetData. Other drivers are
// read row by row, cell by cell.
constexpr size_t kBlockBytes = 2 << 20;  // buffers of one block, all columns together
constexpr SQLULEN kMaxBlockRows = 1000;
constexpr SQLLEN kMinCellBytes = 64;
constexpr SQLLEN kMaxCellBytes = 1024;

// The buffer of a text or binary cell in a block: room for the declared size
// (UTF-8 takes up to 4 bytes a character, plus the terminator), within bounds.
SQLLEN CellBytes(const ColumnInfo& column, Fetch fetch) {
  const SQLLEN declared = column.definedSize > 0 ? column.definedSize : kMaxCellBytes;
  const SQLLEN wanted = fetch == Fetch::Binary ? declared : declared * 4 + 1;
  return std::clamp(wanted, kMinCellBytes, kMaxCellBytes);
}

class OdbcCursor : public Cursor {
 public:
  OdbcCursor(SQLHSTMT stmt, SQLHDBC dbc) : stmt_(stmt), dbc_(dbc) {
    SQLSMALLINT n = 0;
    SQLNumResultCols(stmt, &n);
    columns_.reserve(n);
    for (SQLUSMALLINT i = 1; i <= n; ++i) {
      columns_.push_back(describe(stmt, i));
      fetch_.push_back(fetchFor(columns_.back().type));
    }
    cells_.resize(n);
    BindBlock();
  }
  ~OdbcCursor() override { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }

  const std::vector<ColumnInfo>& columns() const override { return columns_; }

  bool next() override {
    if (finished_) return false;
    if (blockRows_ > 0) return NextInBlock();
    SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) return Finish();
    if (!SQL_SUCCEEDED(rc)) throw statementError(stmt_, dbc_);
    // Columns are read in order once per row (some drivers allow nothing else).
    for (size_t i = 0; i < columns_.size(); ++i) readCell(static_cast<SQLUSMALLINT>(i));
    return true;
  }

  CellKind kind(int c) override { return cells_[c].kind; }
  int64_t integer(int c) override { return cells_[c].integer; }
  double real(int c) override { return cells_[c].real; }
  std::string_view text(int c) override { return cells_[c].view; }

 private:
  struct Cell {
    CellKind kind = CellKind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;       // the value read with SQLGetData
    std::string_view view;  // the value: text, or the cell's bound buffer
  };

  // One column's buffers in a block: blockRows_ values of `width` bytes and
  // their length indicators.
  struct Bound {
    SQLLEN width = 0;
    std::vector<char> data;
    std::vector<SQLLEN> indicator;
  };

  bool Finish() {
    finished_ = true;
    readRemainingResults(stmt_, std::nullopt);
    return false;
  }

  void BindBlock() {
    if (columns_.empty()) return;
    SQLUINTEGER extensions = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))) return;
    if ((extensions & SQL_GD_BLOCK) == 0 || (extensions & SQL_GD_BOUND) == 0) return;
    std::vector<Bound> bound(columns_.size());
    size_t rowBytes = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      bound[i].width = fetch_[i] == Fetch::Integer ? SQLLEN{sizeof(int64_t)}
                       : fetch_[i] == Fetch::Real  ? SQLLEN{sizeof(double)}
                                                   : CellBytes(columns_[i], fetch_[i]);
      rowBytes += static_cast<size_t>(bound[i].width) + sizeof(SQLLEN);
    }
    const SQLULEN rows = std::clamp<SQLULEN>(kBlockBytes / rowBytes, 1, kMaxBlockRows);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) return;
    SQLULEN actual = 0;
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) || actual != rows ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0))) {
      Unbind();
      return;
    }
    status_.resize(rows);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0))) {
      Unbind();
      return;
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
      Bound& b = bound[i];
      b.data.resize(static_cast<size_t>(b.width) * rows);
      b.indicator.resize(rows);
      const SQLSMALLINT type = fetch_[i] == Fetch::Integer  ? SQL_C_SBIGINT
                               : fetch_[i] == Fetch::Real   ? SQL_C_DOUBLE
                               : fetch_[i] == Fetch::Binary ? SQL_C_BINARY
                                                            : SQL_C_CHAR;
      if (!SQL_SUCCEEDED(
              SQLBindCol(stmt_, static_cast<SQLUSMALLINT>(i + 1), type, b.data.data(), b.width, b.indicator.data()))) {
        Unbind();
        return;
      }
    }
    bound_ = std::move(bound);
    blockRows_ = rows;
  }

  // Back to one row at a time, nothing bound.
  void Unbind() {
    SQLFreeStmt(stmt_, SQL_UNBIND);
    SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0);
  }

  bool NextInBlock() {
    if (++row_ >= fetched_) {
      fetched_ = 0;
      SQLRETURN rc = SQLFetch(stmt_);
      if (rc == SQL_NO_DATA) return Finish();
      if (!SQL_SUCCEEDED(rc)) throw statementError(stmt_, dbc_);
      if (fetched_ == 0) return Finish();
      row_ = 0;
    }
    if (status_[row_] == SQL_ROW_ERROR) throw statementError(stmt_, dbc_);
    for (size_t i = 0; i < columns_.size(); ++i) ReadBoundCell(i);
    return true;
  }

  void ReadBoundCell(size_t i) {
    Cell& cell = cells_[i];
    const Bound& b = bound_[i];
    const SQLLEN ind = b.indicator[row_];
    const char* value = b.data.data() + static_cast<size_t>(b.width) * row_;
    if (ind == SQL_NULL_DATA) {
      cell.kind = CellKind::Null;
      return;
    }
    switch (fetch_[i]) {
      case Fetch::Integer:
        cell.kind = CellKind::Integer;
        std::memcpy(&cell.integer, value, sizeof cell.integer);
        return;
      case Fetch::Real:
        cell.kind = CellKind::Real;
        std::memcpy(&cell.real, value, sizeof cell.real);
        return;
      default: {
        // Texts leave room for the terminator; a longer value is read again whole.
        const SQLLEN room = fetch_[i] == Fetch::Binary ? b.width : b.width - 1;
        if (ind == SQL_NO_TOTAL || ind > room) {
          if (!SQL_SUCCEEDED(SQLSetPos(stmt_, static_cast<SQLSETPOSIROW>(row_ + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            fail(SQL_HANDLE_STMT, stmt_, false);
          readCell(static_cast<SQLUSMALLINT>(i));
          return;
        }
        cell.kind = fetch_[i] == Fetch::Binary ? CellKind::Blob : CellKind::Text;
        cell.view = std::string_view(value, static_cast<size_t>(ind));
        return;
      }
    }
  }

  void readCell(SQLUSMALLINT i) {
    Cell& cell = cells_[i];
    SQLLEN ind = 0;
    SQLRETURN rc;
    switch (fetch_[i]) {
      case Fetch::Integer:
        rc = SQLGetData(stmt_, i + 1, SQL_C_SBIGINT, &cell.integer, 0, &ind);
        cell.kind = CellKind::Integer;
        break;
      case Fetch::Real:
        rc = SQLGetData(stmt_, i + 1, SQL_C_DOUBLE, &cell.real, 0, &ind);
        cell.kind = CellKind::Real;
        break;
      default: {
        const bool binary = fetch_[i] == Fetch::Binary;
        cell.kind = binary ? CellKind::Blob : CellKind::Text;
        cell.text.clear();
        char buf[4096];
        for (;;) {
          rc = SQLGetData(stmt_, i + 1, binary ? SQL_C_BINARY : SQL_C_CHAR, buf, sizeof buf, &ind);
          if (rc == SQL_NO_DATA) break;
          if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_STMT, stmt_, false);
          if (ind == SQL_NULL_DATA) break;
          const size_t room = binary ? sizeof buf : sizeof buf - 1;
          size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room : static_cast<size_t>(ind);
          cell.text.append(buf, got);
          if (rc == SQL_SUCCESS) break;  // everything read
        }
        cell.view = cell.text;
        break;
      }
    }
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail(SQL_HANDLE_STMT, stmt_, false);
    if (ind == SQL_NULL_DATA) cell.kind = CellKind::Null;
  }

  SQLHSTMT stmt_;
  SQLHDBC dbc_;
  bool finished_ = false;
  std::vector<ColumnInfo> columns_;
  std::vector<Fetch> fetch_;
  std::vector<Cell> cells_;
  // Block reading: rows per block (0: row by row), the bound columns, the
  // rows the last fetch gave, their states and the current one.
  SQLULEN blockRows_ = 0;
  std::vector<Bound> bound_;
  SQLULEN fetched_ = 0;
  std::vector<SQLUSMALLINT> status_;
  SQLULEN row_ = 0;
};

// Cancels a running statement when its time-out passes. Drivers that ignore
// SQL_ATTR_QUERY_TIMEOUT (the SQLite driver does) still honour SQLCancel from another thread.
class Watchdog {
 public:
  Watchdog(SQLHSTMT stmt, int timeoutSeconds) {
    if (timeoutSeconds <= 0) return;
    thread_ = std::thread([this, stmt, timeoutSeconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!cv_.wait_for(lock, std::chrono::seconds(timeoutSeconds), [this] { return done_; })) {
        expired_ = true;
        SQLCancel(stmt);
      }
    });
  }
  ~Watchdog() { stop(); }
  // Stops the clock; true when the time-out had already passed.
  bool stop() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
      }
      cv_.notify_all();
      thread_.join();
    }
    return expired_;
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool expired_ = false;
};

}  // namespace

ProviderErrorKind odbcErrorKind(const std::string& state, long native, bool connecting) {
  // 18456 is SQL Server's "Login failed", which some drivers report under another state.
  if (state == "28000" || (connecting && native == 18456)) return ProviderErrorKind::LoginRefused;
  if (state == "HYT00" || state == "HYT01") return ProviderErrorKind::Timeout;
  if (state.rfind("23", 0) == 0) return ProviderErrorKind::Integrity;
  if (state.rfind("08", 0) == 0 || state == "IM002" || state == "IM003" || connecting)
    return ProviderErrorKind::Connection;
  return ProviderErrorKind::Syntax;
}

OdbcSession::OdbcSession(const std::string& odbcConnectionString, int loginTimeoutSeconds) {
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
    throw ProviderError(ProviderErrorKind::Connection, "Cannot allocate an ODBC environment", kSource);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    throw ProviderError(ProviderErrorKind::Connection, "Cannot allocate an ODBC connection", kSource);
  }
  if (loginTimeoutSeconds > 0)
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
  SQLCHAR out[1024];
  SQLSMALLINT outLen = 0;
  SQLRETURN rc =
      SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(odbcConnectionString.c_str())),
                       SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    // Nothing stays half-open: both handles go before the error leaves.
    try {
      fail(SQL_HANDLE_DBC, dbc_, true);
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
      SQLFreeHandle(SQL_HANDLE_ENV, env_);
      throw;
    }
  }
}

OdbcSession::~OdbcSession() {
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

ExecuteResult OdbcSession::execute(const std::string& sql, int timeoutSeconds) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) fail(SQL_HANDLE_DBC, dbc_, false);
  try {
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    Watchdog watchdog(stmt, timeoutSeconds);
    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                 static_cast<SQLINTEGER>(sql.size()));
    if (watchdog.stop()) throw ProviderError(ProviderErrorKind::Timeout, "Query timeout expired", kSource, "HYT00");
    ExecuteResult result;
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
      // The first statement failed; the rest of the batch still runs and is read.
      readRemainingResults(stmt, statementError(stmt, dbc_));
    } else {
      // Skip results without columns (row counts of earlier statements of a batch); the
      // first result with columns is handed out and the cursor reads the rest after it.
      for (;;) {
        SQLSMALLINT cols = 0;
        SQLNumResultCols(stmt, &cols);
        if (cols > 0) {
          result.cursor = std::make_unique<OdbcCursor>(stmt, dbc_);
          return result;
        }
        SQLLEN count = -1;
        if (SQLRowCount(stmt, &count) == SQL_SUCCESS && count >= 0)
          result.recordsAffected = (result.recordsAffected < 0 ? 0 : result.recordsAffected) + static_cast<long>(count);
        rc = SQLMoreResults(stmt);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
          readRemainingResults(stmt, diagnostics(SQL_HANDLE_STMT, stmt, false));
          break;
        }
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
  } catch (...) {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    throw;
  }
}

}  // namespace qd::ado

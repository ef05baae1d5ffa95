/*
 * Runs SQL text against a SQLite database for the provider layer. The session opens the database
 * file. execute prepares and steps each statement of a batch in turn, adding up the changes made
 * by statements that write, until a statement returns columns. That statement is handed to a
 * cursor, which reads the rest of its rows. A time-out is enforced in two ways: the busy time-out
 * bounds waits on locks, and a progress handler sets a Deadline flag that interrupts the step.
 * fail turns the failing code into a ProviderError, and reports a timeout when the flag is set.
 * The cursor keeps its own copy of the Deadline, installs the handler again before each later
 * step, and removes it when it is destroyed.
 */
#include "platform/ado/sqlite_session.h"

#include <chrono>

namespace qd::ado {

namespace {

const char* const kSource = "SQLite";

// Interrupts a statement that runs past its time-out.
struct Deadline {
  std::chrono::steady_clock::time_point end;
  bool expired = false;
};

// Progress callback, registered below to run about every 1000 virtual-machine instructions.
// Returning nonzero makes the running step fail with SQLITE_INTERRUPT, and the expired flag lets
// fail tell this interrupt apart from any other.
int checkDeadline(void* arg) {
  auto* d = static_cast<Deadline*>(arg);
  if (std::chrono::steady_clock::now() >= d->end) {
    d->expired = true;
    return 1;
  }
  return 0;
}

// The mask drops the extended part of the code, because extended result codes are turned on at
// open. For example, 2067 (19 | 8<<8, a unique-constraint failure) masks to 19, SQLITE_CONSTRAINT,
// and maps to Integrity. Any code not listed is reported as Syntax.
ProviderErrorKind kindOf(int code) {
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT: return ProviderErrorKind::Integrity;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_INTERRUPT: return ProviderErrorKind::Timeout;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ProviderErrorKind::Connection;
    default: return ProviderErrorKind::Syntax;
  }
}

// A set expired flag takes priority over the code, so an interrupt caused by checkDeadline is
// reported as a timeout with SQLSTATE HYT00. Otherwise the message comes from the connection, or
// from the bare code when there is no connection.
[[noreturn]] void fail(sqlite3* db, int code, const Deadline* deadline = nullptr) {
  if (deadline && deadline->expired)
    throw ProviderError(ProviderErrorKind::Timeout, "Query timeout expired", kSource, "HYT00", code);
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw ProviderError(kindOf(code), text, kSource, {}, code);
}

class SqliteCursor : public Cursor {
 public:
  // Takes over stmt, which execute has already stepped once; hasRow says whether that step
  // produced a row. Column types come from the declared type. For an expression column the type is
  // read from the value in that first row. With no row at all, the column is assumed to be text of
  // size 255.
  SqliteCursor(sqlite3* db, sqlite3_stmt* stmt, bool hasRow, Deadline deadline, int timeoutSeconds)
      : db_(db), stmt_(stmt), pendingRow_(hasRow), done_(!hasRow), deadline_(deadline), timeout_(timeoutSeconds) {
    const int n = sqlite3_column_count(stmt);
    columns_.reserve(n);
    for (int i = 0; i < n; ++i) {
      const char* decl = sqlite3_column_decltype(stmt, i);
      ColumnInfo info;
      if (decl) {
        info = columnTypeFromDeclared(decl);
      } else if (hasRow) {
        // An expression column: its type comes from the first row's value.
        switch (sqlite3_column_type(stmt, i)) {
          // The type is taken from this one value, so later rows holding another storage class are
          // still described this way.
          case SQLITE_INTEGER:
            info.type = adInteger;
            info.definedSize = 4;
            break;
          case SQLITE_FLOAT:
            info.type = adDouble;
            info.definedSize = 8;
            break;
          case SQLITE_BLOB:
            info.type = adLongVarBinary;
            info.definedSize = 2147483647;
            break;
          default:
            info.type = adVarWChar;
            info.definedSize = 255;
            break;
        }
      } else {
        info.type = adVarWChar;
        info.definedSize = 255;
      }
      const char* name = sqlite3_column_name(stmt, i);
      info.name = name ? name : "";
      columns_.push_back(std::move(info));
    }
  }
  // The handler is cleared before finalizing because it points at deadline_, which is destroyed
  // along with this cursor.
  ~SqliteCursor() override {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_finalize(stmt_);
  }

  const std::vector<ColumnInfo>& columns() const override { return columns_; }

  // The first call returns the row that execute already fetched, without stepping. Later calls
  // step the statement and install the time-out handler again, because execute removed it when it
  // returned. Once done_ is set, every call returns false without stepping; a failed step sets
  // done_ before throwing.
  bool next() override {
    if (pendingRow_) {
      pendingRow_ = false;
      return true;
    }
    if (done_) return false;
    if (timeout_ > 0) sqlite3_progress_handler(db_, 1000, checkDeadline, &deadline_);
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) fail(db_, rc, &deadline_);
    return false;
  }

  // Stores the storage class in types_ so that text() knows whether to read the column as a blob
  // or as text. On each row this must run for the column before text() is called.
  CellKind kind(int c) override {
    switch (types_[c] = sqlite3_column_type(stmt_, c)) {
      case SQLITE_NULL: return CellKind::Null;
      case SQLITE_INTEGER: return CellKind::Integer;
      case SQLITE_FLOAT: return CellKind::Real;
      case SQLITE_BLOB: return CellKind::Blob;
      default: return CellKind::Text;
    }
  }
  TextFetch fetchText(int c, std::string_view& out) override {
    // One call instead of asking for the type first; a number stored in a text column
    // comes back as its text.
    const unsigned char* p = sqlite3_column_text(stmt_, c);
    if (!p) {
      types_[c] = SQLITE_NULL;
      return TextFetch::Null;
    }
    // Sets types_ so that a later text() call on this column reads it as text, matching what was
    // fetched here.
    types_[c] = SQLITE_TEXT;
    out = std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, c)));
    return TextFetch::Text;
  }
  int64_t integer(int c) override { return sqlite3_column_int64(stmt_, c); }
  double real(int c) override { return sqlite3_column_double(stmt_, c); }
  std::string_view text(int c) override {
    // kind() has been asked for this column of this row first.
    const void* p = types_[c] == SQLITE_BLOB ? sqlite3_column_blob(stmt_, c)
                                             : static_cast<const void*>(sqlite3_column_text(stmt_, c));
    // The length is asked for after the pointer, as SQLite requires, so it matches the converted
    // form. A null pointer gives an empty view.
    int len = sqlite3_column_bytes(stmt_, c);
    return p ? std::string_view(static_cast<const char*>(p), len) : std::string_view();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool pendingRow_;
  bool done_;
  Deadline deadline_;
  int timeout_;
  std::vector<ColumnInfo> columns_;
  // One storage class per column, last set by kind() or fetchText(). The initialiser can use stmt_
  // because stmt_ is declared earlier and is therefore already set.
  std::vector<int> types_ = std::vector<int>(static_cast<size_t>(sqlite3_column_count(stmt_)), SQLITE_NULL);
};

}  // namespace

// Opens read-write, creates the file when it is absent, and accepts URI file names. SQLite may
// return a handle even when the open fails, so that handle is closed before the Connection error
// is thrown with the path attached.
SqliteSession::SqliteSession(const std::string& hostPath) {
  int rc = sqlite3_open_v2(hostPath.c_str(), &db_,
                           // A connection belongs to the thread that opened it: no locking.
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw ProviderError(ProviderErrorKind::Connection, text + ": " + hostPath, kSource, {}, rc);
  }
  // Extended codes are on from here on, which is why kindOf masks codes down to the low byte.
  sqlite3_extended_result_codes(db_, 1);
}

SqliteSession::~SqliteSession() { sqlite3_close_v2(db_); }

ExecuteResult SqliteSession::execute(const std::string& sql, int timeoutSeconds) {
  // end is only consulted when timeoutSeconds is positive, because the handler is installed only
  // in that case.
  Deadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds)};
  // A positive time-out bounds lock waits in milliseconds; for example, 30 seconds gives 30000.
  // Zero or less gives the largest int, so the wait is effectively unbounded.
  sqlite3_busy_timeout(db_, timeoutSeconds > 0 ? timeoutSeconds * 1000 : 0x7fffffff);
  if (timeoutSeconds > 0) sqlite3_progress_handler(db_, 1000, checkDeadline, &deadline);

  // Removes the handler on every exit, including a throw from fail, because the handler points at
  // the local deadline. A returned cursor installs the handler again on its own copy.
  struct ClearHandler {
    sqlite3* db;
    ~ClearHandler() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
  } clear{db_};

  ExecuteResult result;
  const char* tail = sql.c_str();
  const char* end = sql.c_str() + sql.size();
  long changes = 0;
  bool anyChange = false;
  // Several statements may be sent at once; a statement that returns rows ends the batch
  // and its rows are the result.
  while (tail < end) {
    sqlite3_stmt* stmt = nullptr;
    // tail moves past the statement just prepared, so the loop walks through the batch one
    // statement at a time.
    int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &stmt, &tail);
    if (rc != SQLITE_OK) fail(db_, rc, &deadline);
    if (!stmt) continue;  // blanks or a comment
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      sqlite3_finalize(stmt);
      fail(db_, rc, &deadline);
    }
    // A statement with columns becomes the result even when its first step gave no row. Any
    // statements after it in the text are never prepared or run.
    if (sqlite3_column_count(stmt) > 0) {
      result.cursor = std::make_unique<SqliteCursor>(db_, stmt, rc == SQLITE_ROW, deadline, timeoutSeconds);
      result.recordsAffected = -1;
      return result;
    }
    // Only writing statements add to the count. For example, an UPDATE that changes 3 rows
    // followed by an INSERT of 1 row reports 4, while a batch of reads only reports -1.
    if (!sqlite3_stmt_readonly(stmt)) {
      changes += sqlite3_changes(db_);
      anyChange = true;
    }
    sqlite3_finalize(stmt);
  }
  result.recordsAffected = anyChange ? changes : -1;
  return result;
}

}  // namespace qd::ado

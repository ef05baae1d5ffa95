// A stand-in ODBC driver for the batch tests: the statement text is a batch of steps
// separated by ';', each giving one result the way a server would for a statement:
//   ROWS n       a result with one integer column "n" holding 1..n
//   COUNT n      a result without columns that changed n rows
//   FAIL text    an error (SQLSTATE 42S02, the text as the message)
// SQLExecDirect gives the first result, SQLMoreResults each next one, as SQL Server's driver
// does. Freeing a statement before its results were all asked for appends "cancelled" to
// the file QD_BATCH_DRIVER_LOG names: the rest of the batch would not have run.
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One piece of a parsed batch. kind starts as Count, so a COUNT piece only needs n set. n is the
// number of rows for Rows and the number of changed rows for Count. text is only used for Fail.
struct Step {
  enum Kind { Rows, Count, Fail } kind = Count;
  long n = 0;
  std::string text;
};

// The state behind each statement handle: the steps of the last SQLExecDirect, the index of the
// result being read, and how many of its rows have been fetched (SQLGetData also returns this
// number). error holds the pending message that the diagnostic functions report.
struct Statement {
  std::vector<Step> steps;
  size_t at = 0;  // the current result
  long row = 0;   // rows of the current result fetched
  std::string error;
};

// The file is opened and closed for each line, so every line is on disk when the call returns. An
// unset or empty variable turns logging off, and a file that cannot be opened is skipped without
// any report.
void Log(const char* line) {
  const char* path = std::getenv("QD_BATCH_DRIVER_LOG");
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
}

// Strips spaces, tabs and line ends at both ends. An all-blank or empty string gives "", because b
// is npos exactly when no other character exists, and then e is never used.
std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits on every ';' with no quoting, so a FAIL message cannot hold ';'. Empty pieces, such as
// the one after a trailing ';', are dropped. Keywords are case-sensitive and need a following
// space: "rows 2", or "ROWS" alone, becomes a Fail step with the text "Unknown statement: ...".
// atol gives 0 for a non-number, so "COUNT x" changes 0 rows.
std::vector<Step> Parse(const std::string& sql) {
  std::vector<Step> steps;
  std::stringstream in(sql);
  std::string piece;
  while (std::getline(in, piece, ';')) {
    piece = Trimmed(piece);
    if (piece.empty()) continue;
    Step step;
    if (piece.rfind("ROWS ", 0) == 0) {
      step.kind = Step::Rows;
      step.n = std::atol(piece.c_str() + 5);
    } else if (piece.rfind("COUNT ", 0) == 0) {
      step.n = std::atol(piece.c_str() + 6);
    } else {
      step.kind = Step::Fail;
      step.text = piece.rfind("FAIL ", 0) == 0 ? piece.substr(5) : "Unknown statement: " + piece;
    }
    steps.push_back(step);
  }
  return steps;
}

// Enters the result at `at`: an error result leaves the statement's diagnostic set.
SQLRETURN Enter(Statement* s) {
  // Resetting the row count and the error first keeps the previous result's fetch position and
  // diagnostic from carrying into the next result, or into the end of the batch.
  s->row = 0;
  s->error.clear();
  if (s->at >= s->steps.size()) return SQL_NO_DATA;
  if (s->steps[s->at].kind == Step::Fail) {
    s->error = s->steps[s->at].text;
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

// Gives null once SQLMoreResults has moved past the last step. The metadata and fetch functions
// treat null as a result with no columns, no row count and no rows.
const Step* Current(Statement* s) { return s->at < s->steps.size() ? &s->steps[s->at] : nullptr; }

}  // namespace

extern "C" {

// Only statement handles carry state. Environment and connection handles are a heap int holding
// the handle type, and SQLFreeHandle deletes them by the same type test.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* out) {
  if (type == SQL_HANDLE_STMT) *out = new Statement;
  else *out = new int(type);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  if (type == SQL_HANDLE_STMT) {
    auto* s = static_cast<Statement*>(handle);
    // This line is logged when results are left unasked for. For "ROWS 2; FAIL x" freed right
    // after execution, at is 0 and 0+1 < 2, so it logs. After one SQLMoreResults, at is 1 and
    // nothing is logged. A handle that never executed has no steps and logs nothing.
    if (s->at + 1 < s->steps.size()) Log("cancelled");
    delete s;
  } else {
    delete static_cast<int*>(handle);
  }
  return SQL_SUCCESS;
}

// These calls accept any arguments and always succeed without changing any state, so closing
// cursors, cancelling, setting attributes, disconnecting and ending transactions have no effect on
// the batch.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLCancel(SQLHSTMT) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) { return SQL_SUCCESS; }

// Answers "03.00" only for SQL_DRIVER_ODBC_VER and an empty string for every other info type. It
// copies at most size-1 characters but reports the full length, so a caller can detect truncation.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
  const char* text = type == SQL_DRIVER_ODBC_VER ? "03.00" : "";
  if (value && size > 0) {
    std::strncpy(static_cast<char*>(value), text, size);
    static_cast<char*>(value)[size - 1] = '\0';
  }
  if (length) *length = static_cast<SQLSMALLINT>(std::strlen(text));
  return SQL_SUCCESS;
}

// Accepts any connection string and hands it back as the completed string. The copy is cut to
// outSize-1 characters, while outLength gets the full length.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outSize, SQLSMALLINT* outLength, SQLUSMALLINT) {
  std::string text =
      inLength == SQL_NTS ? reinterpret_cast<char*>(in) : std::string(reinterpret_cast<char*>(in), inLength);
  if (out && outSize > 0) {
    std::strncpy(reinterpret_cast<char*>(out), text.c_str(), outSize);
    out[outSize - 1] = '\0';
  }
  if (outLength) *outLength = static_cast<SQLSMALLINT>(text.size());
  return SQL_SUCCESS;
}

// Replaces any earlier batch on the handle and enters its first result. An empty batch such as ""
// or ";" reports success with no result instead of SQL_NO_DATA. A batch whose first step is FAIL
// returns SQL_ERROR with its message ready for the diagnostic calls.
SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* sql, SQLINTEGER length) {
  auto* s = static_cast<Statement*>(handle);
  s->steps =
      Parse(length == SQL_NTS ? reinterpret_cast<char*>(sql) : std::string(reinterpret_cast<char*>(sql), length));
  s->at = 0;
  SQLRETURN rc = Enter(s);
  return rc == SQL_NO_DATA ? SQL_SUCCESS : rc;
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
  auto* s = static_cast<Statement*>(handle);
  // at stops at steps.size(), so calls after the end keep returning SQL_NO_DATA and at never runs
  // past the step list.
  if (s->at < s->steps.size()) ++s->at;
  return Enter(s);
}

// One column only for a ROWS result. COUNT, FAIL and past-the-end results report none.
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
  const Step* step = Current(static_cast<Statement*>(handle));
  *count = step && step->kind == Step::Rows ? 1 : 0;
  return SQL_SUCCESS;
}

// -1 unless the current result is a count: ROWS 2 gives -1, COUNT 3 gives 3.
SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
  const Step* step = Current(static_cast<Statement*>(handle));
  *count = step && step->kind == Step::Count ? step->n : -1;
  return SQL_SUCCESS;
}

// Every column number is described as the one non-nullable integer column "n".
SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT, SQLUSMALLINT, SQLCHAR* name, SQLSMALLINT size, SQLSMALLINT* length,
                                 SQLSMALLINT* type, SQLULEN* columnSize, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  if (name && size > 1) std::strncpy(reinterpret_cast<char*>(name), "n", size);
  if (length) *length = 1;
  if (type) *type = SQL_INTEGER;
  if (columnSize) *columnSize = 10;
  if (digits) *digits = 0;
  if (nullable) *nullable = SQL_NO_NULLS;
  return SQL_SUCCESS;
}

// row goes from 0 up to n, so ROWS 2 gives two successes and then SQL_NO_DATA. Any other kind of
// result gives SQL_NO_DATA at once.
SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
  auto* s = static_cast<Statement*>(handle);
  const Step* step = Current(s);
  if (!step || step->kind != Step::Rows || s->row >= step->n) return SQL_NO_DATA;
  ++s->row;
  return SQL_SUCCESS;
}

// Returns the 1-based number of the current row whatever the column. It is written as a 64-bit
// integer for SQL_C_SBIGINT and as decimal text for any other type. The indicator gets the byte
// size or the text length.
SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT, SQLSMALLINT type, SQLPOINTER value, SQLLEN size,
                             SQLLEN* indicator) {
  auto* s = static_cast<Statement*>(handle);
  if (type == SQL_C_SBIGINT) {
    *static_cast<SQLBIGINT*>(value) = s->row;
    if (indicator) *indicator = sizeof(SQLBIGINT);
  } else {
    std::string text = std::to_string(s->row);
    std::strncpy(static_cast<char*>(value), text.c_str(), size);
    if (indicator) *indicator = static_cast<SQLLEN>(text.size());
  }
  return SQL_SUCCESS;
}

// Only record 1 of a statement with a pending error exists. The 6-byte copy includes the state's
// terminator, and the message is cut to size-1 characters. The error is left set, so repeated
// calls return the same record until the next result is entered.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
  if (type != SQL_HANDLE_STMT || record != 1) return SQL_NO_DATA;
  auto* s = static_cast<Statement*>(handle);
  if (s->error.empty()) return SQL_NO_DATA;
  if (state) std::memcpy(state, "42S02", 6);
  if (native) *native = 208;
  if (message && size > 0) {
    std::strncpy(reinterpret_cast<char*>(message), s->error.c_str(), size);
    message[size - 1] = '\0';
  }
  if (length) *length = static_cast<SQLSMALLINT>(s->error.size());
  return SQL_SUCCESS;
}

// Only the header count (record 0, SQL_DIAG_NUMBER) is answered: 1 with a pending error, 0
// without. Every other field gives SQL_NO_DATA.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT, SQLSMALLINT*) {
  if (type != SQL_HANDLE_STMT) return SQL_NO_DATA;
  auto* s = static_cast<Statement*>(handle);
  if (record == 0 && field == SQL_DIAG_NUMBER) {
    *static_cast<SQLINTEGER*>(value) = s->error.empty() ? 0 : 1;
    return SQL_SUCCESS;
  }
  return SQL_NO_DATA;
}

// Only the statement handle is consulted. A call with just an environment or connection handle
// gives SQL_NO_DATA.
SQLRETURN SQL_API SQLError(SQLHENV, SQLHDBC, SQLHSTMT handle, SQLCHAR* state, SQLINTEGER* native, SQLCHAR* message,
                           SQLSMALLINT size, SQLSMALLINT* length) {
  if (!handle) return SQL_NO_DATA;
  auto* s = static_cast<Statement*>(handle);
  SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_STMT, handle, 1, state, native, message, size, length);
  s->error.clear();  // SQLError hands each record out once
  return rc;
}

}  // extern "C"

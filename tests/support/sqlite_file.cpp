/*
 * Opens SQLite files with the C API for a test's own set-up and checks: RunSql executes a script
 * and fails the test on any error, QuerySql collects the first column of each row as text and adds
 * a failure when the query cannot be prepared.
 */
#include "tests/support/sqlite_file.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace qd::testing {

void RunSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  // ASSERT_EQ in a void function returns from it when the open fails.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  // sqlite3_exec runs every statement of the text in turn and stops at the first error, whose
  // message SQLite allocates.
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  // The database is closed before the assertion, so a failing script leaves no handle open.
  ASSERT_EQ(rc, SQLITE_OK) << text << "\n" << sql;
}

std::vector<std::string> QuerySql(const std::filesystem::path& file, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  // -1 reads up to the terminating NUL; only the first statement of sql is prepared.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto* text = sqlite3_column_text(st, 0);
      // A NULL column becomes the text "NULL", so a test can tell it from empty text.
      rows.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
  }
  // Finalizing a statement that was never prepared is a no-op.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

}  // namespace qd::testing

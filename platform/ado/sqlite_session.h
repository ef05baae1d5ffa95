// Native SQLite session.
#pragma once

#include <sqlite3.h>

#include "platform/ado/provider.h"

namespace qd::ado {

class SqliteSession : public Session {
 public:
  // hostPath is already mapped to this machine (or ":memory:").
  explicit SqliteSession(const std::string& hostPath);
  ~SqliteSession() override;
  SqliteSession(const SqliteSession&) = delete;
  SqliteSession& operator=(const SqliteSession&) = delete;

  ExecuteResult execute(const std::string& sql, int timeoutSeconds) override;
  std::string providerName() const override { return "SQLite"; }

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace qd::ado

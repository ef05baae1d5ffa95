#pragma once
// One connection to the product's SQL Server under the product's own login, and the
// statements the setup runs on it. Every failure is reported here (a box, or a log line
// for a refused login); callers only see the results.

#include <cstdint>
#include <string>

#include "platform/ado/connection.h"
#include "setup/core/sql_login.h"

namespace qd {

class CQdSQLSvrSimple {
 public:
  static constexpr const char* kClassName = "CQdSQLSvrSimple";
  // The OLE DB provider the connection names; platform/ado maps it to an ODBC driver.
  static constexpr const char* kProvider = "MSOLEDBSQL";
  static constexpr int32_t kLoginRefused = -2147217843;
  static constexpr int32_t kStatementTimedOut = -2147217871;

  explicit CQdSQLSvrSimple(SqlLogin login = SqlLogin::Read());
  ~CQdSQLSvrSimple();
  CQdSQLSvrSimple(const CQdSQLSvrSimple&) = delete;
  CQdSQLSvrSimple& operator=(const CQdSQLSvrSimple&) = delete;

  // Connects with the password given, or else with the deployment's default password and
  // then with one the operator enters. The password is set to the one that worked, or
  // emptied when the entered one failed too.
  bool LogInBrinmor(const std::string& strDatabase, const std::string& strServer, std::string& strPassword);
  // Closes any open connection and opens a new one.
  bool DoLogInBrinmor(const std::string& strDatabase, const std::string& strServer, const std::string& strPassword);
  // Runs the statement; a time-out is retried up to lngRetries times.
  bool RunStoredProcedureNoResults(const std::string& strSQL, int32_t lngRetries);
  // Every row: values joined by the column delimiter, each row followed by the row
  // delimiter, Null as empty text. Empty when there are no rows or on failure.
  std::string RunStoredProcedureGetResults(const std::string& strSQL, const std::string& strColumnDelimiter,
                                           const std::string& strRowDelimiter);

  bool IsConnected() const;
  const SqlLogin& Login() const noexcept { return login_; }

 private:
  Ref<ado::Recordset> Execute(const std::string& strSQL);
  void Close() noexcept;

  SqlLogin login_;
  Ref<ado::Connection> connection_;
};

}  // namespace qd

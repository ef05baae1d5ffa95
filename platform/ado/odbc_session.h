// Session over unixODBC.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "platform/ado/provider.h"

namespace qd::ado {

// The kind of failure an ODBC diagnostic record stands for: SQLSTATE 28000
// (and SQL Server's native 18456 while connecting) is a refused login, HYT00 and
// HYT01 time-outs, class 23 integrity, class 08 and driver-manager states a
// connection failure; anything else a statement error.
ProviderErrorKind odbcErrorKind(const std::string& state, long native, bool connecting);

class OdbcSession : public Session {
 public:
  // odbcConnectionString is passed to SQLDriverConnect unchanged.
  OdbcSession(const std::string& odbcConnectionString, int loginTimeoutSeconds);
  ~OdbcSession() override;
  OdbcSession(const OdbcSession&) = delete;
  OdbcSession& operator=(const OdbcSession&) = delete;

  ExecuteResult execute(const std::string& sql, int timeoutSeconds) override;
  std::string providerName() const override { return "MSDASQL"; }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace qd::ado

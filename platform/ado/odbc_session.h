// Session over unixODBC.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "platform/ado/provider.h"

namespace qd::ado {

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

// ADODB.Command: a statement bound to a connection.
#pragma once

#include "platform/ado/connection.h"
#include "platform/automation/object.h"

namespace qd::ado {

class Command : public Object {
 public:
  const ClassInfo* Class() const override;

  // A Connection object, or a connection string (a new connection is opened).
  void SetActiveConnection(const Variant& connection);
  Ref<Connection> ActiveConnection() const { return connection_; }
  // Runs CommandText on the connection; null when the statement returns no rows.
  Ref<Recordset> Execute(long* recordsAffected = nullptr, int options = -1);

  std::string commandText;
  int commandType = adCmdText;  // adCmdUnknown until set in ADO; text is what every caller sets
  int commandTimeout = 30;
  bool prepared = false;
  std::string name;

 private:
  Ref<Connection> connection_;
};

}  // namespace qd::ado

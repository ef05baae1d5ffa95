/*
 * Command holds statement settings and a Connection, and Execute hands CommandText to that
 * connection's ExecuteWithTimeout with the command's own CommandTimeout, so rewriting and error
 * recording happen in the connection.
 */
#include "platform/ado/command.h"

#include "platform/ado/ado_error.h"

namespace qd::ado {

void Command::SetActiveConnection(const Variant& connection) {
  // An object must be a Connection and Nothing detaches; any other value is taken as a connection
  // string and opens a new Connection at once, whose Open failures propagate.
  if (connection.IsObject()) {
    if (connection.IsNothing()) {
      connection_ = nullptr;
      return;
    }
    Ref<Connection> c = RefCast<Connection>(Ref<Object>(connection.AsObject()));
    if (!c) raiseAdo(adoerr::WrongArguments, "ADODB.Command");
    connection_ = c;
    return;
  }
  Ref<Connection> c = MakeRef<Connection>();
  c->Open(connection.ToString());
  connection_ = c;
}

Ref<Recordset> Command::Execute(long* recordsAffected, int options) {
  if (!connection_ || connection_->State() != adStateOpen) raiseAdo(adoerr::ConnectionNotUsable, "ADODB.Command");
  int type = commandType;
  // Options of -1 mean none were given; bits other than adExecuteNoRecords replace CommandType, so
  // adCmdTable|adExecuteNoRecords runs as adCmdTable while keeping the no-records flag.
  if (options >= 0 && (options & ~adExecuteNoRecords) != 0) type = options & ~adExecuteNoRecords;
  int flags = options >= 0 ? (options & adExecuteNoRecords) : 0;
  return connection_->ExecuteWithTimeout(commandText, commandTimeout, recordsAffected, type | flags);
}

const ClassInfo* Command::Class() const {
  static const ClassInfo info =
      ClassBuilder<Command>("Command")
          .ObjectProperty("ActiveConnection", &Command::ActiveConnection, &Command::SetActiveConnection)
          .WithLet(&Command::SetActiveConnection)
          .Property("CommandText", &Command::commandText)
          .Default()
          .Property("CommandType", &Command::commandType)
          .Property("CommandTimeout", &Command::commandTimeout)
          .Property("Prepared", &Command::prepared)
          .Property("Name", &Command::name)
          .Method("Execute",
                  [](Command& c, Args a) -> Variant {
                    long affected = -1;
                    Ref<Recordset> rs = c.Execute(&affected, a.Has(2) ? a[2].ToLong() : -1);
                    // The first argument receives the affected count when passed, and a statement
                    // without rows still yields a closed Recordset.
                    if (a.size() > 0 && !a[0].IsMissing()) a[0] = Variant(affected);
                    return rs ? Variant(rs) : Variant(MakeRef<Recordset>());
                  },
                  {0, 3})
          .Build();
  return &info;
}

}  // namespace qd::ado

/*
 * Binds each ADODB class name to a factory that builds a new object behind a Ref, so CreateObject
 * can create Connection, Recordset and Command by name.
 */
#include "platform/ado/register.h"

#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/automation/create_object.h"

namespace qd::ado {

void RegisterAdoClasses() {
  RegisterClass("ADODB.Connection", [] { return Ref<Object>(new Connection); });
  RegisterClass("ADODB.Recordset", [] { return Ref<Object>(new Recordset); });
  RegisterClass("ADODB.Command", [] { return Ref<Object>(new Command); });
}

}  // namespace qd::ado

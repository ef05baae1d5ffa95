// Registers ADODB.Connection, ADODB.Recordset and ADODB.Command for CreateObject.
#pragma once

namespace qd::ado {

void RegisterAdoClasses();

}  // namespace qd::ado

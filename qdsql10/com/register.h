#pragma once
// Class registration of the query library: every creatable class under
// "QdSQL10." + its name for CreateObject, and the QdBrnInt interfaces of an
// object as late-bound views whose members have the interface's slot order.

#include <string_view>

#include "platform/automation/object.h"
#include "platform/automation/ref.h"

namespace qd {

// Registers CQdSQLEngine, CQdSQLStatement, CQdSQLField, CQdSQLFieldCol,
// CQdOrderByExpression and CQdSQLWhereHelper. Cheap to call again.
void RegisterQdSQL10Classes();

// The object seen through one of its QdBrnInt interfaces ("IQdSQLEngine",
// "IQdSQLStatement", "IQdSQLWhereHelper", "IQdCondExpression",
// "IQdCondExpressionCol", "IQdSerializable", "IQdParameterSolver"; any case):
// a late-bound object whose member ids are the interface's slots (1, 2, ...).
// A view handed in is queried through the object behind it, and a view passed
// as an argument to a view's member stands for that object. Raises 424 for
// Nothing, 13 when the object does not implement the interface, 5 for an
// unknown interface name.
Ref<Object> QueryInterface(const Ref<Object>& object, std::string_view interfaceName);

}  // namespace qd

// Entry of the shared library: registers the classes (the role of
// DllRegisterServer and the class objects of an in-process server).
extern "C" void QdSQL10_RegisterClasses();

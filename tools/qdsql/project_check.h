#pragma once
// qdsql check: what in a project cannot work, found by opening every data
// store and looking for the tables and columns the fields name.

#include <string>
#include <vector>

#include "host/project.h"

namespace qd::qdsql {

// One line per problem, each naming the project file and the store, field or
// table at fault: a store that cannot be opened (or whose SQLite file is
// missing), a field's table or column that its store does not have, a values
// table or its ID and name columns, a link column, a LinkFieldID that names
// no field, and the macro table tblMacros (tName, tFunctionName, nType) of the
// definition store. Empty when nothing is wrong.
std::vector<std::string> CheckProject(CQdProject& project, const std::string& projectFile);

}  // namespace qd::qdsql

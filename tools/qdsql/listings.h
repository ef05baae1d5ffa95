#pragma once
// The field dictionary and the macro table of a project, as aligned tables.

#include <ostream>

#include "host/project.h"

namespace qd::qdsql {

void ListFields(CQdProject& project, std::ostream& out);
// The project's macro table (tblMacros of the definition store) as stored,
// writing nothing: no macro folder, no scripts, no column added. Raises
// DatabaseError when the table cannot be read.
void ListMacroTable(CQdProject& project, std::ostream& out);

}  // namespace qd::qdsql

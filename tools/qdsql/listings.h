#pragma once
// The field dictionary and the macro table of a project, as aligned tables.

#include <ostream>

#include "host/project.h"

namespace qd::qdsql {

void ListFields(CQdProject& project, std::ostream& out);
// The macros of a macro collection (nothing listed for null).
void ListMacros(const Ref<Object>& macros, std::ostream& out);

}  // namespace qd::qdsql

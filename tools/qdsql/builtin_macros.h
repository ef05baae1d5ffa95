#pragma once
// The functions of the built-in macro script ("Macro76.bas"), what each
// returns and what it needs, for `qdsql macros --builtin`.

#include <ostream>

namespace qd::qdsql {

void ListBuiltinMacros(std::ostream& out);

}  // namespace qd::qdsql

#pragma once
// The project's macro collection as the host hands it to the engine.

#include "host/project.h"

namespace qd::qdsql {

// The macro collection of the project's definition store (DSType 64), run
// with the application object of the project file's "Application" member;
// null when the project has no definition store. A bad Application member is
// an InputError, a macro table that cannot be read a DatabaseError.
Ref<Object> LoadMacroCollection(const Ref<CQdProject>& project, const std::string& projectFile);

}  // namespace qd::qdsql

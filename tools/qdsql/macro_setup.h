#pragma once
// The project's macro collection as the host hands it to the engine.

#include "host/project.h"

namespace qd::qdsql {

// The macro collection of the project's definition store (DSType 64) with the
// project's application object; null when the project has no definition store.
Ref<Object> LoadMacroCollection(CQdProject& project);

}  // namespace qd::qdsql

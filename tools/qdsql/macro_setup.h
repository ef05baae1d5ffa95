#pragma once
// The project's macro collection as the host hands it to the engine.

#include <optional>
#include <string>

#include "host/project.h"

namespace qd::qdsql {

// The folder of the project's macro scripts: Application.MacroFolder, a relative
// one taken against the project file's folder (whatever the provider), or the
// folder "macros" beside the project file. Raises InputError when the folder
// cannot be created or written (the macro scripts are written into it).
std::string UsableMacroFolder(const CQdProject& project, const std::string& macroFolder,
                              const std::string& projectFile);

// The macro collection of the project's definition store (DSType 64), run
// with the application object of the project file's "Application" member
// (its User replaced by `user` when given); null when the project has no
// definition store. A bad Application member or macro folder is an
// InputError, a macro table that cannot be read a DatabaseError.
// With `scratchFolder` the scripts are taken from (and written into) that
// folder instead.
Ref<Object> LoadMacroCollection(const Ref<CQdProject>& project, const std::string& projectFile,
                                const std::optional<std::string>& user, const std::string& scratchFolder = "");

// For a command that writes nothing: "" when the project's macro folder holds
// both scripts (the library then writes nothing there), else a new temporary
// folder holding those of the two it has, where the library writes the others.
std::string ScratchMacroFolder(const CQdProject& project, const std::string& macroFolder);

}  // namespace qd::qdsql

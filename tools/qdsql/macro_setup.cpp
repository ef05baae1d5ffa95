#include "tools/qdsql/macro_setup.h"

#include <filesystem>

#include "host/components/application.h"
#include "platform/automation/error.h"
#include "qdsql10/macros/macro_collection.h"
#include "tools/qdsql/input_error.h"

namespace qd::qdsql {

Ref<Object> LoadMacroCollection(const Ref<CQdProject>& project, const std::string& projectFile) {
  Ref<CQdDataStore> definitions(project->DataStores()->Find(brnDef));
  if (!definitions) return nullptr;
  Ref<CQdApplication> application;
  try {
    application = CQdApplication::FromProject(project);
  } catch (const AutomationError& e) {
    throw InputError(projectFile + ": Application: " + e.info().description);
  }
  // Without a folder of its own the project keeps its macro scripts beside it.
  if (application->MacroFolder.empty())
    application->MacroFolder = (std::filesystem::path(project->Folder()) / "macros").string();
  std::string folder = application->MacroFolder;
  auto macros = MakeRef<CQdMacroCollection>();
  try {
    macros->Initialize(definitions, folder, Variant(application));
  } catch (const AutomationError& e) {
    throw DatabaseError("data store " + std::to_string(definitions->DSType) + " (" + definitions->DatabaseName +
                        "): macros: " + e.info().description);
  }
  return macros;
}

}  // namespace qd::qdsql

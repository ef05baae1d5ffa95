/*
 * Chooses the folder where the macro library reads and writes its scripts, and builds the
 * project's macro collection with it. LoadMacroCollection takes either a scratch folder from
 * ScratchMacroFolder or the folder UsableMacroFolder has checked. It stores that folder and any
 * user override on the application object, then initializes the collection from the definition
 * store. Problems with the project become InputError, failures of the collection DatabaseError.
 */
#include "tools/qdsql/macro_setup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/components/application.h"
#include "platform/automation/error.h"
#include "platform/os/paths.h"
#include "qdsql10/macros/macro_collection.h"
#include "tools/qdsql/input_error.h"

namespace qd::qdsql {

std::string UsableMacroFolder(const CQdProject& project, const std::string& macroFolder,
                              const std::string& projectFile) {
  namespace fs = std::filesystem;
  // An empty setting means the folder macros beside the project file; any other value goes through
  // ToHostPath with the project folder as its base.
  std::string folder = macroFolder.empty() ? (fs::path(project.Folder()) / "macros").string()
                                           : os::ToHostPath(macroFolder, project.Folder());
  std::string entry = projectFile + ": Application.MacroFolder: " + folder + ": ";
  std::error_code error;
  // The error_code overload does not throw, and a folder that already exists is not an error.
  fs::create_directories(folder, error);
  if (error) throw InputError(entry + "cannot be created: " + error.message());
  if (!fs::is_directory(folder)) throw InputError(entry + "is not a folder");
  // Write permission lets scripts be added and execute permission lets the folder be entered; both
  // are required.
  if (access(folder.c_str(), W_OK | X_OK) != 0) throw InputError(entry + "cannot be written");
  return folder;
}

std::string ScratchMacroFolder(const CQdProject& project, const std::string& macroFolder) {
  namespace fs = std::filesystem;
  std::string folder = macroFolder.empty() ? (fs::path(project.Folder()) / "macros").string()
                                           : os::ToHostPath(macroFolder, project.Folder());
  std::error_code error;
  bool complete = true;
  // A failed check sets error and counts as missing; once one script is missing, the && skips the
  // second check.
  for (const char* file : {"Macro76.bas", "CustomMacro.bas"})
    complete = complete && fs::is_regular_file(fs::path(folder) / file, error);
  if (complete) return {};
  std::string pattern = (fs::temp_directory_path(error) / "qdsql-macros-XXXXXX").string();
  // mkdtemp replaces the XXXXXX of pattern in place, so pattern becomes the new folder's path.
  if (!mkdtemp(pattern.data())) throw InputError("cannot make a temporary macro folder: " + pattern);
  // The scripts the project's folder has are used as they are there.
  for (const char* file : {"Macro76.bas", "CustomMacro.bas"})
    if (fs::is_regular_file(fs::path(folder) / file, error))
      fs::copy_file(fs::path(folder) / file, fs::path(pattern) / file, error);
  // The temporary folder is left in place; nothing here removes it.
  return pattern;
}

Ref<Object> LoadMacroCollection(const Ref<CQdProject>& project, const std::string& projectFile,
                                const std::optional<std::string>& user, const std::string& scratchFolder) {
  Ref<CQdDataStore> definitions(project->DataStores()->Find(brnDef));
  if (!definitions) return nullptr;
  Ref<CQdApplication> application;
  try {
    application = CQdApplication::FromProject(project);
  } catch (const AutomationError& e) {
    throw InputError(projectFile + ": Application: " + e.info().description);
  }
  if (user) application->User = *user;
  application->MacroFolder =
      scratchFolder.empty() ? UsableMacroFolder(*project, application->MacroFolder, projectFile) : scratchFolder;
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

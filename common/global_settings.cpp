/*
 * Reads one key of pxglobal.ini in the program's folder, logging failures through its own
 * NewLoggerTarget and returning empty text when the file is missing or the read fails.
 */
#include "common/global_settings.h"

#include <filesystem>
#include <system_error>

#include "common/file_system_path.h"
#include "common/new_logger_target.h"
#include "common/registry_access.h"
#include "common/report.h"
#include "common/this_program.h"
#include "platform/os/paths.h"

namespace qd {

std::string CQdGlobalSettings::GetGlobalSetting(const std::string& strSection, const std::string& strItem) {
  NewLoggerTarget target;
  Report report("CQdGlobalSettings", "GetGlobalSetting", &target);
  return GuardOr(report, std::string(), [&] {
    std::string path = basFileSystem::ConcatenatePath(ThisProgram().folder, "pxglobal.ini");
    std::error_code ec;
    // The error_code overload keeps this check from throwing, and a missing or non-regular file
    // returns empty before ReadIniString runs.
    if (!std::filesystem::is_regular_file(os::ToHostPath(path), ec)) return std::string();
    return basCQdRegistry::ReadIniString(path, strSection, strItem);
  });
}

}  // namespace qd

/*
 * Fills a machine prefix with the folders, links and registry values that programs expect, and
 * leaves whatever already exists. InitializeMachinePrefix runs three steps in order. It creates
 * the drive C: folders, then links each entry of kNativePrograms to the build's program folder
 * when one is known, then writes two registry defaults under HKLM. Each step stops at its first
 * failure and returns that Win32 code; what the earlier steps made stays in place.
 */
#include "platform/os/prefix_setup.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/os/environment.h"
#include "platform/os/paths.h"
#include "platform/os/registry.h"
#include "platform/os/win32_errors.h"

#ifndef QD_PROGRAM_DIR
#define QD_PROGRAM_DIR ""
#endif

namespace qd::os {

namespace {

// The system's programs that are this project's native programs, by their
// Windows name and the program of the build they stand for.
constexpr std::pair<const char*, const char*> kNativePrograms[] = {
    {"C:\\windows\\system32\\regsvr32.exe", "regsvr32"},
};

// A non-empty $QD_PROGRAM_DIR wins over the compile-time QD_PROGRAM_DIR; when both are empty the
// caller makes no links at all.
std::filesystem::path ProgramFolder() {
  if (auto folder = GetEnvironmentVariable("QD_PROGRAM_DIR"); folder && !folder->empty()) return *folder;
  return QD_PROGRAM_DIR;
}

// A link to the program of the build: the prefix always runs the programs the
// build made last. A regular file in its place (an administrator's choice) is kept.
std::uint32_t LinkNativeProgram(const std::string& windowsPath, const std::filesystem::path& target) {
  const std::filesystem::path link = ToHostPath(windowsPath);
  std::error_code ec;
  std::filesystem::create_directories(link.parent_path(), ec);
  if (ec) return Win32ErrorFromErrno(ec.value());
  // symlink_status looks at the link itself, so a link whose target is gone still counts as a link
  // and is pointed at the target again.
  auto status = std::filesystem::symlink_status(link, ec);
  if (std::filesystem::is_symlink(status)) {
    if (std::filesystem::read_symlink(link, ec) == target) return ERROR_SUCCESS;
    std::filesystem::remove(link, ec);
  } else if (std::filesystem::exists(status)) {
    return ERROR_SUCCESS;
  }
  std::filesystem::create_symlink(target, link, ec);
  return ec ? Win32ErrorFromErrno(ec.value()) : ERROR_SUCCESS;
}

}  // namespace

std::uint32_t InitializeMachinePrefix() {
  std::string user = GetEnvironmentVariable("USERNAME").value_or("user");
  const std::vector<std::string> folders = {
      "C:\\windows\\system32", "C:\\windows\\temp", "C:\\Program Files\\Common Files",
      "C:\\ProgramData",       "C:\\users\\Public", "C:\\users\\" + user};
  for (const std::string& folder : folders) {
    std::error_code ec;
    std::filesystem::create_directories(ToHostPath(folder), ec);
    if (ec) return Win32ErrorFromErrno(ec.value());
  }
  // The links are made only after every folder exists, so C:\windows\system32 is already there for
  // regsvr32.exe.
  if (std::filesystem::path programs = ProgramFolder(); !programs.empty()) {
    for (const auto& [windowsPath, program] : kNativePrograms)
      if (std::uint32_t rc = LinkNativeProgram(windowsPath, programs / program); rc != ERROR_SUCCESS) return rc;
  }
  RegistryKey key;
  std::uint32_t rc = Registry::Machine()
                         ->RootKey(RegistryRoot::LocalMachine)
                         .CreateSubKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", key);
  if (rc != ERROR_SUCCESS) return rc;
  const std::pair<const char*, const char*> defaults[] = {
      {"ProgramFilesDir", "C:\\Program Files"},
      {"CommonFilesDir", "C:\\Program Files\\Common Files"},
  };
  for (const auto& [name, value] : defaults) {
    RegistryValue existing;
    // A value that can already be read is kept, so repeated setup never overwrites an existing
    // setting; only a failed query leads to the write.
    if (key.QueryValue(name, existing) == ERROR_SUCCESS) continue;
    rc = key.SetValue(name, RegistryValue::FromString(value));
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace qd::os

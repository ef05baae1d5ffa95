#include "platform/os/prefix_setup.h"

#include <system_error>
#include <vector>

#include "platform/os/environment.h"
#include "platform/os/paths.h"
#include "platform/os/registry.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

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
    if (key.QueryValue(name, existing) == ERROR_SUCCESS) continue;
    rc = key.SetValue(name, RegistryValue::FromString(value));
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace qd::os

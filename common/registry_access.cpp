/*
 * ReadIniString passes straight to the platform's profile reader with an empty default.
 * GetRegistryValue joins the key path and sub key, opens the result one component at a time under
 * the machine registry root, then converts the value by its type. All of this runs inside a silent
 * GuardOr frame, so a failure gives Empty without a log line.
 */
#include "common/registry_access.h"

#include "common/file_system_path.h"
#include "common/report.h"
#include "platform/os/profile.h"
#include "platform/os/registry.h"

namespace qd::basCQdRegistry {

std::string ReadIniString(const std::string& strFile, const std::string& strSection, const std::string& strKey) {
  return os::GetPrivateProfileString(strSection, strKey, "", strFile);
}

Variant GetRegistryValue(os::RegistryRoot root, const std::string& strKeyPath, const std::string& strSubKey,
                         const std::string& strValueName) {
  Report report("", "GetRegistryValue");
  report.Form(Report::LineForm::Comma);
  return GuardOr(
      report, Variant(),
      [&] {
        // The trailing backslash terminates the sub key, so the loop below, which opens only
        // backslash-terminated components, opens it as its last step.
        std::string full = basFileSystem::ConcatenatePath(strKeyPath, strSubKey + "\\");
        auto registry = os::Registry::Machine();
        // Open each backslash-terminated component below the key before; a
        // component that does not open leaves an invalid key, so every later step fails.
        os::RegistryKey key = registry ? registry->RootKey(root) : os::RegistryKey();
        size_t start = 0;
        for (size_t end; (end = full.find('\\', start)) != std::string::npos; start = end + 1) {
          os::RegistryKey next;
          if (key.IsOpen() && key.OpenSubKey(full.substr(start, end - start), next) != 0) next = os::RegistryKey();
          key = next;
        }
        os::RegistryValue value;
        // A failed query, like a path that did not open, gives 0 rather than Empty.
        if (!key.IsOpen() || key.QueryValue(strValueName, value) != 0) return Variant(0);
        switch (value.type) {
          case os::REG_SZ:
          case os::REG_EXPAND_SZ:
            // A string or 32-bit value that cannot be read as its type also gives 0.
            if (auto text = value.AsString()) return Variant(*text);
            return Variant(0);
          case os::REG_DWORD:
            if (auto number = value.AsDWord()) return Variant(static_cast<int32_t>(*number));
            return Variant(0);
          case os::REG_BINARY: return Variant("<Binary Data>");
          default: return Variant(0);
        }
      },
      /*silent=*/true);
}

}  // namespace qd::basCQdRegistry

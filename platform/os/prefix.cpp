#include "platform/os/prefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace qd::os {

namespace {

std::mutex prefixMutex;
std::filesystem::path prefixOverride;

// "/a/b/" and "/a/./b" both become "/a/b", so that prefixes compare as folders.
std::filesystem::path NormalizedFolder(const std::filesystem::path& folder) {
  std::filesystem::path p = folder.lexically_normal();
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

// A relative QD_PREFIX is taken against the current folder when first read, so that a later
// change of the current folder moves no path, and the paths written down are absolute.
std::filesystem::path AbsoluteFolder(const std::string& value) {
  static std::mutex mutex;
  static std::string lastValue;
  static std::filesystem::path lastFolder;
  std::lock_guard lock(mutex);
  if (value != lastValue || lastFolder.empty()) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(value, ec);
    lastFolder = NormalizedFolder(ec ? std::filesystem::path(value) : absolute);
    lastValue = value;
  }
  return lastFolder;
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

}  // namespace

std::filesystem::path MachinePrefix() {
  {
    std::lock_guard lock(prefixMutex);
    if (!prefixOverride.empty()) return prefixOverride;
  }
  if (const char* env = std::getenv("QD_PREFIX"); env && *env) return AbsoluteFolder(env);
  return NormalizedFolder(HomeFolder() / ".qdprefix");
}

void SetMachinePrefix(const std::filesystem::path& prefix) {
  std::lock_guard lock(prefixMutex);
  prefixOverride = prefix.empty() ? prefix : NormalizedFolder(prefix);
}

std::filesystem::path MachineRegistryFile() { return MachinePrefix() / "system.reg"; }

ScopedMachinePrefix::ScopedMachinePrefix(const std::filesystem::path& prefix) {
  std::lock_guard lock(prefixMutex);
  previous_ = prefixOverride;
  prefixOverride = NormalizedFolder(prefix);
}

ScopedMachinePrefix::~ScopedMachinePrefix() {
  std::lock_guard lock(prefixMutex);
  prefixOverride = previous_;
}

}  // namespace qd::os

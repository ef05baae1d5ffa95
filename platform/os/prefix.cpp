#include "platform/os/prefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/os/trusted_file.h"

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

// The prefix holds the registry, which names the libraries programs load: it and its
// registry file must belong to root or the user running, and others must not write them
// (trusted_file.h; the owner's group may, as a user's private group does). Each prefix is
// checked once per process.
void CheckPrefixOwnership(const std::filesystem::path& prefix) {
  static std::mutex checkedMutex;
  static std::set<std::string> checked;
  std::lock_guard lock(checkedMutex);
  if (checked.count(prefix.string())) return;
  std::error_code ec;
  for (const std::filesystem::path& p : {prefix, prefix / "system.reg"}) {
    if (!std::filesystem::exists(p, ec)) continue;
    std::string problem = OwnershipProblem(p.string(), false, true);
    if (!problem.empty()) throw PrefixError("The machine prefix is refused: " + problem);
  }
  checked.insert(prefix.string());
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

}  // namespace

std::filesystem::path ChooseMachinePrefix(const char* qdPrefix, const char* home, const char* accountHome) {
  std::filesystem::path prefix;
  if (qdPrefix && *qdPrefix) prefix = AbsoluteFolder(qdPrefix);
  else if (home && *home) prefix = NormalizedFolder(std::filesystem::path(home) / ".qdprefix");
  else if (accountHome && *accountHome) prefix = NormalizedFolder(std::filesystem::path(accountHome) / ".qdprefix");
  else
    throw PrefixError(
        "There is no home folder to keep the machine prefix in (HOME is not set and the account has none): set "
        "QD_PREFIX to the prefix's folder");
  CheckPrefixOwnership(prefix);
  return prefix;
}

std::filesystem::path MachinePrefix() {
  {
    std::lock_guard lock(prefixMutex);
    if (!prefixOverride.empty()) return prefixOverride;
  }
  const passwd* pw = nullptr;
  const char* qdPrefix = std::getenv("QD_PREFIX");
  const char* home = std::getenv("HOME");
  if (!(qdPrefix && *qdPrefix) && !(home && *home)) pw = getpwuid(getuid());
  return ChooseMachinePrefix(qdPrefix, home, pw ? pw->pw_dir : nullptr);
}

std::string MachinePrefixProblem() {
  try {
    MachinePrefix();
    return {};
  } catch (const PrefixError& e) {
    return e.what();
  }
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

#include "platform/os/program_info.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/os/paths.h"
#include "platform/os/prefix.h"

namespace fs = std::filesystem;

namespace qd::os {

namespace {

std::mutex overrideMutex;
std::optional<ProgramIdentity> identityOverride;

fs::path ExecutableFile() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

// The module's name as the loader reports it ("" for the executable): the key of the identities below.
std::string ModuleName(const void* address) {
  Dl_info info{};
  if (address && ::dladdr(address, &info) != 0 && info.dli_fname && *info.dli_fname) return info.dli_fname;
  return {};
}

fs::path ModuleFile(const std::string& moduleName) {
  if (!moduleName.empty()) {
    std::error_code ec;
    fs::path module = fs::canonical(moduleName, ec);
    if (!ec) return module;
  }
  return ExecutableFile();  // the main program's name may be reported as invoked
}

// A shared library "libQdSQL10.so" is the module "QdSQL10", as its Windows counterpart
// "QdSQL10.dll" is named.
std::string ModuleStem(const fs::path& file) {
  std::string name = file.stem().string();
  if (file.extension() == ".so" && name.starts_with("lib") && name.size() > 3) name.erase(0, 3);
  return name;
}

ProgramIdentity IdentityOf(const fs::path& file) {
  return {ToSystemPath(file.parent_path().string()), ModuleStem(file)};
}

}  // namespace

ProgramIdentity GetProgramIdentity(const void* codeAddress) {
  {
    std::lock_guard lock(overrideMutex);
    if (identityOverride) return *identityOverride;
  }
  // A loaded module stays where it was loaded from, so its identity is worked out once for each machine
  // prefix (its Windows form depends on the prefix): every logger asks for it.
  static std::mutex cacheMutex;
  static std::map<std::pair<std::string, std::string>, ProgramIdentity> cache;
  std::string moduleName = codeAddress ? ModuleName(codeAddress) : std::string();
  // Every logger asks, and logging never throws: without a usable prefix the module is
  // named by its host folder.
  std::string prefix;
  try {
    prefix = MachinePrefix().string();
  } catch (const PrefixError&) {
    const fs::path file = ModuleFile(moduleName);
    return {file.parent_path().string(), ModuleStem(file)};
  }
  std::pair<std::string, std::string> key{moduleName, prefix};
  {
    std::lock_guard lock(cacheMutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  ProgramIdentity identity = IdentityOf(ModuleFile(moduleName));
  std::lock_guard lock(cacheMutex);
  cache.emplace(std::move(key), identity);
  return identity;
}

void SetProgramIdentityOverride(std::optional<ProgramIdentity> identity) {
  std::lock_guard lock(overrideMutex);
  identityOverride = std::move(identity);
}

}  // namespace qd::os

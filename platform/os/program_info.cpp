#include "platform/os/program_info.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/os/paths.h"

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

fs::path ModuleFile(const void* address) {
  Dl_info info{};
  if (address && ::dladdr(address, &info) != 0 && info.dli_fname && *info.dli_fname) {
    std::error_code ec;
    fs::path module = fs::canonical(info.dli_fname, ec);
    if (!ec) return module;
  }
  return ExecutableFile();  // the main program's name may be reported as invoked
}

}  // namespace

ProgramIdentity GetProgramIdentity(const void* codeAddress) {
  {
    std::lock_guard lock(overrideMutex);
    if (identityOverride) return *identityOverride;
  }
  fs::path file = codeAddress ? ModuleFile(codeAddress) : ExecutableFile();
  std::string name = file.stem().string();
  // A shared library "libQdSQL10.so" is the module "QdSQL10", as its Windows
  // counterpart "QdSQL10.dll" is named.
  if (file.extension() == ".so" && name.starts_with("lib") && name.size() > 3) name.erase(0, 3);
  return {ToSystemPath(file.parent_path().string()), name};
}

void SetProgramIdentityOverride(std::optional<ProgramIdentity> identity) {
  std::lock_guard lock(overrideMutex);
  identityOverride = std::move(identity);
}

}  // namespace qd::os

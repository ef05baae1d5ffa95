#pragma once
// The machine prefix: the host folder that stands for the Windows machine.
// It holds drive_c/ (drive C:), drive_<letter>/ for other drives, unc/ for
// network names, and system.reg (the registry). See platform/os/README.md.

#include <filesystem>

namespace qd::os {

// The prefix in use: the one set by SetMachinePrefix, else $QD_PREFIX, else
// $HOME/.qdprefix (the home folder of the account when HOME is unset). A relative
// $QD_PREFIX is made absolute against the current folder when it is first read.
std::filesystem::path MachinePrefix();

// Sets the prefix for this process (tests); an empty path returns to the
// environment's choice.
void SetMachinePrefix(const std::filesystem::path& prefix);

// <prefix>/system.reg
std::filesystem::path MachineRegistryFile();

// Sets a prefix for the life of the object and restores the previous override.
class ScopedMachinePrefix {
 public:
  explicit ScopedMachinePrefix(const std::filesystem::path& prefix);
  ~ScopedMachinePrefix();
  ScopedMachinePrefix(const ScopedMachinePrefix&) = delete;
  ScopedMachinePrefix& operator=(const ScopedMachinePrefix&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace qd::os

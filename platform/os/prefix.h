#pragma once
// The machine prefix: the host folder that stands for the Windows machine.
// It holds drive_c/ (drive C:), drive_<letter>/ for other drives, unc/ for
// network names, and system.reg (the registry). See platform/os/README.md.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qd::os {

// Why the environment gives no prefix to use.
class PrefixError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The prefix in use: the one set by SetMachinePrefix, else $QD_PREFIX, else
// $HOME/.qdprefix (the home folder of the account when HOME is unset). Throws PrefixError
// when there is no home folder and QD_PREFIX is not set (there is no shared fallback: any
// user could create it first), and when the prefix or its system.reg exists but is owned by
// another user than root or the one running, or is writable by others.
// A relative $QD_PREFIX is made absolute against the current folder when it is first read.
std::filesystem::path MachinePrefix();

// The environment's choice for the given values (null when unset; `accountHome` is the
// home folder of the password entry), checked as above. Exposed for tests.
std::filesystem::path ChooseMachinePrefix(const char* qdPrefix, const char* home, const char* accountHome);

// Empty when MachinePrefix() has a prefix to give, else the text of its PrefixError;
// programs check it first and stop with the text.
std::string MachinePrefixProblem();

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

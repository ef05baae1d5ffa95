#pragma once
// The running program's folder and name, as the system shows them: a Windows
// path when the file lies below the machine prefix, else the host path.

#include <optional>
#include <string>

namespace qd::os {

struct ProgramIdentity {
  std::string folder;  // without a trailing separator
  std::string name;    // the file name without its extension
};

// Of the executable (/proc/self/exe) when `codeAddress` is null, else of the
// module (executable or shared library) that holds that address.
ProgramIdentity GetProgramIdentity(const void* codeAddress = nullptr);

// Replaces what GetProgramIdentity returns (tests); nothing restores the real one.
void SetProgramIdentityOverride(std::optional<ProgramIdentity> identity);

}  // namespace qd::os

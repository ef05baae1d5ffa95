#pragma once
// basCQdRegistry: a value from an ini file and a value from the registry.

#include <string>

#include "platform/automation/variant.h"
#include "platform/os/reg_file.h"

namespace qd::basCQdRegistry {

// The private-profile string (default "", at most 4,095 characters). No
// handler of its own: a platform failure reaches the caller.
std::string ReadIniString(const std::string& strFile, const std::string& strSection, const std::string& strKey);

// The value under root \ key path \ sub key: the text of a string or
// expandable string (not expanded), the number of a 32-bit value, the text
// "<Binary Data>" for raw bytes, and 0 for any other type, a missing key or
// value. An unexpected failure gives Empty; nothing is logged.
Variant GetRegistryValue(os::RegistryRoot root, const std::string& strKeyPath, const std::string& strSubKey,
                         const std::string& strValueName);

}  // namespace qd::basCQdRegistry

#pragma once
// basFileSystem: the path join of the file-system services, for the common
// library's code that has no CQdFileSystem at hand (settings, registry, log
// files). CQdFileSystem::ConcatenatePath is the same operation.

#include <string>

namespace qd::basFileSystem {

// Removes every trailing backslash of the first path and every leading one of
// the second (both changed in place) and returns first + "\" + second. Two
// empty texts give "\"; nothing else is checked.
std::string ConcatenatePath(std::string& strFirstPath, std::string& strSecondPath);
std::string ConcatenatePath(const std::string& strFirstPath, const std::string& strSecondPath);

}  // namespace qd::basFileSystem

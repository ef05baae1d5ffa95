// Helpers shared by the FileSystemObject classes: Windows-path text handling, listing
// in the order the file system shows it, and runtime errors for failed file operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_numbers.h"

namespace qd::scripting {

// Raises the runtime error that stands for a Win32 error code (2 -> 53, 3 -> 76, 5 -> 70, ...).
[[noreturn]] void raiseForWin32(uint32_t code);
[[noreturn]] void raiseFs(int32_t number);

// "C:\a\b\" -> "C:\a\b"; a drive root keeps its separator; "/" separators become "\" in
// Windows paths (host paths, which start with "/", keep theirs).
std::string normalizePath(std::string_view path);
// The separator of a path's form.
char separatorOf(std::string_view path);
std::string joinPath(std::string_view folder, std::string_view name);
// Last component, and everything before it (no trailing separator).
std::string lastComponent(std::string_view path);
std::string parentPath(std::string_view path);

std::filesystem::path hostPathOf(std::string_view windowsPath);

// Entries of a host folder in listing order (names without regard to case); folders or
// files only.
std::vector<std::string> listEntries(const std::filesystem::path& folder, bool folders);

// File modification time as an OLE date in local time.
double oleDateOfFileTime(std::filesystem::file_time_type t);

}  // namespace qd::scripting

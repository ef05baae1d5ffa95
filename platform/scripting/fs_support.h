// Helpers shared by the FileSystemObject classes: Windows-path text handling, wildcard
// matching, listing in the order the file system shows it, and runtime errors for
// failed file operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qd::scripting {

// Runtime error numbers of file operations.
namespace fserr {
inline constexpr int32_t InvalidProcedureCall = 5;
inline constexpr int32_t BadFileName = 52;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t BadFileMode = 54;
inline constexpr int32_t FileAlreadyExists = 58;
inline constexpr int32_t DiskFull = 61;
inline constexpr int32_t InputPastEnd = 62;
inline constexpr int32_t PermissionDenied = 70;
inline constexpr int32_t PathNotFound = 76;
}  // namespace fserr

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

bool hasWildcards(std::string_view name);
// '*' any run, '?' one character; without regard to case.
bool matchesWildcard(std::string_view name, std::string_view pattern);

std::filesystem::path hostPathOf(std::string_view windowsPath);

// Entries of a host folder in listing order (names without regard to case); folders or
// files only.
std::vector<std::string> listEntries(const std::filesystem::path& folder, bool folders);

// File modification time as an OLE date in local time.
double oleDateOfFileTime(std::filesystem::file_time_type t);

}  // namespace qd::scripting

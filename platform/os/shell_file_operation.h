#pragma once
// The shell's multi-file copy and delete on Windows paths. No dialog is ever
// shown: confirmations are answered "yes" (the callers of this system always
// pass FOF_NOCONFIRMATION), and errors are returned, never displayed. Deleting
// is permanent: there is no recycle bin here, FOF_ALLOWUNDO has no effect.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qd::os {

constexpr std::uint32_t FO_MOVE = 1;
constexpr std::uint32_t FO_COPY = 2;
constexpr std::uint32_t FO_DELETE = 3;
constexpr std::uint32_t FO_RENAME = 4;

constexpr std::uint32_t FOF_MULTIDESTFILES = 0x1;
constexpr std::uint32_t FOF_SILENT = 0x4;
constexpr std::uint32_t FOF_NOCONFIRMATION = 0x10;
constexpr std::uint32_t FOF_ALLOWUNDO = 0x40;
constexpr std::uint32_t FOF_FILESONLY = 0x80;
constexpr std::uint32_t FOF_NOCONFIRMMKDIR = 0x200;
constexpr std::uint32_t FOF_NOERRORUI = 0x400;

// The paths of a NUL-separated list ended by two NULs (the shell's form).
std::vector<std::string> SplitDoubleNulList(std::string_view list);

// One shell file operation. `from` and `to` are NUL-separated lists ended by
// two NULs; the last component of a source may hold the wildcards * and ?.
// FO_COPY copies each source into `to` when that is an existing folder; a
// single source whose destination does not exist becomes that destination;
// several sources go into `to`, created when missing (but never a missing
// drive, server or share: ERROR_PATH_NOT_FOUND). Existing files are
// replaced, read-only ones included. FO_DELETE removes each source (folders
// with their content); with FOF_FILESONLY a wildcard matches files only; a
// root among the sources (IsRootPath) fails with ERROR_FILE_NOT_FOUND before
// anything is removed.
// Returns a Win32 error code (0 when every item was processed); the first
// failure stops the operation and leaves the items already processed in place.
// `anyOperationsAborted` tells whether a confirmation was declined: never here.
std::uint32_t ShellFileOperation(std::uint32_t function, std::string_view from, std::string_view to,
                                 std::uint32_t flags, bool& anyOperationsAborted);

}  // namespace qd::os

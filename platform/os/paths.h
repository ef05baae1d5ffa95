#pragma once
// Windows paths on this machine. The system speaks Windows paths; this maps
// them to host paths the way Wine does (see platform/os/README.md):
//   C:\x\y             -> <prefix>/drive_c/x/y
//   D:\x  (not C:, Z:) -> <prefix>/drive_d/x
//   Z:\x               -> /x
//   \\server\share\x   -> <prefix>/unc/server/share/x
//   /x/y               -> /x/y   (a host path passes through)
// Both "\" and "/" separate components. Each existing component is found
// without regard to case; components that do not exist keep their spelling.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qd::os {

// The host path of a Windows path. A relative path ("a\b", "\a", "D:a") is taken
// against `currentDirectory`, or the process's current directory when empty.
// "." and ".." are resolved, never above the drive root or the UNC share.
// A trailing separator is kept. An empty path gives an empty result.
std::string ToHostPath(std::string_view path, std::string_view currentDirectory = {});

// The Windows path of a host path below the prefix's drive_<letter>/ or unc/
// folders ("<prefix>/drive_c/x" -> "C:\x"); nothing for other host paths.
std::optional<std::string> ToWindowsPath(std::string_view hostPath);

// The Windows form of a host path when it has one, else the host path itself.
std::string ToSystemPath(std::string_view hostPath);

// Whether a Windows path names a root, which is never deleted nor created as a
// folder: a drive ("C:\", "C:"), the host root ("Z:\", "/", "\" when the
// current directory is a host path), the network ("\\"), a server or a share
// ("\\server\share"), in any spelling that reaches one ("C:\..", "\\?\C:\").
bool IsRootPath(std::string_view path, std::string_view currentDirectory = {});

// The same for a host path: "/", the machine prefix (it holds every drive), a
// drive_<letter> folder, unc/ and its server and share folders, also when
// reached through a linked folder. A symbolic link itself is no root:
// removing it leaves its target alone.
bool IsRootHostPath(const std::filesystem::path& hostPath);

// The host folder of a drive letter (C: is <prefix>/drive_c, Z: is /).
std::string DriveFolder(char driveLetter);

// The process's current directory, in Windows form when it has one.
std::string CurrentDirectory();

// Changes the process's current directory; a Win32 error code (0 on success).
unsigned SetCurrentDirectory(std::string_view path);

}  // namespace qd::os

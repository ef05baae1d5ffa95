#pragma once
// The file-system object model and file statements the services build on,
// over the machine prefix: Windows paths in, runtime errors out (53 file not
// found, 76 path not found, 70 permission denied, 58 file already exists,
// 52 bad file name, 61 disk full), with the Windows naming rules checked first.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation/variant.h"

namespace qd::fileaccess {

// Win32 code of the naming rules: ERROR_INVALID_NAME for a control character
// or one of < > " | ? * (the wildcards allowed in the last component when
// asked) or a ":" anywhere but after a drive letter; ERROR_FILENAME_EXCED_RANGE
// for a path of 260 characters or more; 0 when the path may be used.
uint32_t CheckWindowsName(const std::string& path, bool allowWildcards = false);

// The host path of a checked Windows path; raises 52 when the name is not valid.
std::filesystem::path HostPathOf(const std::string& path, bool allowWildcards = false);

// Raises the runtime error for a Win32 error code.
[[noreturn]] void RaiseFileError(uint32_t win32Code);

// RaiseResError of n with the arguments as its list; source as given (empty
// for the library's own errors).
[[noreturn]] void RaiseLibraryError(int32_t n, const std::string& resourceId, const std::vector<Variant>& arguments,
                                    const std::string& source = {});

bool FileExists(const std::string& path);
// Whether both paths name one existing file (the same inode), whatever their spelling.
bool IsSameExistingFile(const std::string& path1, const std::string& path2);
bool FolderExists(const std::string& path);

// MoveFile / MoveFolder: an existing destination fails with 58; across
// volumes the item is copied and the source removed only after the copy.
void MoveFile(const std::string& source, const std::string& destination);
void MoveFolder(const std::string& source, const std::string& destination);
// The Name statement (files and folders alike).
void RenamePath(const std::string& oldPath, const std::string& newPath);
// DeleteFile / DeleteFolder with force: read-only items are removed too.
void DeleteFile(const std::string& path, bool force);
void DeleteFolder(const std::string& path, bool force);
// One folder; a root (os::IsRootPath) cannot be created: 76.
void CreateSingleFolder(const std::string& path);

// GetAttr: the DOS attributes of a file or folder (53 when missing).
uint32_t GetAttributes(const std::string& path);
void SetAttributes(const std::string& path, uint32_t attributes);

// The OLE date (local time, whole seconds) of a file time, as the listings give it.
double OleDateOf(const struct timespec& t);
// A folder's text and a name joined by one backslash (none added after a trailing separator).
std::string JoinWindows(const std::string& folder, const std::string& name);

struct FileEntry {
  std::string path;  // folder text + "\" + name
  std::string name;
  double modified = 0;  // OLE date, local time
};
// The files and the subfolders directly in a folder, in listing order (names
// in upper-case order, as an NTFS folder lists them). 76 when the folder is missing.
std::vector<FileEntry> ListFiles(const std::string& folder);
std::vector<FileEntry> ListFolders(const std::string& folder);

}  // namespace qd::fileaccess

/*
 * File operations on Windows paths over a host file system. Each operation checks the path against
 * the Windows naming rules, turns it into a host path and makes POSIX calls, mapping errno to a
 * Windows code and that code to a runtime error through RaiseFileError. Listings come back sorted
 * by case-folded name with OLE modification dates; moves never replace an existing destination;
 * the existence tests answer false, not an error, for names Windows refuses.
 */
#include "fs/file_access.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "base/text_compare.h"
#include "common/error_handling.h"
#include "platform/automation/error.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/utf8.h"
#include "platform/os/dos_attributes.h"
#include "platform/os/file_copy.h"
#include "platform/os/file_operation_seam.h"
#include "platform/os/paths.h"
#include "platform/os/shell_file_operation.h"
#include "platform/os/win32_errors.h"

namespace qd::fileaccess {

namespace fs = std::filesystem;

namespace {

// Paths of 260 or more characters, counted as UTF-8 characters rather than bytes, are refused as
// too long.
constexpr size_t kMaxPath = 260;

// Several Windows codes share one runtime number; any code not listed becomes the general
// path/file access error.
int32_t RuntimeNumberOf(uint32_t code) {
  switch (code) {
    case os::ERROR_FILE_NOT_FOUND: return err::FileNotFound;
    case os::ERROR_PATH_NOT_FOUND:
    case os::ERROR_BAD_NETPATH:
    case os::ERROR_BAD_NET_NAME: return err::PathNotFound;
    case os::ERROR_ACCESS_DENIED:
    case os::ERROR_SHARING_VIOLATION:
    case 33:  // lock violation
    case os::ERROR_WRITE_PROTECT: return err::PermissionDenied;
    case os::ERROR_FILE_EXISTS:
    case os::ERROR_ALREADY_EXISTS: return err::FileAlreadyExists;
    case os::ERROR_DISK_FULL:
    case 39: return err::DiskFull;
    case os::ERROR_INVALID_NAME:
    case os::ERROR_FILENAME_EXCED_RANGE: return err::BadFileName;
    case os::ERROR_NOT_SAME_DEVICE: return err::DifferentDrive;
    default: return err::PathFileAccessError;
  }
}

// ASCII letters only, for a drive letter before ':'.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

double OleDateOf(const struct timespec& t) {
  struct tm local {};
  time_t seconds = t.tv_sec;
  // Local time to whole seconds: the nanoseconds are dropped.
  localtime_r(&seconds, &local);
  return MakeOleDate(
      DateTimeParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

std::string JoinWindows(const std::string& folder, const std::string& name) {
  // A separator is added only when the folder lacks one: "C:\a" and "C:\a\" with "b" both give
  // "C:\a\b"; an empty folder gives "\b".
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

namespace {

std::vector<FileEntry> List(const std::string& folder, bool folders) {
  fs::path host = HostPathOf(folder);
  std::error_code ec;
  if (!fs::is_directory(host, ec)) RaiseFileError(os::ERROR_PATH_NOT_FOUND);
  std::vector<std::pair<std::string, FileEntry>> found;
  for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    // stat follows links, so a link to a folder lists as a folder; entries that cannot be stat-ed
    // are skipped.
    if (::stat(it->path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) != folders) continue;
    FileEntry entry;
    entry.name = it->path().filename().string();
    entry.path = JoinWindows(folder, entry.name);
    entry.modified = OleDateOf(st.st_mtim);
    found.emplace_back(FoldCase(entry.name), std::move(entry));
  }
  // An error while opening or stepping ends the loop above and is raised here, mapped from its
  // errno value.
  if (ec) RaiseFileError(os::Win32ErrorFromErrno(ec.value(), host));
  // Sorted by case-folded name so the order does not depend on the host's listing order.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FileEntry> result;
  for (auto& item : found) result.push_back(std::move(item.second));
  return result;
}

// Two NULs end the single-item path list the shell operation takes.
std::string DoubleNul(const std::string& path) { return path + std::string(2, '\0'); }

}  // namespace

uint32_t CheckWindowsName(const std::string& path, bool allowWildcards) {
  // Returns 0 when accepted, else a Windows error code; empty text and host paths starting with
  // "/" pass unchecked.
  if (path.empty() || path[0] == '/') return 0;  // host paths follow the host's rules
  if (utf8::CharCount(path) >= kMaxPath) return os::ERROR_FILENAME_EXCED_RANGE;
  size_t start = 0;
  // A drive prefix skips its colon and a "\\?\" or "\\.\" prefix its four characters; every later
  // character is checked.
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') start = 2;
  size_t lastSeparator = path.find_last_of("\\/");
  size_t lastStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
  bool device = path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0;
  if (device) start = 4;
  for (size_t i = start; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':') return os::ERROR_INVALID_NAME;
    // Wildcards pass only in the last component and only with allowWildcards: "C:\a\*.txt" passes,
    // "C:\a*\b.txt" does not.
    if ((c == '?' || c == '*') && !(allowWildcards && i >= lastStart)) return os::ERROR_INVALID_NAME;
  }
  return 0;
}

fs::path HostPathOf(const std::string& path, bool allowWildcards) {
  // Raised here because CheckWindowsName lets an empty path pass.
  if (path.empty()) RaiseFileError(os::ERROR_PATH_NOT_FOUND);
  if (uint32_t code = CheckWindowsName(path, allowWildcards)) RaiseFileError(code);
  return fs::path(os::ToHostPath(path));
}

void RaiseFileError(uint32_t win32Code) { RaiseError(MakeRuntimeError(RuntimeNumberOf(win32Code))); }

void RaiseLibraryError(int32_t n, const std::string& resourceId, const std::vector<Variant>& arguments,
                       const std::string& source) {
  // The arguments travel as one array variant.
  basErrorHandling::RaiseResError(n, resourceId, source, Variant(SafeArray::FromVector(arguments)));
}

// A name Windows cannot hold names no file: false, as the platform's own test answers.
bool FileExists(const std::string& path) {
  if (path.empty() || CheckWindowsName(path) != 0) return false;
  fs::path host = os::ToHostPath(path);
  struct stat st {};
  // A folder is not a file; a missing path or one whose parent is not a folder answers false, any
  // other stat failure raises.
  if (::stat(host.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  if (errno == ENOENT || errno == ENOTDIR) return false;
  RaiseFileError(os::Win32ErrorFromErrno(errno, host));
}

bool IsSameExistingFile(const std::string& path1, const std::string& path2) {
  if (CheckWindowsName(path1) != 0 || CheckWindowsName(path2) != 0) return false;
  struct stat a {
  }, b{};
  // stat follows links, so a link and its target or two hard links of one file compare equal; any
  // failure gives false.
  return ::stat(os::ToHostPath(path1).c_str(), &a) == 0 && ::stat(os::ToHostPath(path2).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FolderExists(const std::string& path) {
  if (CheckWindowsName(path) != 0) return false;
  struct stat st {};
  return ::stat(os::ToHostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// rename(2) that never replaces an existing destination; across volumes the
// item is copied first and the source removed only when the copy is complete.
void MoveItem(const std::string& source, const std::string& destination, bool folder) {
  fs::path from = HostPathOf(source);
  fs::path to = HostPathOf(destination);
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) RaiseFileError(os::Win32ErrorFromErrno(errno, from));
  // A source of the other kind raises not-found for the kind asked for.
  if (S_ISDIR(st.st_mode) != folder) RaiseFileError(folder ? os::ERROR_PATH_NOT_FOUND : os::ERROR_FILE_NOT_FOUND);
  // RENAME_NOREPLACE refuses an existing destination in the same call; only a cross-device refusal
  // goes on to copying.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return os::FileOperationDone();
  int err = errno;
  if (err == EEXIST) RaiseFileError(os::ERROR_ALREADY_EXISTS);
  if (err != EXDEV) RaiseFileError(os::Win32ErrorFromErrno(err, to));
  struct stat existing {};
  // lstat counts a link at the destination as existing, even one whose target is gone.
  if (::lstat(to.c_str(), &existing) == 0) RaiseFileError(os::ERROR_ALREADY_EXISTS);
  bool aborted = false;
  if (uint32_t code = os::ShellFileOperation(os::FO_COPY, DoubleNul(source), DoubleNul(destination),
                                             os::FOF_SILENT | os::FOF_NOCONFIRMATION | os::FOF_NOERRORUI, aborted)) {
    // A failed copy removes what it left at the destination before raising.
    os::RemoveTree(to);
    RaiseFileError(code);
  }
  // The source goes only after the copy succeeded.
  if (uint32_t code = os::RemoveTree(from)) RaiseFileError(code);
}

}  // namespace

void MoveFile(const std::string& source, const std::string& destination) { MoveItem(source, destination, false); }
void MoveFolder(const std::string& source, const std::string& destination) { MoveItem(source, destination, true); }

void RenamePath(const std::string& oldPath, const std::string& newPath) {
  struct stat st {};
  fs::path from = HostPathOf(oldPath);
  if (::stat(from.c_str(), &st) != 0) RaiseFileError(os::Win32ErrorFromErrno(errno, from));
  // The kind is taken from the old path, so one call renames files and folders alike.
  MoveItem(oldPath, newPath, S_ISDIR(st.st_mode));
}

void DeleteFile(const std::string& path, bool force) {
  fs::path host = HostPathOf(path);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) RaiseFileError(os::ERROR_FILE_NOT_FOUND);
  // Without force, a file its owner cannot write is refused as access denied.
  if (!force && (st.st_mode & S_IWUSR) == 0) RaiseFileError(os::ERROR_ACCESS_DENIED);
  if (::unlink(host.c_str()) != 0) RaiseFileError(os::Win32ErrorFromErrno(errno, host));
  os::FileOperationDone();
}

void DeleteFolder(const std::string& path, bool force) {
  fs::path host = HostPathOf(path);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) RaiseFileError(os::ERROR_PATH_NOT_FOUND);
  if (!force && (st.st_mode & S_IWUSR) == 0) RaiseFileError(os::ERROR_ACCESS_DENIED);
  // The whole tree goes, after the same owner-write check on the folder itself.
  if (uint32_t code = os::RemoveTree(host)) RaiseFileError(code);
}

void CreateSingleFolder(const std::string& path) {
  fs::path host = HostPathOf(path);
  // A drive, a server or a share is never made by creating a folder: below unc/ it would only look like one.
  if (os::IsRootHostPath(host)) RaiseFileError(os::ERROR_PATH_NOT_FOUND);
  // One level only: mkdir fails when the parent is missing; the mode is reduced by the umask.
  if (::mkdir(host.c_str(), 0777) != 0) RaiseFileError(os::Win32ErrorFromErrno(errno, host));
  os::FileOperationDone();
}

uint32_t GetAttributes(const std::string& path) {
  uint32_t attributes = 0;
  if (uint32_t code = os::GetDosAttributes(HostPathOf(path), attributes)) RaiseFileError(code);
  return attributes;
}

void SetAttributes(const std::string& path, uint32_t attributes) {
  if (uint32_t code = os::SetDosAttributes(HostPathOf(path), attributes)) RaiseFileError(code);
}

std::vector<FileEntry> ListFiles(const std::string& folder) { return List(folder, false); }
std::vector<FileEntry> ListFolders(const std::string& folder) { return List(folder, true); }

}  // namespace qd::fileaccess

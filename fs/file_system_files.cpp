// CQdFileSystem: testing, creating, copying, backing up, renaming, deleting,
// listing and comparing files and folders.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/number_text.h"
#include "base/text_compare.h"
#include "common/array_manager.h"
#include "common/error_handling.h"
#include "common/error_object.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "fs/file_system.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"
#include "platform/os/dos_attributes.h"
#include "platform/os/file_copy.h"
#include "platform/os/file_operation_seam.h"
#include "platform/os/open_files.h"
#include "platform/os/paths.h"
#include "platform/os/shell_file_operation.h"
#include "platform/os/win32_errors.h"
#include "platform/ui/path_dialog.h"

namespace qd {

namespace {

// Appends two NUL characters so the single path becomes a one-item NUL-separated list ending in an
// empty item, the form os::SplitDoubleNulList and the shell operation read. For example "C:\App"
// becomes "C:\App" followed by two NULs.
std::string DoubleNulTerminated(const std::string& path) { return path + std::string(2, '\0'); }

}  // namespace

// True when the folder exists. A missing folder raises the library path-not-found error naming the
// path, unless fSilent is set, in which case the result is false.
bool CQdFileSystem::CheckFolderExists(const std::string& strPath, bool fSilent) {
  Report r(kClassName, "CheckFolderExists", logger_.get());
  auto body = [&] {
    if (fileaccess::FolderExists(strPath)) return true;
    if (!fSilent) fileaccess::RaiseLibraryError(kPathNotFoundError, "brnPathNotFoundError3", {Variant(strPath)});
    return false;
  };
  // Silent calls run under GuardOr with false as the fallback, so an error from FolderExists
  // itself, such as a bad name, also gives false. Other calls run under Guard.
  if (fSilent) return GuardOr(r, false, body, true);
  return Guard(r, body);
}

// Maps each error FileExists can raise to an answer. A name that cannot be found, or that is
// malformed, counts as absent: false when silent, otherwise the library file-not-found error. An
// item that is denied or already open counts as present.
bool CQdFileSystem::CheckFileExists(const std::string& strFileName, bool fSilent) {
  Report r(kClassName, "CheckFileExists", logger_.get());
  r.Details("File:" + strFileName);
  try {
    return fileaccess::FileExists(strFileName);
  } catch (const AutomationError& e) {
    switch (e.number()) {
      case err::BadFileName:
      case err::PathNotFound:
      case err::FileNotFound:
        if (fSilent) return false;
        // RaiseLibraryError does not return, so control never falls into the cases below.
        fileaccess::RaiseLibraryError(kFileNotFoundError, "brnFileNotFoundError3", {Variant(strFileName)});
      // Both codes mean the name reached an existing item that could not be opened, so the answer
      // is true even when not silent.
      case err::PermissionDenied:
      case err::FileAlreadyOpen: return true;
      default:
        if (fSilent) return false;
        // The lambda runs inside the catch block, so the bare throw rethrows the error being
        // handled and Guard reports it as this method's own.
        return Guard(r, [&]() -> bool { throw; });
    }
  }
}

// Creates the folder and every missing ancestor, one level at a time, shortest prefix first. For
// "C:\A\B" with a trailing separator added, it tries "C:\A" and then "C:\A\B".
bool CQdFileSystem::CreateFolder(const std::string& strPathName) {
  Report r(kClassName, "CreateFolder", logger_.get());
  return Guard(r, [&] {
    std::string path = AddPathToDir(strPathName);
    // Three characters or fewer, such as "C:\", leave nothing to create, so the result is false.
    if (QdStrMan_Trim(path).size() < 4) return false;
    size_t last = path.size() - 1;  // the trailing backslash ends the last prefix
    // The search starts at index 3, past the separator that follows a drive letter, so the drive
    // root is never a prefix.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
      std::string prefix = path.substr(0, at);
      try {
        // Only prefixes that are missing are created. The silent check keeps a malformed prefix
        // from raising here.
        if (!CheckFolderExists(prefix, true)) fileaccess::CreateSingleFolder(prefix);
      } catch (const AutomationError&) {
        ClearCurrentError();
        // Failures on intermediate prefixes are cleared and the walk goes on. Only a failure on
        // the full path makes the result false.
        if (at == last) return false;
      }
    }
    return true;
  });
}

// Checks every listed path against the Windows naming rules before anything is touched, with
// wildcards allowed in the last component, and raises the mapped error for the first bad name. A
// nonzero result or an abort from the operation itself is returned as false, not raised.
bool CQdFileSystem::ShellFileOperation(uint32_t function, const std::string& from, const std::string& to,
                                       uint32_t flags) {
  for (const std::string& path : os::SplitDoubleNulList(from))
    if (uint32_t code = fileaccess::CheckWindowsName(path, true)) fileaccess::RaiseFileError(code);
  bool aborted = false;
  uint32_t code = os::ShellFileOperation(function, from, to, flags, aborted);
  return code == 0 && !aborted;
}

bool CQdFileSystem::CopyFolder(const std::string& strSourceFolder, const std::string& strDestinationFolder,
                               bool fOverwriteFiles, bool fSilent) {
  Report r(kClassName, "CopyFolder", logger_.get());
  r.Details("Source:" + strSourceFolder + " , Destination:" + strDestinationFolder);
  try {
    // No progress display, no confirmation prompts, and folders are created without asking. A
    // silent call also turns off the error display.
    uint32_t flags = os::FOF_SILENT | os::FOF_NOCONFIRMATION | os::FOF_NOCONFIRMMKDIR;
    if (fSilent) flags |= os::FOF_NOERRORUI;
    return ShellFileOperation(os::FO_COPY, DoubleNulTerminated(strSourceFolder),
                              DoubleNulTerminated(strDestinationFolder), flags);
  } catch (...) {
    ErrorInfo error = r.LogCurrentException();
    // In silent mode every error is logged, cleared and reported as false.
    if (fSilent) {
      ClearCurrentError();
      return false;
    }
    // A denied copy is replaced by a more specific error when a read-only file can be found under
    // the destination. The search can itself raise, so the original error is pushed and popped
    // around it to survive.
    if (error.number == err::PermissionDenied) {
      CQdErrorObject saved;
      saved.Push(error);
      std::string readOnly;
      try {
        readOnly = GetFirstFileWithAttribute(strDestinationFolder, os::FILE_ATTRIBUTE_READONLY);
      } catch (...) {
      }
      saved.Pop(error);
      if (!readOnly.empty())
        fileaccess::RaiseLibraryError(kFileReadOnlyError, "brnFileReadOnlyError", {Variant(readOnly)});
    }
    // With no read-only file found, or for any other error, the original error is raised again.
    throw AutomationError(error);
  }
}

void CQdFileSystem::CopyFolderByFile(const std::string& strSourceFolder, const std::string& strDestinationFolder,
                                     bool fClearReadOnly) {
  Report r(kClassName, "CopyFolderByFile", logger_.get());
  r.Form(Report::LineForm::Comma);
  // Runs under GuardOr rather than Guard, the same form the silent paths in this file use.
  GuardOr(r, 0, [&] {
    r.At(1);
    if (!CheckFolderExists(strSourceFolder, true)) {
      Report note(kClassName, "CopyFolderByFile", logger_.get());
      note.EventType(QdEventInformation).CallerLevel(QdLogDetail);
      note.Log(std::string(kClassName) + ".CopyFolderByFile, Folder doesn't exist:" + strSourceFolder);
      return;
    }
    r.At(2);
    for (const fileaccess::FileEntry& file : fileaccess::ListFiles(strSourceFolder)) {
      // Skips links, devices, pipes and names containing a backslash, checked with lstat on the
      // host path.
      if (!CopiesEntry(file.name, file.path)) continue;
      r.At(3);
      // The read-only bit is cleared on the source file, not on the destination, before the copy.
      if (fClearReadOnly) {
        uint32_t attributes = fileaccess::GetAttributes(file.path);
        if (attributes & os::FILE_ATTRIBUTE_READONLY)
          fileaccess::SetAttributes(file.path, attributes & ~os::FILE_ATTRIBUTE_READONLY);
      }
      r.At(4);
      // The destination is the file's path with the source folder text replaced, without regard to
      // case, by the destination folder text. The callback runs only when a callback is set and
      // the copy returned true.
      if (CopyFileFSO(file.path, ReplaceNoCase(file.path, strSourceFolder, strDestinationFolder)) && fileCopied_)
        fileCopied_(file.path);
    }
    r.At(5);
    for (const fileaccess::FileEntry& folder : fileaccess::ListFolders(strSourceFolder)) {
      if (!CopiesEntry(folder.name, folder.path)) continue;
      // ConcatenatePath takes non-const references, so copies are passed to keep
      // strDestinationFolder and the entry's name unchanged for the next pass.
      std::string destination = strDestinationFolder;
      std::string name = folder.name;
      CopyFolderByFile(folder.path, ConcatenatePath(destination, name), fClearReadOnly);
    }
  });
}

// Takes only regular files and folders. The stat is expected to come from lstat, so a symbolic
// link shows as a link and is refused.
bool CQdFileSystem::CopiesEntry(const std::string& name, const struct stat& st) {
  return name.find('\\') == std::string::npos && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

bool CQdFileSystem::CopiesEntry(const std::string& name, const std::string& windowsPath) {
  if (name.find('\\') != std::string::npos) return false;
  struct stat st {};
  // A failed lstat, for example on an entry removed since the listing, also refuses the entry.
  return ::lstat(os::ToHostPath(windowsPath).c_str(), &st) == 0 && CopiesEntry(name, st);
}

// Writes the detail-level trace line and then runs the general copy with all of its path checks.
bool CQdFileSystem::CopyFileFSO(const std::string& strSource, const std::string& strDestination) {
  Report trace(kClassName, "CopyFileFSO", logger_.get());
  trace.EventType(QdEventInformation).CallerLevel(QdLogDetail);
  trace.Log(std::string(kClassName) + ".CopyFileFSO, Source:" + strSource + " , Destination:" + strDestination);
  return CopyFileBody(strSource, strDestination, false);
}

// Fast route for a plain file when the caller already knows the host paths. Only when it does not
// apply, or when the platform copy fails, does the general routine run.
bool CQdFileSystem::CopyFileFSO(const std::string& strSource, const std::string& strDestination,
                                const std::string& sourceHost, const std::string& destinationHost) {
  Report trace(kClassName, "CopyFileFSO", logger_.get());
  trace.EventType(QdEventInformation).CallerLevel(QdLogDetail);
  trace.Log(std::string(kClassName) + ".CopyFileFSO, Source:" + strSource + " , Destination:" + strDestination);
  // A plain file over a plain file or into an existing folder: the checks below are the
  // general routine's, made on the known host paths. Anything else takes the general way.
  struct stat source {
  }, destination{}, folder{};
  // The source must exist on the host and must not be a folder.
  bool plain = !strSource.empty() && ::stat(sourceHost.c_str(), &source) == 0 && !S_ISDIR(source.st_mode);
  if (plain && ::stat(destinationHost.c_str(), &destination) == 0) {
    plain = !S_ISDIR(destination.st_mode);
  } else if (plain) {
    // Everything before the last '/' is the parent; "/m/app/x.dll" gives "/m/app". With no '/',
    // the whole text stays and its stat has just failed, so the plain route is refused.
    std::string parent = destinationHost.substr(0, destinationHost.find_last_of('/'));
    // errno is read right after the destination stat: only a destination that does not exist,
    // inside an existing folder, qualifies.
    plain = errno == ENOENT && ::stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
  }
  if (!plain) return CopyFileBody(strSource, strDestination, false);
  if (IsSamePath(strSource, strDestination)) return false;
  // st_ino is still zero when the destination stat failed, so only an existing destination with
  // the same device and inode is refused.
  if (destination.st_ino != 0 && destination.st_dev == source.st_dev && destination.st_ino == source.st_ino)
    return false;  // another spelling of the same file
  const uint32_t code = os::CopyFile(sourceHost, destinationHost, false, true, true);
  if (code == 0) {
    // Success removes any code recorded earlier for this destination.
    copyFailures_.erase(destinationHost);
    return true;
  }
  copyFailures_[destinationHost] = code;  // kept for the run's summary if the general way fails too
  // CopyFileBody reports a failure by raising, which skips the erase below. The code therefore
  // stays for CopyFailure, and is erased only when the general way returns.
  const bool copied = CopyFileBody(strSource, strDestination, true);  // reports the failure as usual
  copyFailures_.erase(destinationHost);
  return copied;
}

// Returns the Win32 code recorded for the destination, or 0 when none is recorded.
uint32_t CQdFileSystem::CopyFailure(const std::string& destinationHost) const {
  auto it = copyFailures_.find(destinationHost);
  return it == copyFailures_.end() ? 0 : it->second;
}

bool CQdFileSystem::CopyFileBody(const std::string& strSource, const std::string& strDestination, bool pathsCompared) {
  Report r("basFileSystem", "CopyFileFSO", logger_.get());
  r.Form(Report::LineForm::Comma);
  r.Details("Source:" + strSource + " , Destination:" + strDestination);
  try {
    r.At(2);
    // A source with wildcards is name-checked, with wildcards allowed only in the source, and
    // handed whole to the scripting object's copy.
    if (strSource.find_first_of("?*") != std::string::npos) {
      fileaccess::HostPathOf(strSource, true);
      fileaccess::HostPathOf(strDestination);
      fso_->CopyFile(strSource, strDestination, true);
      return false;
    }
    r.At(3);
    // Skipped when the fast route in the overload above has already compared both paths.
    if (!pathsCompared) {
      if (strSource.empty() || IsSamePath(strSource, strDestination)) return false;
      // Another spelling of the same file (a link, dots): deleting the destination would lose the source.
      if (fileaccess::IsSameExistingFile(strSource, strDestination)) return false;
    }
    r.At(4);
    // The existing destination is replaced only by a complete copy: the platform copy writes beside it and
    // renames over it, so a source that is missing or cannot be read leaves the destination as it was. A
    // link as destination is replaced by the copy, never written through.
    bool replace = CheckFileExists(strDestination, true) && fileaccess::FileExists(strSource);
    // A new destination gets its folder chain created first. An existing one whose source is
    // missing also takes the scripting copy, which then raises.
    if (!replace) {
      std::string folder, name, ext;
      SplitFilePath(strDestination, folder, name, ext);
      if (!folder.empty() && !CheckFolderExists(folder, true)) CreateFolder(folder);
    }
    r.At(5);
    std::filesystem::path source = fileaccess::HostPathOf(strSource);  // names Windows refuses fail here
    std::filesystem::path destination = fileaccess::HostPathOf(strDestination);
    // The scripting copy handles new destinations. Replacing an existing file uses the platform
    // copy, and its Win32 code is raised as the mapped runtime error.
    if (!replace) {
      fso_->CopyFile(strSource, strDestination, true);
    } else if (uint32_t code = os::CopyFile(source, destination, false, true, true)) {
      fileaccess::RaiseFileError(code);
    }
    return true;
  } catch (...) {
    // Any failure is logged, cleared and raised again as the library copy error, with source,
    // destination and the original description as arguments. The original source is kept.
    ErrorInfo failed = r.LogCurrentException();
    ClearCurrentError();
    fileaccess::RaiseLibraryError(kCopyingFileError, "brnCopyingFileError",
                                  {Variant(strSource), Variant(strDestination), Variant(failed.description)},
                                  failed.source);
  }
}

std::string CQdFileSystem::GetBackupPostfix() {
  Report r(kClassName, "GetBackupPostfix", logger_.get());
  return GuardOr(r, std::string(), [&] {
    DateTimeParts now = SplitOleDate(Now());
    // Builds "_" + year + "-" + month + "-" + day + "_" + hour + "." + minute + "." + second +
    // ".bak", with every part after the year padded to two digits. On error the result is the
    // empty string.
    return "_" + std::to_string(now.year) + "-" + TwoDigits(now.month) + "-" + TwoDigits(now.day) + "_" +
           TwoDigits(now.hour) + "." + TwoDigits(now.minute) + "." + TwoDigits(now.second) + ".bak";
  });
}

// strBackupFile works both ways. When it is empty, a name is built and written back, so the caller
// learns where the copy went. A missing source gives false and leaves it as it was.
bool CQdFileSystem::BackupFile(const std::string& strFileToBackup, std::string& strBackupFile) {
  Report r(kClassName, "BackupFile", logger_.get());
  return Guard(r, [&] {
    if (!CheckFileExists(strFileToBackup, true)) return false;
    if (strBackupFile.empty()) {
      std::string folder, name, ext;
      SplitFilePath(strFileToBackup, folder, name, ext);
      // The default backup goes into a "Backup" subfolder beside the file, created when missing,
      // and takes the split name plus the time postfix.
      std::string backupFolder = folder, sub = "Backup";
      backupFolder = ConcatenatePath(backupFolder, sub);
      if (!CheckFolderExists(backupFolder, true)) CreateFolder(backupFolder);
      std::string file = name;
      strBackupFile = ConcatenatePath(backupFolder, file) + GetBackupPostfix();
    }
    return CopyFileFSO(strFileToBackup, strBackupFile);
  });
}

bool CQdFileSystem::BackupFolder(const std::string& strFolderToBackup, std::string& strBackupFolder) {
  Report r(kClassName, "BackupFolder", logger_.get());
  return Guard(r, [&] {
    if (!CheckFolderExists(strFolderToBackup, true)) return false;
    if (strBackupFolder.empty()) {
      std::string folder = strFolderToBackup;
      // The trailing separator is dropped so the postfix extends the folder's own name. "C:\App\"
      // becomes a sibling folder "C:\App" followed by the postfix.
      if (!folder.empty() && folder.back() == '\\') folder.pop_back();
      strBackupFolder = folder + GetBackupPostfix();
    }
    return CopyFolder(strFolderToBackup, strBackupFolder, true, false);
  });
}

bool CQdFileSystem::Rename(const std::string& strOldPathName, const std::string& strNewPathName, bool fSilent) {
  // An empty old or new name returns false before anything is logged.
  if (strOldPathName.empty() || strNewPathName.empty()) return false;
  Report r(kClassName, "RenameFile", logger_.get());
  r.Details("Old: " + strOldPathName + " New: " + strNewPathName);
  auto body = [&] {
    uint32_t attributes = fileaccess::GetAttributes(strOldPathName);
    // Only attributes equal to the read-only bit alone are refused. Read-only combined with
    // another bit, such as archive, goes ahead.
    if (attributes == os::FILE_ATTRIBUTE_READONLY)
      fileaccess::RaiseLibraryError(kFileReadOnlyError, "brnFileReadOnlyError", {Variant(strOldPathName)});
    Report note(kClassName, "Rename", logger_.get());
    note.CallerLevel(QdLogDetail);
    // Folders and files use the move routines: an existing destination fails with 58, and a move
    // across volumes copies first. Anything else goes through the Name statement and leaves a note
    // in the log.
    if (fileaccess::FolderExists(strOldPathName)) {
      fileaccess::MoveFolder(strOldPathName, strNewPathName);
    } else if (fileaccess::FileExists(strOldPathName)) {
      fileaccess::MoveFile(strOldPathName, strNewPathName);
    } else {
      fileaccess::RenamePath(strOldPathName, strNewPathName);
      note.Log(std::string(kClassName) +
               " Had to use the old Rename procedure, which may not support encoded characters.");
    }
    LogRenamed(strOldPathName, strNewPathName);
    return true;
  };
  // Silent calls fall back to false on any error. Other calls raise through Guard.
  if (fSilent) return GuardOr(r, false, body);
  return Guard(r, body);
}

bool CQdFileSystem::Rename(const std::string& strOldPathName, const std::string& strNewPathName, bool fSilent,
                           const std::string& oldHost, const std::string& newHost) {
  // A plain file, not read-only alone, or a link (renamed as a link, whatever it names),
  // renamed within its file system: what the general routine does for it. Anything else
  // goes the general way, which reports it.
  uint32_t attributes = 0;
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link is renamed as a link even when its target
  // is missing.
  bool present = !strOldPathName.empty() && !strNewPathName.empty() && ::lstat(oldHost.c_str(), &st) == 0;
  bool link = present && S_ISLNK(st.st_mode);
  // The && chain tries renameat2 only after every check passes. RENAME_NOREPLACE makes an existing
  // destination fail, and so does a move to another file system. Either failure, or any refused
  // check, falls through to the general routine, which raises or reports the matching error.
  if (present && !S_ISDIR(st.st_mode) &&
      (link || (os::GetDosAttributes(oldHost, attributes) == 0 && attributes != os::FILE_ATTRIBUTE_READONLY)) &&
      ::renameat2(AT_FDCWD, oldHost.c_str(), AT_FDCWD, newHost.c_str(), RENAME_NOREPLACE) == 0) {
    os::FileOperationDone();
    // Both routes write the same log line through LogRenamed.
    LogRenamed(strOldPathName, strNewPathName);
    return true;
  }
  return Rename(strOldPathName, strNewPathName, fSilent);
}

void CQdFileSystem::LogRenamed(const std::string& strOldPathName, const std::string& strNewPathName) {
  Report note(kClassName, "Rename", logger_.get());
  note.CallerLevel(QdLogDetail);
  note.Log(std::string(kClassName) + ".Rename, Old: " + strOldPathName + " New: " + strNewPathName);
}

// Deletes through the shell operation with the files-only flag. An empty name returns false at
// once. The detail note is written whether or not the delete succeeded.
bool CQdFileSystem::DeleteFile(const std::string& strPathName, bool fSilent) {
  if (strPathName.empty()) return false;
  Report r(kClassName, "DeleteFile", logger_.get());
  r.Details("File: " + strPathName);
  auto body = [&] {
    uint32_t flags = os::FOF_SILENT | os::FOF_NOCONFIRMATION | os::FOF_FILESONLY;
    if (fSilent) flags |= os::FOF_NOERRORUI;
    bool result = ShellFileOperation(os::FO_DELETE, DoubleNulTerminated(strPathName), {}, flags);
    Report note(kClassName, "DeleteFile", logger_.get());
    note.CallerLevel(QdLogDetail);
    note.Log(std::string(kClassName) + ".DeleteFile, File: " + strPathName);
    return result;
  };
  if (fSilent) return GuardOr(r, false, body);
  return Guard(r, body);
}

// Returns the text "True" on success, including when the folder is already missing. A silent
// failure returns an empty string. strFolder is passed by reference and loses its trailing
// separator when the folder exists.
std::string CQdFileSystem::DeleteFolder(std::string& strFolder, bool fSilent) {
  Report r(kClassName, "DeleteFolder", logger_.get());
  auto body = [&] {
    // Checked on the text as given: "\\" alone is the host root when the current folder is a host path.
    if (os::IsRootPath(strFolder)) fileaccess::RaiseFileError(os::ERROR_FILE_NOT_FOUND);
    if (CheckFolderExists(strFolder, true)) {
      // Trimmed only after the existence check, so the caller's text changes only when a delete is
      // attempted.
      if (!strFolder.empty() && strFolder.back() == '\\') strFolder.pop_back();
      fileaccess::DeleteFolder(strFolder, true);
    }
    return std::string("True");
  };
  // The silent route runs the body directly so it can log, clear and return empty text instead of
  // using a boolean fallback.
  if (!fSilent) return Guard(r, body);
  try {
    return body();
  } catch (...) {
    r.LogCurrentException();
    ClearCurrentError();
    return {};
  }
}

namespace {

// Walks a list separated by ';'. Empty items and missing items are skipped, and "a;;b;" yields
// "a", "", "b", "". A root path, or any error, ends the whole walk with a message box and false.
// Items before it stay deleted.
template <class Exists, class Delete>
bool DeleteList(const std::string& list, const char* operation, Exists exists, Delete remove) {
  try {
    size_t start = 0;
    // The <= lets a trailing ';' produce one final empty item, which the checks then skip.
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!item.empty() && os::IsRootPath(item)) fileaccess::RaiseFileError(os::ERROR_FILE_NOT_FOUND);
      if (!item.empty() && exists(item)) remove(item);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return true;
  } catch (...) {
    ErrorInfo e = ErrorFromCurrentException(CQdFileSystem::kClassName);
    ClearCurrentError();
    basErrorHandling::ShowMessageBox(basErrorHandling::DeleteListErrorText(operation, e));
    return false;
  }
}

}  // namespace

bool CQdFileSystem::DeleteFolders(const std::string& strFolders) {
  return DeleteList(
      strFolders, "DeleteFolders", [](const std::string& p) { return fileaccess::FolderExists(p); },
      [](const std::string& p) { fileaccess::DeleteFolder(p, true); });
}

bool CQdFileSystem::DeleteFiles(const std::string& strFiles) {
  return DeleteList(
      strFiles, "DeleteFiles", [](const std::string& p) { return fileaccess::FileExists(p); },
      [](const std::string& p) { fileaccess::DeleteFile(p, true); });
}

// A missing folder gives false and leaves fsoFiles untouched. Otherwise the list is cleared and
// refilled with the full paths of the folder's files.
bool CQdFileSystem::GetFiles(const std::string& strDirectory, std::vector<std::string>& fsoFiles) {
  Report r(kClassName, "GetFiles", logger_.get());
  return Guard(r, [&] {
    if (!CheckFolderExists(strDirectory, true)) return false;
    fsoFiles.clear();
    for (const fileaccess::FileEntry& file : fileaccess::ListFiles(strDirectory)) fsoFiles.push_back(file.path);
    return true;
  });
}

// Returns a one-based array of the folder's file names. A missing folder, where ListFiles raises
// 76, gives an empty Variant through the GuardOr fallback. So does an empty folder.
Variant CQdFileSystem::GetFilesSortedArray(const std::string& strFolder, int32_t lngSortMode) {
  Report r(kClassName, "GetFilesSortedArray", logger_.get());
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, Variant(), [&] {
    r.At(1);
    std::vector<fileaccess::FileEntry> files = fileaccess::ListFiles(strFolder);
    const int32_t count = static_cast<int32_t>(files.size());
    if (count == 0) return Variant();
    r.At(2);
    auto names = SafeArray::CreateVector(count, 1);
    // times is indexed like names, from 1 to count, and slot 0 stays unused.
    std::vector<double> times(count + 1);
    for (int32_t i = 1; i <= count; ++i) {
      names->At(i) = Variant(files[i - 1].name);
      times[i] = files[i - 1].modified;
    }
    Variant result(names);
    // Each position j takes the newest of the rest, and the times move with the names. Times 5, 9,
    // 7 become 9, 5, 7 after j=1 and 9, 7, 5 after j=2.
    if (lngSortMode == 2) {
      r.At(3);
      for (int32_t j = 1; j < count; ++j)
        for (int32_t k = j + 1; k <= count; ++k)
          if (times[k] > times[j]) {
            std::swap(names->At(j), names->At(k));
            std::swap(times[j], times[k]);
          }
    } else {
      r.At(4);
      int32_t first = -1, last = -1;
      QdArrMgr_SortArray(result, first, last);
    }
    return result;
  });
}

// Returns the first file in listing order whose attributes share any bit with the mask, or an
// empty string when none does.
std::string CQdFileSystem::FindFileInFiles(const std::string& folder, uint32_t mask) {
  Report r(kClassName, "FindFileInFiles", logger_.get());
  return Guard(r, [&]() -> std::string {
    for (const fileaccess::FileEntry& file : fileaccess::ListFiles(folder))
      if (fileaccess::GetAttributes(file.path) & mask) return file.path;
    return {};
  });
}

// Depth first: a folder's own files are searched before its subfolders, and subfolders in listing
// order. The first match ends the search.
std::string CQdFileSystem::FindFileInFolders(const std::string& folder, uint32_t mask) {
  Report r(kClassName, "FindFileInFolders", logger_.get());
  return Guard(r, [&]() -> std::string {
    std::string found = FindFileInFiles(folder, mask);
    if (!found.empty()) return found;
    for (const fileaccess::FileEntry& sub : fileaccess::ListFolders(folder)) {
      found = FindFileInFolders(sub.path, mask);
      if (!found.empty()) return found;
    }
    return {};
  });
}

// A missing folder gives an empty string without raising.
std::string CQdFileSystem::GetFirstFileWithAttribute(const std::string& strFolder, int32_t lngAttributeMask) {
  Report r(kClassName, "GetFirstFileWithAttribute", logger_.get());
  return Guard(r, [&]() -> std::string {
    if (!CheckFolderExists(strFolder, true)) return {};
    return FindFileInFolders(strFolder, static_cast<uint32_t>(lngAttributeMask));
  });
}

// A malformed or empty name gives false without probing. Only a sharing violation on an exclusive
// open counts as open; a missing file or any other error gives false.
bool CQdFileSystem::IsFileOpen(const std::string& strFileName) {
  if (fileaccess::CheckWindowsName(strFileName) != 0 || strFileName.empty()) return false;
  return os::ProbeExclusiveOpen(os::ToHostPath(strFileName)) == os::ERROR_SHARING_VIOLATION;
}

// Both files must exist. Equal sizes alone are enough without StringentCheck; with it, the
// contents are compared in 64 KiB blocks. Any error gives false.
bool CQdFileSystem::AreFilesTheSame(const std::string& File1, const std::string& File2, bool StringentCheck) {
  try {
    if (!fileaccess::FileExists(File1) || !fileaccess::FileExists(File2)) return false;
    std::ifstream a(fileaccess::HostPathOf(File1), std::ios::binary),
        b(fileaccess::HostPathOf(File2), std::ios::binary);
    if (!a || !b) return false;
    a.seekg(0, std::ios::end);
    b.seekg(0, std::ios::end);
    if (a.tellg() != b.tellg()) return false;
    if (!StringentCheck) return true;
    a.seekg(0);
    b.seekg(0);
    char bufferA[65536], bufferB[65536];
    // The last block is usually short. A short read sets failbit on the stream and ends the loop,
    // but only after that partial block has been compared by its count.
    while (a && b) {
      a.read(bufferA, sizeof bufferA);
      b.read(bufferB, sizeof bufferB);
      if (a.gcount() != b.gcount() || std::memcmp(bufferA, bufferB, static_cast<size_t>(a.gcount())) != 0) return false;
    }
    return true;
  } catch (...) {
    ClearCurrentError();
    return false;
  }
}

std::string CQdFileSystem::GetFileNameDialog(const std::string& strFilter, const std::string& strExtention,
                                             int32_t lngType, int64_t, const std::string& strTitle,
                                             const std::string& strInitialDirectory) {
  Report r(kClassName, "GetFileNameDialog", logger_.get());
  return GuardOr(r, std::string(), [&]() -> std::string {
    // 1 asks for a save dialog and 2 for an open dialog. Any other type returns an empty string
    // without a dialog. The owner handle is ignored.
    if (lngType != 1 && lngType != 2) return {};
    ui::PathDialogRequest request;
    request.kind = lngType == 1 ? ui::PathDialogKind::SaveFile : ui::PathDialogKind::OpenFile;
    request.title = strTitle;
    request.filter = strFilter;
    request.defaultExtension = strExtention;
    request.initialFolder = strInitialDirectory;
    std::string chosen = ui::AskForPath(request);
    if (chosen.size() > 255) chosen.resize(255);  // the dialog's buffer
    // The chosen path is passed through QdStrMan_GetNullTerminatedString and then trimmed. On
    // error GuardOr returns an empty string.
    return QdStrMan_Trim(QdStrMan_GetNullTerminatedString(chosen));
  });
}

std::string CQdFileSystem::GetFolderDialog(int64_t, const std::string& Title) {
  Report r(kClassName, "GetFolderDialog", logger_.get());
  return Guard(r, [&] {
    ui::PathDialogRequest request;
    request.kind = ui::PathDialogKind::Folder;
    request.title = Title;
    std::string chosen = ui::AskForPath(request);
    // Cut to 511 characters. Unlike the file dialog, the result is not trimmed, and errors go
    // through Guard.
    if (chosen.size() > 511) chosen.resize(511);
    return QdStrMan_GetNullTerminatedString(chosen);
  });
}

// The owner handle and the options are ignored. Only the title and the starting folder reach the
// dialog.
std::string CQdFileSystem::GetFolderDialogEx(int64_t, const std::string& Title, const std::string& strInitialFolder,
                                             int32_t) {
  Report r(kClassName, "GetFolderDialogEx", logger_.get());
  return Guard(r, [&] {
    ui::PathDialogRequest request;
    request.kind = ui::PathDialogKind::Folder;
    request.title = Title;
    request.initialFolder = strInitialFolder;
    std::string chosen = ui::AskForPath(request);
    if (chosen.size() > 511) chosen.resize(511);
    return QdStrMan_GetNullTerminatedString(chosen);
  });
}

}  // namespace qd

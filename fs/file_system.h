#pragma once
// CQdFileSystem: the file-system services of the setup program and the macro
// host. Windows paths in, real files changed through the machine prefix
// (platform/os/paths.h). Path texts are compared without regard to case and
// are not normalised beyond what each operation says.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/error_handling.h"
#include "common/event_logger.h"
#include "common/log_file_system.h"
#include "fs/copy_plan.h"
#include "fs/file_access.h"
#include "platform/automation/ref.h"
#include "platform/automation/variant.h"
#include "platform/scripting/file_system_object.h"

namespace qd {

// Numbers n of the library errors raised here (object-error base + n).
inline constexpr int32_t kCouldNotGetAvailableDiskSpaceError = basErrorHandling::brnCouldNotGetAvailableDiskSpace;
inline constexpr int32_t kPathNotFoundError = basErrorHandling::brnPathNotFound;
inline constexpr int32_t kFileNotFoundError = basErrorHandling::brnFileNotFound;
inline constexpr int32_t kFileReadOnlyError = basErrorHandling::brnFileReadOnly;
inline constexpr int32_t kCopyingFileError = basErrorHandling::brnCopyingFile;

// Also the file operations of the log-file manager (common/log_file_system.h).
class CQdFileSystem : public ILogFileSystem {
 public:
  static constexpr const char* kClassName = "CQdFileSystem";

  CQdFileSystem();
  ~CQdFileSystem() override;
  CQdFileSystem(const CQdFileSystem&) = delete;
  CQdFileSystem& operator=(const CQdFileSystem&) = delete;

  // --- paths, drives and UNC names ---------------------------------------

  std::string ConcatenatePath(std::string& strFirstPath, std::string& strSecondPath);
  void SplitFilePath(const std::string& strFullFileName, std::string& strPath, std::string& strFileName,
                     std::string& strExt);
  std::string AddPathToDir(const std::string& strLocation);
  std::string GetFileName(const std::string& strFileName) override;
  bool IsUNCPath(const std::string& strPath);
  std::string GetMachineNameFromUNC(const std::string& strUncPath);
  std::string GetShareNameFromUNC(const std::string& strUncPath);
  std::string GetMappedNetDrive(const std::string& strDriveLetter);
  std::string ConvertToUNC(const std::string& strNonUNCFilePath, const std::string& strComputerName);
  std::string GetUNCPath(const std::string& strNonUNCFilePath);
  std::string GetLocalPath(std::string& strUNCFilePath, const std::string& strDefaultPath);
  bool IsSameComputer(const std::string& strComputer1, const std::string& strComputer2);
  bool IsSamePath(const std::string& strPath1, const std::string& strPath2);
  bool IsValidFileName(const std::string& strFileName, std::string& strInvalidCharSet, std::string& strInvalidCharFound,
                       const std::string& strCharDelimiter);
  std::string EscapeFileName(const std::string& strFileName, std::string& strInvalidCharSet,
                             const std::string& strInvalidCharFound, const std::string& strCharDelimiter) override;
  std::string GetSysDrive();
  std::string GetProgramFilesFolder();
  std::string GetCommonFilesFolder();
  std::string GetHalvornCommonFolder();
  // Bytes available to the current user on the volume of the path.
  double GetDiskFreeSpace(const std::string& strPathName);

  // --- file and folder operations -----------------------------------------

  bool CheckFolderExists(const std::string& strPath, bool fSilent) override;
  bool CheckFileExists(const std::string& strFileName, bool fSilent) override;
  bool CreateFolder(const std::string& strPathName) override;
  bool CopyFolder(const std::string& strSourceFolder, const std::string& strDestinationFolder, bool fOverwriteFiles,
                  bool fSilent);
  void CopyFolderByFile(const std::string& strSourceFolder, const std::string& strDestinationFolder,
                        bool fClearReadOnly);
  bool CopyFileFSO(const std::string& strSource, const std::string& strDestination);
  // Whether a folder copy takes a source entry: never a symbolic link, a device or a pipe, and
  // never a name holding a backslash (which the Windows paths would read as folders).
  static bool CopiesEntry(const std::string& name, const struct stat& st);
  static bool CopiesEntry(const std::string& name, const std::string& windowsPath);
  // A folder read once for CopyFolderByFile (fs/copy_plan.h), and the walks that use it:
  // the same copies, checks, log lines and errors, with the host paths the plan resolved.
  CopyPlanFolder PlanFolderCopy(const std::string& strSourceFolder, const std::string& strDestinationFolder);
  void CopyFolderByFile(const CopyPlanFolder& plan, bool fClearReadOnly);
  // Called with the source (Windows path) of each file CopyFolderByFile has copied.
  void OnFileCopied(std::function<void(const std::string& source)> callback) { fileCopied_ = std::move(callback); }
  bool CopyFileFSO(const std::string& strSource, const std::string& strDestination, const std::string& sourceHost,
                   const std::string& destinationHost);
  // Why the last copy onto `destinationHost` by the call above failed, as a Win32 code
  // (ERROR_DISK_FULL for a full disk); 0 when it did not fail or was not tried.
  uint32_t CopyFailure(const std::string& destinationHost) const;
  bool BackupFile(const std::string& strFileToBackup, std::string& strBackupFile) override;
  bool BackupFolder(const std::string& strFolderToBackup, std::string& strBackupFolder);
  std::string GetBackupPostfix();
  bool Rename(const std::string& strOldPathName, const std::string& strNewPathName, bool fSilent);
  // Rename of a file whose host paths the caller knows (a plan's destination and its backup name).
  bool Rename(const std::string& strOldPathName, const std::string& strNewPathName, bool fSilent,
              const std::string& oldHost, const std::string& newHost);
  bool DeleteFile(const std::string& strPathName, bool fSilent) override;
  std::string DeleteFolder(std::string& strFolder, bool fSilent);
  bool DeleteFolders(const std::string& strFolders);
  bool DeleteFiles(const std::string& strFiles);
  // The full paths of the files directly in the folder, in listing order.
  bool GetFiles(const std::string& strDirectory, std::vector<std::string>& fsoFiles) override;
  // Names of the files directly in the folder, indexed 1 to N: newest first
  // for mode 2, else ascending by character codes. Empty on failure.
  Variant GetFilesSortedArray(const std::string& strFolder, int32_t lngSortMode);
  std::string GetFirstFileWithAttribute(const std::string& strFolder, int32_t lngAttributeMask);
  bool IsFileOpen(const std::string& strFileName);
  bool AreFilesTheSame(const std::string& File1, const std::string& File2, bool StringentCheck);
  std::string GetFileNameDialog(const std::string& strFilter, const std::string& strExtention, int32_t lngType,
                                int64_t hWndOwnerFormHandle, const std::string& strTitle,
                                const std::string& strInitialDirectory);
  std::string GetFolderDialog(int64_t hWndFormHandle, const std::string& Title);
  std::string GetFolderDialogEx(int64_t hWndFormHandle, const std::string& Title, const std::string& strInitialFolder,
                                int32_t lngOptions);

  CQdEventLogger& Logger() noexcept { return *logger_; }

 private:
  bool IsFolder(const std::string& strPath);
  void FillCopyPlan(CopyPlanFolder& plan);
  // The copy after the trace line; pathsCompared skips the checks for one file under two names.
  bool CopyFileBody(const std::string& strSource, const std::string& strDestination, bool pathsCompared);
  void LogRenamed(const std::string& strOldPathName, const std::string& strNewPathName);
  std::string DriveLetter(const std::string& strDrive);
  bool ShellFileOperation(uint32_t function, const std::string& from, const std::string& to, uint32_t flags);
  std::string FindFileInFolders(const std::string& folder, uint32_t mask);
  std::string FindFileInFiles(const std::string& folder, uint32_t mask);

  Ref<scripting::FileSystemObject> fso_;
  std::unique_ptr<CQdEventLogger> logger_;
  std::function<void(const std::string&)> fileCopied_;
  std::unordered_map<std::string, uint32_t> copyFailures_;  // destination host path -> Win32 code
  int32_t instance_ = 0;
};

}  // namespace qd

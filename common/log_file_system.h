#pragma once
// ILogFileSystem: the file operations CQdLogFileMgr works through. They are the
// file-system services' own (CQdFileSystem of fs/, same names and meaning), but
// fs/ sits above this library: it implements this view and installs a factory
// of it before the program starts, so the manager keeps using the services
// without this library linking them.

#include <memory>
#include <string>
#include <vector>

namespace qd {

class ILogFileSystem {
 public:
  virtual ~ILogFileSystem() = default;

  virtual std::string GetFileName(const std::string& strFileName) = 0;
  virtual std::string EscapeFileName(const std::string& strFileName, std::string& strInvalidCharSet,
                                     const std::string& strInvalidCharFound, const std::string& strCharDelimiter) = 0;
  virtual bool CheckFolderExists(const std::string& strPath, bool fSilent) = 0;
  virtual bool CheckFileExists(const std::string& strFileName, bool fSilent) = 0;
  virtual bool CreateFolder(const std::string& strPathName) = 0;
  virtual bool BackupFile(const std::string& strFileToBackup, std::string& strBackupFile) = 0;
  virtual bool DeleteFile(const std::string& strPathName, bool fSilent) = 0;
  virtual bool GetFiles(const std::string& strDirectory, std::vector<std::string>& fsoFiles) = 0;
};

using LogFileSystemFactory = std::unique_ptr<ILogFileSystem> (*)();

// Set once, by the file-system services; until then the manager's operations
// fail (429, the component cannot be created) and give their neutral results.
void SetLogFileSystemFactory(LogFileSystemFactory factory) noexcept;
LogFileSystemFactory GetLogFileSystemFactory() noexcept;

}  // namespace qd

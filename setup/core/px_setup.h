#pragma once
// The update of one installation: the settings of the package, the product's names
// and builds, the operator's questions, and the steps the sequence runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/variant.h"
#include "setup/core/ini_file.h"
#include "setup/core/special_folder.h"

namespace qd {

class CQdFileSystem;
struct CopyPlanFile;
struct CopyPlanFolder;
class CQdSQLSvrSimple;
class TalvoVersion;

namespace scripting {
class Folder;
}

// A backup the copy of one payload folder made (or failed to make) of an installed file.
struct InstalledBackup {
  std::string file;          // the installed file's Windows path, for the summary
  std::string originalHost;  // the installed file
  std::string backupHost;
  bool renamed = false;       // renamed to its backup: the name is free until the copy writes it
  std::string unsavedReason;  // not empty: no backup could be made, for this reason
};

class PxSetup {
 public:
  static constexpr const char* kClassName = "PxSetup";
  static constexpr const char* kSection = "Options";

  PxSetup();
  ~PxSetup();
  PxSetup(const PxSetup&) = delete;
  PxSetup& operator=(const PxSetup&) = delete;

  // Binds "setup.ini" in the package folder.
  void Init();

  // --- command line and mode -------------------------------------------------
  // The arguments of the text (the program's own command line when empty), at most
  // maxIndex + 1 of them, as an array from 0; Empty when there are none.
  Variant GetCommandLine(int32_t lngMaxIndex = 10, const std::string& strCommandLine = {});
  Variant GetCommandLineArgument(const Variant& varArguments, const std::string& strName);
  int32_t SetupMode();

  // --- settings, names and builds ---------------------------------------------
  IniFile& Settings() noexcept { return ini_; }
  CQdSpecialFolder& SpecialFolders() noexcept { return *folders_; }
  CQdFileSystem& FileSystem() noexcept { return *fs_; }
  std::string PackageFolder() const;
  std::string GetProductName();
  std::string GetProductShortName();
  std::string GetBuildNumber();
  // A settings key read as a number (empty or not a number: 0).
  int32_t GetIntegerValue(const std::string& strKey);
  bool CheckRequiredVersion(TalvoVersion& version);

  // --- what the operator is shown ----------------------------------------------
  bool DisplayWelcomeMessage();
  bool DisplayStopServicesMessage();
  void DisplayStartServicesMessage();
  void DisplayNetFrameworkMessage();
  // Step 12: whether this is the last setup of a chain (asked in mode 4).
  bool IsLastSetup();
  void DisplayUpdatedMessage();

  // --- steps of the update ----------------------------------------------------
  // The package's SQL scripts of event 1 (before the copy) or 2 (at the end).
  bool RunSQLScripts(const std::string& strServerFolder, int32_t lngEvent);
  // The largest SQL script run; a larger one, or one that is not a regular file, is not
  // run and is reported as a problem of the run.
  static constexpr std::uintmax_t kMaxSqlScriptBytes = std::uintmax_t{32} << 20;
  // The largest session file (brnsession.xml) read for the SQL Server's name.
  static constexpr std::uintmax_t kMaxSessionFileBytes = std::uintmax_t{1} << 20;
  // One script, once for every project made from the template it names; true when every
  // statement of the last project ran.
  bool RunSQLScript(const std::string& strFile, const std::string& strServerFolder);
  // The SQL Server named by the server folder's "brnsession.xml" (empty when none).
  std::string GetSQLServerName(const std::string& strServerFolder);
  // The template a script's first "USE" line names ("USE [Alpha01_Dat]" gives "Alpha").
  std::string GetProjFromSQL(const std::string& strScript);
  // The projects made from the template, as the catalogue lists them; the template itself
  // when it has none.
  std::vector<std::string> GetProjsFromBase(const std::string& strTemplate, CQdSQLSvrSimple& server);
  bool DeleteFolders();
  bool DeleteFiles();
  void DeleteWinScheduledTasks();
  bool SetupServerFiles(const std::string& strPackageFolder, const std::string& strServerFolder,
                        const std::string& strToolsFolder);
  bool SetupCommonFiles(const std::string& strPackageFolder, const std::string& strCommonFolder,
                        const std::string& strToolsFolder);
  bool SetupToolsFiles(const std::string& strPackageFolder, const std::string& strToolsFolder);
  bool CopyKLDFiles(const std::string& strPackageFolder, const std::string& strToolsFolder);
  bool SetupSystemFiles(const std::string& strPackageFolder, const std::string& strSystemFolder,
                        const std::string& strToolsFolder);
  bool RunExtApp(bool fAtEnd, const std::string& strSuffix);
  bool RunAdditionalTasks();
  bool RunAppSetupTasks();
  bool GenerateAdminAndViews();

  // The SQL login's password once one has worked (kept for the whole run).
  std::string& RememberedSqlPassword() noexcept { return sqlPassword_; }

 private:
  // Shows a box with the product name as title.
  int32_t Ask(const std::string& strText, int32_t lngButtons);
  void StepRan(const char* step, const std::string& details = {});

  // File deployment (px_setup_deploy.cpp).
  void CopyFilesToFolder(const std::string& strSourceRoot, const std::string& strTargetRoot,
                         const std::string& strToolsFolder, bool fBackup, bool fRegister);
  void BackupFolderFiles(scripting::Folder& sourceFolder, const std::string& strTargetRoot,
                         const std::string& strSourceRoot, CQdFileSystem& fso);
  // The same walk over a folder read once (fs/copy_plan.h); keeps the plan's names current.
  void BackupFolderFiles(CopyPlanFolder& plan, const std::string& strTargetRoot, const std::string& strSourceRoot,
                         CQdFileSystem& fso);
  void BackUpIfChanged(const std::string& strPayloadFile, const std::string& strTargetRoot,
                       const std::string& strSourceRoot, CQdFileSystem& fso);
  // Renames an installed file to its dated backup name (copies it there when the rename fails).
  // With a plan, `installed` is the file's entry in it and the plan's folder learns the change.
  void BackUpInstalledFile(const std::string& strFile, CQdFileSystem& fso, CopyPlanFolder* folder = nullptr,
                           const CopyPlanFile* installed = nullptr);
  // Backs up every installed entry whose name equals the file's without regard to case; false
  // when they could not all be saved, and the file must then be left out of the copy.
  bool BackUpSameNameEntries(CopyPlanFolder& plan, const CopyPlanFile& file, const std::string& strCounterpart,
                             CQdFileSystem& fso);
  std::string GetBackupPostfix();
  bool PrepareCustomizedFiles(const std::string& strServerFolder);
  std::string GetKLDConsolePath();

  IniFile ini_;
  std::unique_ptr<CQdSpecialFolder> folders_;
  std::unique_ptr<CQdFileSystem> fs_;
  std::string productName_;
  std::string productShortName_;
  std::string sqlPassword_;
  int32_t setupMode_ = 0;
  std::vector<InstalledBackup> backups_;  // of the payload folder being copied
};

}  // namespace qd

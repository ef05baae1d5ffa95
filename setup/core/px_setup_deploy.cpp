// File deployment: obsolete folders and files, the five copy steps with the dated
// backups of the installed files they replace. Every change is written to the run's
// undo journal before it is made, and every file left uncopied or without its backup
// is recorded for the run's closing summary.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include <vector>

#include "base/text.h"
#include "base/text_compare.h"
#include "common/registry_access.h"
#include "common/report.h"
#include "fs/copy_plan.h"
#include "fs/file_access.h"
#include "fs/file_system.h"
#include "platform/automation/ole_date.h"
#include "platform/os/paths.h"
#include "platform/os/prefix.h"
#include "platform/scripting/file_objects.h"
#include "platform/ui/message_box.h"
#include "setup/core/deploy_journal.h"
#include "setup/core/error_box.h"
#include "setup/core/file_list.h"
#include "setup/core/px_setup.h"
#include "setup/core/run_summary.h"

namespace qd {
namespace {

constexpr const char* kClass = PxSetup::kClassName;
constexpr const char* kCrLf = "\r\n";

std::string Two(int32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

bool Stat(const std::string& hostPath, struct stat& st) { return ::lstat(hostPath.c_str(), &st) == 0; }

bool SameTime(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::string DescriptionOfCurrentError() {
  ErrorInfo e = ErrorFromCurrentException(kClass);
  ClearCurrentError();
  return e.description;
}

// One payload file the copy writes and its installed counterpart.
struct PlannedCopy {
  std::string target;
  std::string sourceHost;
  std::string targetHost;
};

// Follows the walk of CopyFolderByFile (files of a folder, then its subfolders, the
// counterpart named as it names it) and journals what the copy will create or
// overwrite without a backup, before the copy starts.
void PlanOneCopy(PlannedCopy copy, std::vector<PlannedCopy>& plan) {
  struct stat from {
  }, to{};
  if (!Stat(copy.targetHost, to)) {
    setup::JournalCreatedFile(copy.targetHost, copy.sourceHost);
  } else if (Stat(copy.sourceHost, from) && SameTime(from, to)) {
    setup::JournalOverwritten(copy.targetHost);
  }  // another time: its backup (or the failure to make one) is journalled already
  plan.push_back(std::move(copy));
}

void PlanCopy(const std::string& source, const std::string& target, std::vector<PlannedCopy>& plan) {
  struct stat st {};
  std::string targetFolderHost = os::ToHostPath(target);
  if (!Stat(targetFolderHost, st)) setup::JournalCreatedFolder(targetFolderHost);
  for (const fileaccess::FileEntry& file : fileaccess::ListFiles(source)) {
    std::string copied = ReplaceNoCase(file.path, source, target);
    PlanOneCopy({copied, os::ToHostPath(file.path), os::ToHostPath(copied)}, plan);
  }
  for (const fileaccess::FileEntry& folder : fileaccess::ListFolders(source))
    PlanCopy(folder.path, target + (target.empty() || target.back() == '\\' ? "" : "\\") + folder.name, plan);
}

// The same over a folder read once: the host paths come from the plan.
void PlanCopy(const CopyPlanFolder& folder, std::vector<PlannedCopy>& plan) {
  if (!folder.Resolved()) return PlanCopy(folder.source, folder.destination, plan);
  struct stat st {};
  if (!Stat(folder.destinationHost, st)) setup::JournalCreatedFolder(folder.destinationHost);
  for (const CopyPlanFile& file : folder.files) {
    if (file.Resolved()) PlanOneCopy({file.destination, file.sourceHost, file.destinationHost}, plan);
    else PlanOneCopy({file.destination, os::ToHostPath(file.source), os::ToHostPath(file.destination)}, plan);
  }
  for (const CopyPlanFolder& subfolder : folder.folders) PlanCopy(subfolder, plan);
}

// A copy leaves the counterpart with the payload file's size and modification time;
// any other counterpart was not copied (the reason is in the log).
void RecordFilesNotCopied(const std::vector<PlannedCopy>& plan) {
  for (const PlannedCopy& copy : plan) {
    struct stat from {
    }, to{};
    if (!Stat(copy.sourceHost, from)) continue;
    if (Stat(copy.targetHost, to) && to.st_size == from.st_size && SameTime(from, to)) continue;
    setup::RecordProblem("File not copied: " + copy.target + " (see the log)");
  }
}

// The folders of a target root that do not exist yet, outermost first.
void JournalMissingFolders(const std::string& folder) {
  std::vector<std::string> missing;
  struct stat st {};
  for (std::filesystem::path at = os::ToHostPath(folder); !at.empty() && !Stat(at.string(), st);
       at = at.parent_path()) {
    if (!missing.empty() && missing.back() == at.string()) break;
    missing.push_back(at.string());
  }
  if (!missing.empty()) setup::JournalInstallationFolder(missing.back());
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) setup::JournalCreatedFolder(*it);
}

// Why an entry of a deletion list is not used ("" when it is): only a full path (drive or
// UNC) naming an item inside the machine prefix, never a drive, share or the host's own file
// system (Z:), and without "." or ".." components.
std::string UnusableDeletionEntry(const std::string& item) {
  const bool unc = item.size() > 2 && item[0] == '\\' && item[1] == '\\';
  const bool drive = item.size() > 2 && std::isalpha(static_cast<unsigned char>(item[0])) && item[1] == ':' &&
                     (item[2] == '\\' || item[2] == '/');
  if (!unc && !drive) return "not a full path";
  if (drive && (item[0] == 'z' || item[0] == 'Z')) return "on the host's own file system";
  std::string components = item;
  std::replace(components.begin(), components.end(), '/', '\\');
  for (const std::string& part : Split(components, "\\"))
    if (part == "." || part == "..") return "a full path holds no \".\" or \"..\"";
  std::error_code prefixError, pathError;
  std::filesystem::path host = os::ToHostPath(item);
  if (!host.has_filename() && host.has_relative_path()) host = host.parent_path();
  std::filesystem::path prefix =
      std::filesystem::weakly_canonical(std::filesystem::absolute(os::MachinePrefix(), prefixError), prefixError);
  std::filesystem::path resolved = std::filesystem::weakly_canonical(host.parent_path(), pathError) / host.filename();
  std::filesystem::path relative = resolved.lexically_relative(prefix);
  if (prefixError || pathError || relative.empty() || *relative.begin() == ".." || relative == ".")
    return "outside the machine prefix";
  if (os::IsRootHostPath(host)) return "a drive, a server or a share";
  return {};
}

// Removes the existing items of a deletion list. Each is moved, as it is (a link as the
// link, whatever its spelling), into the run's .removed folder so that a rollback can bring
// it back; when it cannot be moved there it is deleted for good, as the list deletion does.
// Entries that are not used are logged and recorded for the closing summary. False when a
// deletion failed (the list deletion showed why and the rest of the list is not handled).
bool DeleteObsoleteItems(const std::string& list, bool folders, CQdFileSystem& fso) {
  const char* operation = folders ? "DeleteFolders" : "DeleteFiles";
  for (std::string item : Split(list, ";")) {
    if (item.empty()) continue;
    if (std::string why = UnusableDeletionEntry(item); !why.empty()) {
      Report note(kClass, operation);
      note.Log(std::string(kClass) + "." + operation + ", Skipped: " + item + " (" + why + ")");
      setup::RecordProblem("Obsolete item not deleted: " + item + " (" + why + ")");
      continue;
    }
    while (item.size() > 3 && (item.back() == '\\' || item.back() == '/')) item.pop_back();
    const std::string host = os::ToHostPath(item);
    struct stat st {};
    const bool link = ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (!(folders ? fileaccess::FolderExists(item) : fileaccess::FileExists(item))) continue;
    const std::string kept = setup::RemovedItemPath(item);
    setup::JournalInstallationFolder(host);
    setup::JournalDeleted(host, kept);
    std::string error = kept.empty() ? "no undo journal" : setup::MoveItem(host, kept);
    if (error.empty()) continue;
    Report note(kClass, operation);
    note.Log(std::string(kClass) + "." + operation + ", Not kept for a rollback: " + item + " (" + error + ")");
    if (link && ::unlink(host.c_str()) == 0) continue;
    if (!(folders ? fso.DeleteFolders(item) : fso.DeleteFiles(item))) return false;
  }
  return true;
}

}  // namespace

// --- obsolete folders and files ------------------------------------------------------

bool PxSetup::DeleteFolders() {
  StepRan("DeleteFolders");
  Report r(kClass, "DeleteFolders");
  int32_t step = 0;
  std::string list;
  try {
    step = 1;
    list = folders_->ResolveMacrosInPaths(ini_.GetValue(kSection, "FoldersToDelete"));
    step = 2;
    if (!DeleteObsoleteItems(list, true, *fs_)) setup::RecordProblem("Obsolete folders not all deleted: " + list);
    return true;
  } catch (...) {
    r.FixedMessage(std::string(kClass) + ".DeleteFolders, @Line#" + std::to_string(step) + kCrLf + list);
    setup::ReportWithErrorBox(r, "DeleteFolders");
    return false;
  }
}

bool PxSetup::DeleteFiles() {
  StepRan("DeleteFiles");
  Report r(kClass, "DeleteFiles");
  int32_t step = 0;
  std::string list;
  try {
    step = 1;
    list = folders_->ResolveMacrosInPaths(ini_.GetValue(kSection, "FilesToDelete"));
    step = 2;
    if (!DeleteObsoleteItems(list, false, *fs_)) setup::RecordProblem("Obsolete files not all deleted: " + list);
    return true;
  } catch (...) {
    r.FixedMessage(std::string(kClass) + ".DeleteFiles, @Line#" + std::to_string(step) + kCrLf + list);
    setup::ReportWithErrorBox(r, "DeleteFiles");
    return false;
  }
}

// --- the five copy steps ---------------------------------------------------------------

bool PxSetup::SetupServerFiles(const std::string& strPackageFolder, const std::string& strServerFolder,
                               const std::string& strToolsFolder) {
  StepRan("SetupServerFiles", strPackageFolder + ", " + strServerFolder + ", " + strToolsFolder);
  Report r(kClass, "SetupServerFiles");
  r.Form(Report::LineForm::Comma);
  try {
    r.At(1);
    std::string package = strPackageFolder, name = "Server";
    std::string source = fs_->ConcatenatePath(package, name);
    if (!fs_->CheckFolderExists(source, true)) {
      Report note(kClass, "SetupServerFiles");
      note.EventType(QdEventInformation).CallerLevel(QdLogNotice);
      note.Log(std::string(kClass) + ".SetupServerFiles, Server source folder does not exist: " + source +
               ", so skipping server files.");
      return true;
    }
    r.At(2);
    if (!PrepareCustomizedFiles(strServerFolder)) return true;
    r.At(3);
    CopyFilesToFolder(source, strServerFolder, strToolsFolder, true, false);
    return true;
  } catch (...) {
    setup::ReportWithErrorBox(r, "SetupServerFiles");
    return false;
  }
}

bool PxSetup::SetupCommonFiles(const std::string& strPackageFolder, const std::string& strCommonFolder,
                               const std::string& strToolsFolder) {
  StepRan("SetupCommonFiles", strPackageFolder + ", " + strCommonFolder + ", " + strToolsFolder);
  Report r(kClass, "SetupCommonFiles");
  return setup::GuardWithErrorBox(r, "SetupCommonFiles", false, [&] {
    std::string package = strPackageFolder, name = "Common Files";
    CopyFilesToFolder(fs_->ConcatenatePath(package, name), strCommonFolder, strToolsFolder, true, true);
    return true;
  });
}

bool PxSetup::SetupToolsFiles(const std::string& strPackageFolder, const std::string& strToolsFolder) {
  StepRan("SetupToolsFiles", strPackageFolder + ", " + strToolsFolder);
  Report r(kClass, "SetupToolsFiles");
  return setup::GuardWithErrorBox(r, "SetupToolsFiles", false, [&] {
    std::string package = strPackageFolder, name = "Tools";
    CopyFilesToFolder(fs_->ConcatenatePath(package, name), strToolsFolder, strToolsFolder, true, false);
    return true;
  });
}

bool PxSetup::CopyKLDFiles(const std::string& strPackageFolder, const std::string& strToolsFolder) {
  StepRan("CopyKLDFiles", strPackageFolder + ", " + strToolsFolder);
  Report r(kClass, "CopyKLDFiles");
  return setup::GuardWithErrorBox(r, "CopyKLDFiles", false, [&] {
    std::string package = strPackageFolder, name = "KLD";
    std::string source = fs_->ConcatenatePath(package, name);
    if (!fs_->CheckFolderExists(source, true)) return true;
    std::string target = GetKLDConsolePath();
    if (fs_->CheckFolderExists(target, true)) CopyFilesToFolder(source, target, strToolsFolder, true, false);
    return true;
  });
}

bool PxSetup::SetupSystemFiles(const std::string& strPackageFolder, const std::string& strSystemFolder,
                               const std::string& strToolsFolder) {
  StepRan("SetupSystemFiles", strPackageFolder + ", " + strSystemFolder + ", " + strToolsFolder);
  Report r(kClass, "SetupSystemFiles");
  return setup::GuardWithErrorBox(r, "SetupSystemFiles", false, [&] {
    std::string package = strPackageFolder, name = "System";
    CopyFilesToFolder(fs_->ConcatenatePath(package, name), strSystemFolder, strToolsFolder, true, true);
    return true;
  });
}

// --- copying one payload folder ---------------------------------------------------------

void PxSetup::CopyFilesToFolder(const std::string& strSourceRoot, const std::string& strTargetRoot,
                                const std::string& strToolsFolder, bool fBackup, bool fRegister) {
  Report r(kClass, "CopyFilesToFolder");
  int32_t step = 0;
  try {
    step = 1;
    CQdFileSystem fso;
    if (!fso.CheckFolderExists(strSourceRoot, true)) return;
    setup::JournalInstallationFolder(os::ToHostPath(strTargetRoot));
    Ref<scripting::Folder> source = MakeRef<scripting::Folder>(strSourceRoot);
    FileList files;
    // Both folders are read once, after the unregistration (whose tools may write files
    // there), and each walk below takes its host paths from that reading.
    CopyPlanFolder folders;
    if (fso.CheckFolderExists(strTargetRoot, true)) {
      step = 2;
      files.SetCOMFilesList(ini_.GetValue(kSection, "RegisterFiles"));
      files.SetNetFilesList(ini_.GetValue(kSection, "RegisterFilesNET"));
      if (fRegister) files.RegUnreg(*source, strSourceRoot, strTargetRoot, strToolsFolder, false);
      folders = fso.PlanFolderCopy(strSourceRoot, strTargetRoot);
      if (fBackup) {
        BackupFolderFiles(folders, strTargetRoot, strSourceRoot, fso);
        folders.RefreshDestinations();
      }
    } else {
      step = 3;
      JournalMissingFolders(strTargetRoot);
      fso.CreateFolder(strTargetRoot);
      folders = fso.PlanFolderCopy(strSourceRoot, strTargetRoot);
    }
    step = 4;
    std::vector<PlannedCopy> plan;
    PlanCopy(folders, plan);
    fso.CopyFolderByFile(folders, true);
    RecordFilesNotCopied(plan);
    step = 5;
    if (fRegister) files.RegUnreg(*source, strSourceRoot, strTargetRoot, strToolsFolder, true);
  } catch (...) {
    r.FixedMessage(std::string(kClass) + ".CopyFilesToFolder, Source Path:" + strSourceRoot + kCrLf +
                   "Target Path: " + strTargetRoot + ", @Line#" + std::to_string(step));
    setup::ReportWithErrorBox(r, "CopyFilesToFolder");
  }
}

void PxSetup::BackupFolderFiles(scripting::Folder& sourceFolder, const std::string& strTargetRoot,
                                const std::string& strSourceRoot, CQdFileSystem& fso) {
  Report r(kClass, "BackupFolderFiles");
  try {
    for (const fileaccess::FileEntry& file : fileaccess::ListFiles(sourceFolder.Path()))
      BackUpIfChanged(file.path, strTargetRoot, strSourceRoot, fso);
    for (const fileaccess::FileEntry& folder : fileaccess::ListFolders(sourceFolder.Path())) {
      Ref<scripting::Folder> subfolder = MakeRef<scripting::Folder>(folder.path);
      BackupFolderFiles(*subfolder, strTargetRoot, strSourceRoot, fso);
    }
  } catch (...) {
    setup::ReportWithErrorBox(r, "BackupFolderFiles");
  }
}

void PxSetup::BackUpIfChanged(const std::string& strPayloadFile, const std::string& strTargetRoot,
                              const std::string& strSourceRoot, CQdFileSystem& fso) {
  std::string counterpart = InstalledCounterpart(strPayloadFile, strSourceRoot, strTargetRoot);
  if (!fso.CheckFileExists(counterpart, true)) return;
  if (scripting::File(counterpart).DateLastModified() == scripting::File(strPayloadFile).DateLastModified()) return;
  BackUpInstalledFile(counterpart, fso);
}

void PxSetup::BackupFolderFiles(CopyPlanFolder& plan, const std::string& strTargetRoot,
                                const std::string& strSourceRoot, CQdFileSystem& fso) {
  if (!plan.Resolved()) {
    Ref<scripting::Folder> folder = MakeRef<scripting::Folder>(plan.source);
    return BackupFolderFiles(*folder, strTargetRoot, strSourceRoot, fso);
  }
  Report r(kClass, "BackupFolderFiles");
  try {
    for (const CopyPlanFile& file : plan.files) {
      // The counterpart differs from the copy's destination only in case: within a resolved
      // folder both name the one entry the plan knows, or no file at all.
      std::string counterpart = InstalledCounterpart(file.source, strSourceRoot, strTargetRoot);
      bool general =
          !file.Resolved() || !counterpart.starts_with(strTargetRoot) || !EqualsNoCase(counterpart, file.destination);
      struct stat installed {};
      if (!general && ::stat(file.destinationHost.c_str(), &installed) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) continue;
        general = true;
      }
      if (general) {
        BackUpIfChanged(file.source, strTargetRoot, strSourceRoot, fso);
        plan.destinationNames.Read(plan.destinationHost);  // whatever it changed
        continue;
      }
      if (S_ISDIR(installed.st_mode) || fileaccess::OleDateOf(installed.st_mtim) == file.modified) continue;
      BackUpInstalledFile(counterpart, fso, &plan, &file);
    }
    for (CopyPlanFolder& folder : plan.folders) BackupFolderFiles(folder, strTargetRoot, strSourceRoot, fso);
  } catch (...) {
    setup::ReportWithErrorBox(r, "BackupFolderFiles");
  }
}

void PxSetup::BackUpInstalledFile(const std::string& strFile, CQdFileSystem& fso, CopyPlanFolder* folder,
                                  const CopyPlanFile* installed) {
  const std::string postfix = GetBackupPostfix();
  std::string backup = strFile + postfix;
  // With the folder's names at hand, a free backup name needs no look at the disk.
  const std::string backupName = backup.substr(backup.find_last_of('\\') + 1);
  const bool known = folder && installed && fileaccess::CheckWindowsName(backup) == 0 &&
                     !folder->destinationNames.Contains(backupName);
  // A run within the same second as the last one finds its backup name taken: the
  // backup gets the next free number instead, so the earlier backup and this one both stay.
  const std::string dated = postfix.size() > 4 ? postfix.substr(0, postfix.size() - 4) : postfix;
  for (int n = 2; !known && (fso.CheckFileExists(backup, true) || fso.CheckFolderExists(backup, true)); ++n)
    backup = strFile + dated + "_" + std::to_string(n) + ".bak";
  if (backup != strFile + postfix) {
    Report note(kClass, "BackupFolderFiles");
    note.EventType(QdEventInformation);
    note.Log(std::string(kClass) + ".BackupFolderFiles, Backup name taken: " + strFile + postfix + ", using " + backup);
  }
  const std::string originalHost = known ? installed->destinationHost : os::ToHostPath(strFile);
  const std::string backupHost = known ? folder->destinationHost + "/" + backupName : os::ToHostPath(backup);
  setup::JournalBackup(originalHost, backupHost);
  if (known && fso.Rename(strFile, backup, true, originalHost, backupHost)) {
    folder->destinationNames.Remove(originalHost.substr(originalHost.find_last_of('/') + 1));
    folder->destinationNames.Add(backupName);
    return;
  }
  // Any other way the folder changes, it is read again.
  struct ReadAgain {
    CopyPlanFolder* folder;
    ~ReadAgain() {
      if (folder && folder->Resolved()) folder->destinationNames.Read(folder->destinationHost);
    }
  } readAgain{folder};
  if (!known && fso.Rename(strFile, backup, true)) return;
  // The rename failed (logged by Rename); the copy is about to replace the file, so a
  // copy of it under the backup name keeps the old version all the same.
  std::string reason = "the rename failed";
  try {
    if (fso.CopyFileFSO(strFile, backup)) return;
  } catch (...) {
    reason = DescriptionOfCurrentError();
  }
  setup::JournalUnsaved(originalHost);
  setup::RecordProblem("File not backed up: " + strFile + " (" + reason + ")");
}

std::string PxSetup::GetBackupPostfix() {
  Report r(kClass, "");
  try {
    DateTimeParts now = SplitOleDate(Now());
    return "_" + std::to_string(now.year) + "-" + Two(now.month) + "-" + Two(now.day) + "_" + Two(now.hour) + "." +
           Two(now.minute) + "." + Two(now.second) + ".bak";
  } catch (...) {
    r.FixedMessage(std::string(kClass) + ".GetBackupPostfix, @Line#");
    r.LogCurrentException();
    ClearCurrentError();
    return {};
  }
}

// --- the customization folder and the console's folder --------------------------------------

bool PxSetup::PrepareCustomizedFiles(const std::string& strServerFolder) {
  Report r(kClass, "PrepareCustomizedFiles");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, false, [&] {
    r.At(1);
    std::string oldFolder = folders_->GetCustomizedFilesFolder(strServerFolder);
    std::string newFolder = folders_->GetSPTemplatesFolder(strServerFolder);
    r.At(2);
    if (fs_->CheckFolderExists(newFolder, true)) return true;
    r.At(3);
    setup::JournalInstallationFolder(os::ToHostPath(strServerFolder));
    setup::JournalMoved(os::ToHostPath(oldFolder), os::ToHostPath(newFolder));
    if (fs_->Rename(oldFolder, newFolder, true)) {
      Report note(kClass, "PrepareCustomizedFiles");
      note.EventType(QdEventInformation);
      note.Log(std::string(kClass) + ".PrepareCustomizedFiles, Successfully migrated CustomizedFiles to SPTemplates.");
      return true;
    }
    r.At(4);
    ui::MessageBox("Error migrating CustomizedFiles to SPTemplates. Source: " + oldFolder + kCrLf +
                       "Please move all files manually from: " + oldFolder + " to: " + newFolder,
                   ui::kOkOnly, setup::kProgramTitle);
    return false;
  });
}

std::string PxSetup::GetKLDConsolePath() {
  Report r(kClass, "GetKLDConsolePath");
  return setup::GuardWithErrorBox(r, "GetKLDConsolePath", std::string(), [&] {
    Variant value = basCQdRegistry::GetRegistryValue(os::RegistryRoot::LocalMachine,
                                                     "SOFTWARE\\Ostrell Networks\\Tandry Enterprise\\",
                                                     "Enterprise Console", "InstallLocation");
    return value.ToString();
  });
}

}  // namespace qd

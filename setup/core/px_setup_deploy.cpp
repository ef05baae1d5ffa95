// File deployment: obsolete folders and files, the five copy steps with the dated
// backups of the installed files they replace. Every change is written to the run's
// undo journal before it is made, and every file left uncopied or without its backup
// is recorded for the run's closing summary.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "base/text_compare.h"
#include "common/registry_access.h"
#include "common/report.h"
#include "fs/copy_plan.h"
#include "fs/file_access.h"
#include "fs/file_system.h"
#include "platform/automation/ole_date.h"
#include "platform/os/file_copy.h"
#include "platform/os/file_operation_seam.h"
#include "platform/os/paths.h"
#include "platform/os/prefix.h"
#include "platform/os/win32_errors.h"
#include "platform/scripting/file_objects.h"
#include "platform/ui/message_box.h"
#include "setup/core/deploy_journal.h"
#include "setup/core/error_box.h"
#include "setup/core/file_list.h"
#include "setup/core/px_setup.h"
#include "setup/core/run_plan.h"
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

// What is installed where the copy writes a payload file.
enum class Installed { kMissing, kUnknown, kFolder, kSame, kChanged };

// The one comparison behind the backup decision, the journal and the summary. An installed
// file is the package's version only when its modification time (to the nanosecond) and
// its size both match; a link is never the package's file (it is backed up as a link and
// replaced, never written through); a counterpart that cannot be examined is unknown.
Installed Examine(const std::string& installedHost, const struct stat& payload, int* error = nullptr) {
  struct stat st {};
  if (::lstat(installedHost.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Installed::kMissing;
    if (error) *error = errno;
    return Installed::kUnknown;
  }
  if (S_ISDIR(st.st_mode)) return Installed::kFolder;
  if (S_ISREG(st.st_mode) && SameTime(st, payload) && st.st_size == payload.st_size) return Installed::kSame;
  return Installed::kChanged;
}

Installed Examine(const std::string& installedHost, const std::string& payloadHost, int* error = nullptr) {
  struct stat payload {};
  if (!Stat(payloadHost, payload)) return Installed::kChanged;  // nothing to compare with: keep a backup
  return Examine(installedHost, payload, error);
}

// The payload is read whole before anything is changed: a folder that cannot be listed
// (no permission, too deep) stops its deployment; entries the copy never takes (links,
// devices, names holding a backslash) are listed as refused.
constexpr int kMaxPayloadDepth = 64;

struct PayloadCheck {
  std::string unreadable;            // why the payload cannot be read whole ("" when it can)
  std::vector<std::string> refused;  // entries left out of the copy, each with its reason
};

void CheckPayloadFolder(const std::string& host, const std::string& windows, int depth, PayloadCheck& check) {
  if (depth > kMaxPayloadDepth) {
    check.unreadable = windows + " (folders nested deeper than " + std::to_string(kMaxPayloadDepth) + " levels)";
    return;
  }
  DIR* dir = ::opendir(host.c_str());
  if (!dir) {
    check.unreadable = windows + " (" + std::strerror(errno) + ")";
    return;
  }
  std::vector<std::string> folders;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) check.unreadable = windows + " (" + std::strerror(errno) + ")";
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      check.unreadable = windows + "\\" + name + " (" + std::strerror(errno) + ")";
      break;
    }
    if (CQdFileSystem::CopiesEntry(name, st)) {
      if (S_ISDIR(st.st_mode)) folders.push_back(name);
      continue;
    }
    const char* why = S_ISLNK(st.st_mode)                    ? "a symbolic link"
                      : name.find('\\') != std::string::npos ? "a name holding \\"
                                                             : "not a file or a folder";
    check.refused.push_back(windows + "\\" + name + " (" + why + ")");
  }
  ::closedir(dir);
  for (const std::string& name : folders) {
    if (!check.unreadable.empty()) return;
    CheckPayloadFolder(host + "/" + name, windows + "\\" + name, depth + 1, check);
  }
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

// The copies of one payload folder, in the order of the copy, and the installed files
// renamed to their backups (their names are free until the copy writes them).
struct CopyRun {
  std::vector<PlannedCopy> plan;
  std::unordered_set<std::string> renamedOriginals;
};

// Follows the walk of CopyFolderByFile (files of a folder, then its subfolders, the
// counterpart named as it names it) and journals what the copy will create or
// overwrite without a backup, before the copy starts. A file renamed to its backup needs
// no line of its own: undoing the backup removes what replaced it, and a failed copy
// renames the backup back. A counterpart that cannot be examined is journalled as
// nothing: rollback must not remove what the run could not see.
void PlanOneCopy(PlannedCopy copy, CopyRun& run) {
  switch (Examine(copy.targetHost, copy.sourceHost)) {
    case Installed::kMissing:
      if (!run.renamedOriginals.contains(copy.targetHost)) setup::JournalCreatedFile(copy.targetHost, copy.sourceHost);
      break;
    case Installed::kSame: setup::JournalOverwritten(copy.targetHost); break;
    default: break;  // a backup (or the failure to make one) is recorded already; a folder stops the copy
  }
  run.plan.push_back(std::move(copy));
}

void PlanCopy(const std::string& source, const std::string& target, CopyRun& run) {
  struct stat st {};
  std::string targetFolderHost = os::ToHostPath(target);
  if (!Stat(targetFolderHost, st) && (errno == ENOENT || errno == ENOTDIR))
    setup::JournalCreatedFolder(targetFolderHost);
  for (const fileaccess::FileEntry& file : fileaccess::ListFiles(source)) {
    if (!CQdFileSystem::CopiesEntry(file.name, file.path)) continue;
    std::string copied = ReplaceNoCase(file.path, source, target);
    PlanOneCopy({copied, os::ToHostPath(file.path), os::ToHostPath(copied)}, run);
  }
  for (const fileaccess::FileEntry& folder : fileaccess::ListFolders(source))
    if (CQdFileSystem::CopiesEntry(folder.name, folder.path))
      PlanCopy(folder.path, target + (target.empty() || target.back() == '\\' ? "" : "\\") + folder.name, run);
}

// The same over a folder read once: the host paths come from the plan.
void PlanCopy(const CopyPlanFolder& folder, CopyRun& run) {
  if (!folder.Resolved()) return PlanCopy(folder.source, folder.destination, run);
  struct stat st {};
  if (!Stat(folder.destinationHost, st) && (errno == ENOENT || errno == ENOTDIR))
    setup::JournalCreatedFolder(folder.destinationHost);
  for (const CopyPlanFile& file : folder.files) {
    if (file.skipped) continue;
    if (file.Resolved()) PlanOneCopy({file.destination, file.sourceHost, file.destinationHost}, run);
    else PlanOneCopy({file.destination, os::ToHostPath(file.source), os::ToHostPath(file.destination)}, run);
  }
  for (const CopyPlanFolder& subfolder : folder.folders) PlanCopy(subfolder, run);
}

// What the copy does to each installed counterpart, by the payload file's host path; read
// before the backups rename the counterparts. A file not listed is added.
using CopyKinds = std::map<std::string, setup::RunCount>;

void ClassifyCopies(const CopyPlanFolder& folder, bool fBackup, CopyKinds& kinds) {
  if (!folder.Resolved()) return;
  for (const CopyPlanFile& file : folder.files) {
    if (!file.Resolved() || file.skipped) continue;
    switch (Examine(file.destinationHost, file.sourceHost)) {
      case Installed::kSame: kinds[file.sourceHost] = setup::RunCount::FilesReplacedNoBackup; break;
      case Installed::kChanged:
        kinds[file.sourceHost] =
            fBackup ? setup::RunCount::FilesReplacedWithBackup : setup::RunCount::FilesReplacedNoBackup;
        break;
      default: break;
    }
  }
  for (const CopyPlanFolder& subfolder : folder.folders) ClassifyCopies(subfolder, fBackup, kinds);
}

// The key that finds an installed file's records whatever the case of its name.
std::string FoldedHostKey(const std::string& host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? FoldCase(host) : host.substr(0, slash + 1) + FoldCase(host.substr(slash + 1));
}

// After the copy of a payload folder: a file the copy did not replace gets back the backup
// it was renamed to (so no installed file goes missing), and is listed with its reason; a
// file replaced although its backup failed is journalled and listed as such. A copy leaves
// the counterpart with the payload file's size and modification time. Each file is counted
// for the run's summary by what the copy did to it.
void FinishCopy(const std::vector<PlannedCopy>& plan, const std::vector<InstalledBackup>& backups,
                const CopyKinds& kinds, const CQdFileSystem& fso) {
  std::unordered_multimap<std::string, const InstalledBackup*> byFile;
  for (const InstalledBackup& backup : backups) byFile.emplace(FoldedHostKey(backup.originalHost), &backup);
  for (const PlannedCopy& copy : plan) {
    struct stat from {};
    if (!Stat(copy.sourceHost, from)) continue;
    int error = 0;
    Installed now = Examine(copy.targetHost, from, &error);
    auto [first, last] = byFile.equal_range(FoldedHostKey(copy.targetHost));
    if (now == Installed::kSame) {
      auto kind = kinds.find(copy.sourceHost);
      setup::CountInRun(kind == kinds.end() ? setup::RunCount::FilesAdded : kind->second);
      for (auto it = first; it != last; ++it) {
        if (it->second->unsavedReason.empty()) continue;
        setup::JournalUnsaved(it->second->originalHost);
        setup::RecordProblem("File not backed up: " + it->second->file + " (" + it->second->unsavedReason + ")");
      }
      continue;
    }
    for (auto it = first; it != last; ++it) {
      const InstalledBackup& backup = *it->second;
      if (!backup.renamed) continue;
      if (::renameat2(AT_FDCWD, backup.backupHost.c_str(), AT_FDCWD, backup.originalHost.c_str(), RENAME_NOREPLACE) ==
          0) {
        os::FileOperationDone();
        Report note(kClass, "CopyFilesToFolder");
        note.EventType(QdEventInformation);
        note.Log(std::string(kClass) + ".CopyFilesToFolder, Not copied, backup renamed back: " + backup.file);
      }
    }
    setup::CountInRun(setup::RunCount::FilesNotCopied);
    std::string reason = now == Installed::kUnknown ? std::strerror(error) : "see the log";
    if (now != Installed::kUnknown) {
      if (const uint32_t code = fso.CopyFailure(copy.targetHost); code != 0) {
        std::string text = os::SystemMessageText(code);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty()) reason = text;
      }
    }
    setup::RecordProblem("File not copied: " + copy.target + " (" + reason + ")");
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

// The entries of a deletion list that name an existing item.
std::vector<std::string> ExistingItems(const std::string& list, bool folders) {
  std::vector<std::string> existing;
  for (const std::string& item : Split(list, ";")) {
    if (item.empty()) continue;
    if (std::string why = UnusableDeletionEntry(item); !why.empty()) {
      if (setup::DryRun()) setup::PlanLine("Skip obsolete item: " + item + " (" + why + ")");
      continue;
    }
    if (folders ? fileaccess::FolderExists(item) : fileaccess::FileExists(item)) existing.push_back(item);
  }
  return existing;
}

// Counts the items of the list that the deletion removed; in a dry run, plans them instead.
void CountOrPlanDeletions(const std::vector<std::string>& existing, bool folders) {
  for (const std::string& item : existing) {
    if (setup::DryRun())
      setup::PlanLine(std::string(folders ? "Delete obsolete folder: " : "Delete obsolete file: ") + item);
    else if (folders ? fileaccess::FolderExists(item) : fileaccess::FileExists(item)) continue;
    setup::CountInRun(setup::RunCount::ObsoleteItemsRemoved);
  }
}

// What copying a payload folder would do, without doing it: each file added, replaced with
// a dated backup or overwritten, and the registration commands around the copy.
void PlanPayloadCopy(const std::string& source, const std::string& target, const std::string& tools, bool fBackup,
                     bool fRegister, FileList& files) {
  setup::PlanLine("Copy " + source + " to " + target + ":");
  CQdFileSystem fso;
  Ref<scripting::Folder> sourceFolder = MakeRef<scripting::Folder>(source);
  const bool targetExists = fso.CheckFolderExists(target, true);
  if (fRegister && targetExists) files.RegUnreg(*sourceFolder, source, target, tools, false);
  std::vector<std::string> folders = {source};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    for (const fileaccess::FileEntry& file : fileaccess::ListFiles(folder)) {
      if (!CQdFileSystem::CopiesEntry(file.name, file.path)) continue;
      const std::string counterpart = InstalledCounterpart(file.path, source, target);
      const std::string destination = ReplaceNoCase(file.path, source, target);
      int error = 0;
      switch (Examine(os::ToHostPath(counterpart), os::ToHostPath(file.path), &error)) {
        case Installed::kMissing:
          setup::PlanLine("  add       " + destination);
          setup::CountInRun(setup::RunCount::FilesAdded);
          break;
        case Installed::kSame:
          setup::PlanLine("  overwrite " + destination + " (same modification time and size: no backup)");
          setup::CountInRun(setup::RunCount::FilesReplacedNoBackup);
          break;
        case Installed::kChanged:
          if (fBackup) {
            setup::PlanLine("  replace   " + destination + " (backup " + counterpart + "_<yyyy-mm-dd_hh.mm.ss>.bak)");
            setup::CountInRun(setup::RunCount::FilesReplacedWithBackup);
          } else {
            setup::PlanLine("  overwrite " + destination + " (no backup is made for this folder)");
            setup::CountInRun(setup::RunCount::FilesReplacedNoBackup);
          }
          break;
        case Installed::kFolder:
          setup::PlanLine("  not copied " + destination + " (a folder has its name)");
          setup::CountInRun(setup::RunCount::FilesNotCopied);
          break;
        case Installed::kUnknown:
          setup::PlanLine("  not copied " + destination + " (" + std::strerror(error) + ")");
          setup::CountInRun(setup::RunCount::FilesNotCopied);
          break;
      }
    }
    for (const fileaccess::FileEntry& sub : fileaccess::ListFolders(folder))
      if (CQdFileSystem::CopiesEntry(sub.name, sub.path)) folders.push_back(sub.path);
  }
  if (fRegister) files.RegUnreg(*sourceFolder, source, target, tools, true);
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
    const std::vector<std::string> existing = ExistingItems(list, true);
    if (setup::DryRun()) {
      CountOrPlanDeletions(existing, true);
      return true;
    }
    if (!DeleteObsoleteItems(list, true, *fs_)) setup::RecordProblem("Obsolete folders not all deleted: " + list);
    CountOrPlanDeletions(existing, true);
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
    const std::vector<std::string> existing = ExistingItems(list, false);
    if (setup::DryRun()) {
      CountOrPlanDeletions(existing, false);
      return true;
    }
    if (!DeleteObsoleteItems(list, false, *fs_)) setup::RecordProblem("Obsolete files not all deleted: " + list);
    CountOrPlanDeletions(existing, false);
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
    if (!CQdSpecialFolder::IsFullPath(strServerFolder)) {
      setup::RecordProblem("Server files not copied: the server folder \"" + strServerFolder +
                           "\" is not a full path (is BrinmorPath in the registry?)");
      return true;
    }
    if (!PrepareCustomizedFiles(strServerFolder)) {
      setup::RecordProblem("Server files not copied: " + folders_->GetCustomizedFilesFolder(strServerFolder) +
                           " could not be moved to " + folders_->GetSPTemplatesFolder(strServerFolder));
      return true;
    }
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
    // "0" (no install location registered) or another relative path names no folder.
    if (CQdSpecialFolder::IsFullPath(target) && fs_->CheckFolderExists(target, true))
      CopyFilesToFolder(source, target, strToolsFolder, true, false);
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
    if (!CQdSpecialFolder::IsFullPath(strTargetRoot)) {
      setup::RecordProblem("Files not copied: " + strSourceRoot + " (the installation folder \"" + strTargetRoot +
                           "\" is not a full path)");
      return;
    }
    // The payload is read whole before anything changes; one that cannot be is not deployed.
    PayloadCheck check;
    CheckPayloadFolder(os::ToHostPath(strSourceRoot), strSourceRoot, 0, check);
    if (!check.unreadable.empty()) {
      Report note(kClass, "CopyFilesToFolder");
      note.Log(std::string(kClass) + ".CopyFilesToFolder, Payload cannot be read: " + check.unreadable +
               ", so nothing of " + strSourceRoot + " is copied.");
      setup::RecordProblem("Files not copied: " + strSourceRoot + " (the payload cannot be read: " + check.unreadable +
                           ")");
      return;
    }
    for (const std::string& refused : check.refused) setup::RecordProblem("Payload entry refused: " + refused);
    if (setup::DryRun()) {
      FileList planned;
      planned.SetCOMFilesList(ini_.GetValue(kSection, "RegisterFiles"));
      planned.SetNetFilesList(ini_.GetValue(kSection, "RegisterFilesNET"));
      return PlanPayloadCopy(strSourceRoot, strTargetRoot, strToolsFolder, fBackup, fRegister, planned);
    }
    setup::JournalInstallationFolder(os::ToHostPath(strTargetRoot));
    fso.OnFileCopied(setup::FileCopied);
    Ref<scripting::Folder> source = MakeRef<scripting::Folder>(strSourceRoot);
    FileList files;
    CopyKinds kinds;
    backups_.clear();
    // Both folders are read once, after the unregistration (whose tools may write files
    // there), and each walk below takes its host paths from that reading.
    CopyPlanFolder folders;
    if (fso.CheckFolderExists(strTargetRoot, true)) {
      step = 2;
      files.SetCOMFilesList(ini_.GetValue(kSection, "RegisterFiles"));
      files.SetNetFilesList(ini_.GetValue(kSection, "RegisterFilesNET"));
      if (fRegister) files.RegUnreg(*source, strSourceRoot, strTargetRoot, strToolsFolder, false);
      folders = fso.PlanFolderCopy(strSourceRoot, strTargetRoot);
      ClassifyCopies(folders, fBackup, kinds);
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
    CopyRun run;
    for (const InstalledBackup& backup : backups_)
      if (backup.renamed) run.renamedOriginals.insert(backup.originalHost);
    PlanCopy(folders, run);
    fso.CopyFolderByFile(folders, true);
    FinishCopy(run.plan, backups_, kinds, fso);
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
      if (CQdFileSystem::CopiesEntry(file.name, file.path))
        BackUpIfChanged(file.path, strTargetRoot, strSourceRoot, fso);
    for (const fileaccess::FileEntry& folder : fileaccess::ListFolders(sourceFolder.Path())) {
      if (!CQdFileSystem::CopiesEntry(folder.name, folder.path)) continue;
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
  // A counterpart that cannot be examined is not backed up; the copy cannot write it either,
  // and the summary gives the reason. Once a file is renamed to its backup, the name may find
  // another entry that differs from it only in case: that one is saved too, until the name
  // finds none (or the package's version).
  // The copy names the file as the package spells it; where folder names are shared without
  // regard to case, that may find another file than the lower-case counterpart: it is saved too.
  const std::string payloadHost = os::ToHostPath(strPayloadFile);
  const std::string destination = ReplaceNoCase(strPayloadFile, strSourceRoot, strTargetRoot);
  std::unordered_set<std::string> saved;
  for (const std::string& installed : {counterpart, destination}) {
    for (int n = 0; n < 64; ++n) {
      const std::string host = os::ToHostPath(installed);
      if (saved.contains(host) || Examine(host, payloadHost) != Installed::kChanged) break;
      BackUpInstalledFile(installed, fso);
      if (backups_.empty()) break;
      saved.insert(backups_.back().originalHost);
      if (!backups_.back().renamed) break;
    }
  }
}

void PxSetup::BackupFolderFiles(CopyPlanFolder& plan, const std::string& strTargetRoot,
                                const std::string& strSourceRoot, CQdFileSystem& fso) {
  if (!plan.Resolved()) {
    Ref<scripting::Folder> folder = MakeRef<scripting::Folder>(plan.source);
    return BackupFolderFiles(*folder, strTargetRoot, strSourceRoot, fso);
  }
  Report r(kClass, "BackupFolderFiles");
  try {
    for (CopyPlanFile& file : plan.files) {
      std::string counterpart = InstalledCounterpart(file.source, strSourceRoot, strTargetRoot);
      // Names that differ only in case (possible on this machine's file systems): the copy
      // may replace any of them, so each is saved first, or the file is not copied.
      if (file.resolvable && plan.destinationNames.FindAll(file.name).size() > 1) {
        if (!BackUpSameNameEntries(plan, file, counterpart, fso)) file.skipped = true;
        continue;
      }
      // The counterpart differs from the copy's destination only in case: within a resolved
      // folder both name the one entry the plan knows, or no file at all.
      bool general =
          !file.Resolved() || !counterpart.starts_with(strTargetRoot) || !EqualsNoCase(counterpart, file.destination);
      if (general) {
        BackUpIfChanged(file.source, strTargetRoot, strSourceRoot, fso);
        plan.destinationNames.Read(plan.destinationHost);  // whatever it changed
        continue;
      }
      int error = 0;
      switch (Examine(file.destinationHost, file.sourceHost, &error)) {
        case Installed::kChanged: BackUpInstalledFile(counterpart, fso, &plan, &file); break;
        case Installed::kUnknown:
          // Nothing is known of it: it is neither replaced nor recorded as the run's.
          file.skipped = true;
          setup::RecordProblem("File not copied: " + file.destination + " (" + std::strerror(error) + ")");
          break;
        default: break;
      }
    }
    for (CopyPlanFolder& folder : plan.folders) BackupFolderFiles(folder, strTargetRoot, strSourceRoot, fso);
  } catch (...) {
    setup::ReportWithErrorBox(r, "BackupFolderFiles");
  }
}

bool PxSetup::BackUpSameNameEntries(CopyPlanFolder& plan, const CopyPlanFile& file, const std::string& strCounterpart,
                                    CQdFileSystem& fso) {
  std::vector<std::string> names = plan.destinationNames.FindAll(file.name);
  for (const std::string& name : names) {
    struct stat st {};
    if (!Stat(plan.destinationHost + "/" + name, st) || S_ISDIR(st.st_mode)) {
      setup::RecordProblem("File not copied: " + file.destination + " (" + name +
                           " of the same name cannot be saved before it)");
      return false;
    }
  }
  const size_t first = backups_.size();
  size_t saved = 0;
  for (const std::string& name : names) {
    CopyPlanFile twin = file;
    twin.destinationHost = plan.destinationHost + "/" + name;
    BackUpInstalledFile(strCounterpart, fso, &plan, &twin);
    saved += !backups_.empty() && backups_.back().originalHost == twin.destinationHost &&
             backups_.back().unsavedReason.empty();
  }
  bool ambiguous = false;
  plan.destinationNames.Find(file.name, ambiguous);
  if (saved == names.size() && !ambiguous) return true;
  // The file stays out of the copy: the entries already renamed get their names back.
  for (size_t i = first; i < backups_.size(); ++i) {
    InstalledBackup& backup = backups_[i];
    if (!backup.renamed ||
        ::renameat2(AT_FDCWD, backup.backupHost.c_str(), AT_FDCWD, backup.originalHost.c_str(), RENAME_NOREPLACE) != 0)
      continue;
    backup.renamed = false;
    plan.destinationNames.Remove(backup.backupHost.substr(backup.backupHost.find_last_of('/') + 1));
    plan.destinationNames.Add(backup.originalHost.substr(backup.originalHost.find_last_of('/') + 1));
  }
  setup::RecordProblem("File not copied: " + file.destination +
                       " (names that differ only in case could not all be saved)");
  return false;
}

void PxSetup::BackUpInstalledFile(const std::string& strFile, CQdFileSystem& fso, CopyPlanFolder* folder,
                                  const CopyPlanFile* installed) {
  const std::string postfix = GetBackupPostfix();
  std::string backup = strFile + postfix;
  // With the folder's names at hand, a free backup name needs no look at the disk.
  const bool known =
      folder && installed && installed->Resolved() && folder->Resolved() && fileaccess::CheckWindowsName(backup) == 0;
  auto taken = [&](const std::string& name) {
    if (known) return folder->destinationNames.Contains(name.substr(name.find_last_of('\\') + 1));
    return fso.CheckFileExists(name, true) || fso.CheckFolderExists(name, true);
  };
  // A run within the same second as the last one finds its backup name taken: the
  // backup gets the next free number instead, so the earlier backup and this one both stay.
  const std::string dated = postfix.size() > 4 ? postfix.substr(0, postfix.size() - 4) : postfix;
  for (int n = 2; taken(backup); ++n) backup = strFile + dated + "_" + std::to_string(n) + ".bak";
  if (backup != strFile + postfix) {
    Report note(kClass, "BackupFolderFiles");
    note.EventType(QdEventInformation);
    note.Log(std::string(kClass) + ".BackupFolderFiles, Backup name taken: " + strFile + postfix + ", using " + backup);
  }
  const std::string backupName = backup.substr(backup.find_last_of('\\') + 1);
  InstalledBackup made;
  made.file = strFile;
  made.originalHost = known ? installed->destinationHost : os::ToHostPath(strFile);
  made.backupHost = known ? folder->destinationHost + "/" + backupName : os::ToHostPath(backup);
  setup::JournalBackup(made.originalHost, made.backupHost);
  if (known && fso.Rename(strFile, backup, true, made.originalHost, made.backupHost)) {
    folder->destinationNames.Remove(made.originalHost.substr(made.originalHost.find_last_of('/') + 1));
    folder->destinationNames.Add(backupName);
    made.renamed = true;
    backups_.push_back(std::move(made));
    return;
  }
  // Any other way the folder changes, it is read again.
  struct ReadAgain {
    CopyPlanFolder* folder;
    ~ReadAgain() {
      if (folder && folder->Resolved()) folder->destinationNames.Read(folder->destinationHost);
    }
  } readAgain{folder};
  if (!known && fso.Rename(strFile, backup, true)) {
    made.renamed = true;
    backups_.push_back(std::move(made));
    return;
  }
  // The rename failed (logged by Rename); the copy is about to replace the file, so a
  // copy of it under the backup name keeps the old version all the same. Whether the
  // file is then replaced without any backup is known after the copy.
  std::string reason = "the rename failed";
  try {
    if (known) {
      if (uint32_t code = os::CopyFile(made.originalHost, made.backupHost, true, true, true))
        fileaccess::RaiseFileError(code);
      backups_.push_back(std::move(made));
      return;
    }
    if (fso.CopyFileFSO(strFile, backup)) {
      backups_.push_back(std::move(made));
      return;
    }
  } catch (...) {
    reason = DescriptionOfCurrentError();
  }
  made.unsavedReason = reason;
  backups_.push_back(std::move(made));
}

std::string PxSetup::GetBackupPostfix() {
  Report r(kClass, "");
  try {
    // The time of the name is the current second, truncated (a backup at 20:01:41.6 is 20.01.41).
    double date = Now();
    DateTimeParts now = SplitOleDate(date >= 0 ? std::floor(date * 86400.0 + 1e-4) / 86400.0 : date);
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
    if (setup::DryRun()) {
      if (fs_->CheckFolderExists(oldFolder, true)) {
        setup::PlanLine("Move " + oldFolder + " to " + newFolder);
        return true;
      }
      setup::PlanLine("Server files not copied: " + oldFolder + " cannot be moved to " + newFolder);
      return false;
    }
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

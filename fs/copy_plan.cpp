/*
 * Builds a copy plan and copies by it. PlanFolderCopy checks both Windows paths, turns them into
 * host paths and calls FillCopyPlan, which lists the source once, reads the destination's names
 * into a FolderNames and gives each entry a destination host path only when the listings settle
 * it, recursing into resolved subfolders. FolderNames files entries under their case-folded name,
 * so lookups ignore case and can tell when several match. CopyFolderByFile walks the plan, using
 * host paths where resolved and the general conversion elsewhere.
 */
#include "fs/copy_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/text_compare.h"
#include "common/report.h"
#include "fs/file_access.h"
#include "fs/file_system.h"
#include "platform/os/dos_attributes.h"
#include "platform/os/paths.h"

namespace qd {

bool FolderNames::Read(const std::string& hostFolder) {
  // Cleared first, so a folder that cannot be opened leaves no names behind.
  byFoldedName_.clear();
  DIR* dir = ::opendir(hostFolder.c_str());
  if (!dir) return false;
  while (const struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") Add(name);
  }
  ::closedir(dir);
  return true;
}

const std::string* FolderNames::Find(const std::string& name, bool& ambiguous) const {
  auto it = byFoldedName_.find(FoldCase(name));
  ambiguous = it != byFoldedName_.end() && it->second.size() > 1;
  // Gives the first listed name even when several match, so a caller must test ambiguous first, as
  // DestinationHostOf does.
  return it == byFoldedName_.end() || it->second.empty() ? nullptr : &it->second.front();
}

std::vector<std::string> FolderNames::FindAll(const std::string& name) const {
  auto it = byFoldedName_.find(FoldCase(name));
  return it == byFoldedName_.end() ? std::vector<std::string>() : it->second;
}

bool FolderNames::Contains(const std::string& name) const {
  auto it = byFoldedName_.find(FoldCase(name));
  return it != byFoldedName_.end() && !it->second.empty();
}

void FolderNames::Add(const std::string& name) {
  std::vector<std::string>& names = byFoldedName_[FoldCase(name)];
  // Only an exact repeat is dropped: "a.txt" and "A.TXT" both stay under one key, which makes Find
  // report them as ambiguous.
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

void FolderNames::Remove(const std::string& name) {
  auto it = byFoldedName_.find(FoldCase(name));
  if (it == byFoldedName_.end()) return;
  // Only the exact spelling goes; the key goes with its last name, so Contains and Find answer
  // none again.
  std::erase(it->second, name);
  if (it->second.empty()) byFoldedName_.erase(it);
}

std::string CopyPlanFolder::DestinationHostOf(const std::string& name) const {
  if (!Resolved()) return {};
  bool ambiguous = false;
  const std::string* found = destinationNames.Find(name, ambiguous);
  if (ambiguous) return {};
  // With destinationHost "/d" and the entry "Readme.TXT", "readme.txt" gives "/d/Readme.TXT"; with
  // no such entry it gives "/d/readme.txt".
  return destinationHost + "/" + (found ? *found : name);
}

void CopyPlanFolder::RefreshDestinations() {
  for (CopyPlanFile& file : files)
    file.destinationHost = file.resolvable ? DestinationHostOf(file.name) : std::string();
  for (CopyPlanFolder& folder : folders) {
    if (!folder.Resolved()) continue;
    // A subfolder whose lookup now gives another path, e.g. after an entry differing only in case
    // was added, is cleared rather than recomputed, since its names were read under the old path.
    if (DestinationHostOf(folder.name) != folder.destinationHost) folder.destinationHost.clear();
    else folder.RefreshDestinations();
  }
}

namespace {

struct ListedEntry {
  std::string folded;
  std::string name;
  struct stat st {};
};

// A name the Windows paths of the plan carry unchanged into the host path: no separator
// (a host name may hold a backslash) and nothing the naming rules refuse.
bool PlainName(const std::string& name) {
  return name.find_first_of("\\/") == std::string::npos && fileaccess::CheckWindowsName(name) == 0;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// Lists the source folder as the general listing does (entries the host can stat, by
// case-folded name) and resolves each entry's destination from the destination's names.
void CQdFileSystem::FillCopyPlan(CopyPlanFolder& plan) {
  std::vector<ListedEntry> entries;
  DIR* dir = ::opendir(plan.sourceHost.c_str());
  if (!dir) {
    plan.destinationHost.clear();  // the general walk reports the missing or unreadable folder
    return;
  }
  while (const struct dirent* found = ::readdir(dir)) {
    ListedEntry entry;
    entry.name = found->d_name;
    if (entry.name == "." || entry.name == "..") continue;
    // A link is judged as itself, not by its target; an entry that cannot be stat-ed is left out.
    if (::fstatat(::dirfd(dir), found->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!CQdFileSystem::CopiesEntry(entry.name, entry.st)) continue;
    entry.folded = FoldCase(entry.name);
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  // Sorting by folded name puts names equal without case side by side, which the neighbour test
  // below relies on.
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.folded < b.folded; });

  struct stat st {};
  // A missing destination stays resolved with no names, so every name maps to itself; one that is
  // not a folder or cannot be read leaves the whole folder unresolved.
  if (::stat(plan.destinationHost.c_str(), &st) == 0) {
    plan.destinationExisted = true;
    if (!S_ISDIR(st.st_mode) || !plan.destinationNames.Read(plan.destinationHost)) {
      plan.destinationHost.clear();
      return;
    }
  }

  for (size_t i = 0; i < entries.size(); ++i) {
    const ListedEntry& entry = entries[i];
    // Two source names equal without regard to case meet in one destination file.
    bool shared = (i > 0 && entries[i - 1].folded == entry.folded) ||
                  (i + 1 < entries.size() && entries[i + 1].folded == entry.folded);
    // A shared name or one that is not plain stays unresolved.
    bool plain = !shared && PlainName(entry.name);
    std::string source = fileaccess::JoinWindows(plan.source, entry.name);
    if (S_ISDIR(entry.st.st_mode)) {
      CopyPlanFolder folder;
      folder.name = entry.name;
      folder.source = source;
      std::string destination = plan.destination, name = entry.name;
      folder.destination = ConcatenatePath(destination, name);
      folder.sourceHost = plan.sourceHost + "/" + entry.name;
      // Resolved only when the path ConcatenatePath builds is the plain join, so the Windows path
      // the copy writes and the host path name the same place.
      if (plain && folder.destination == fileaccess::JoinWindows(plan.destination, entry.name) &&
          fileaccess::CheckWindowsName(folder.destination) == 0)
        folder.destinationHost = plan.DestinationHostOf(entry.name);
      // An unresolved subfolder is not listed: its files and folders stay empty and
      // CopyFolderByFile copies it by its Windows paths.
      if (folder.Resolved()) FillCopyPlan(folder);
      plan.folders.push_back(std::move(folder));
      continue;
    }
    CopyPlanFile file;
    file.name = entry.name;
    file.resolvable = plain && fileaccess::CheckWindowsName(source) == 0;
    file.source = source;
    // The destination folder's text replaces the source folder's text without regard to case;
    // resolvable below also needs this to equal the plain join.
    file.destination = ReplaceNoCase(source, plan.source, plan.destination);
    file.sourceHost = plan.sourceHost + "/" + entry.name;
    file.modified = fileaccess::OleDateOf(entry.st.st_mtim);
    file.resolvable = file.resolvable && file.destination == fileaccess::JoinWindows(plan.destination, entry.name) &&
                      fileaccess::CheckWindowsName(file.destination) == 0;
    if (file.resolvable) file.destinationHost = plan.DestinationHostOf(entry.name);
    plan.files.push_back(std::move(file));
  }
}

// When either path breaks the naming rules the plan comes back with empty host paths, so copying
// it falls back to the general routine.
CopyPlanFolder CQdFileSystem::PlanFolderCopy(const std::string& strSourceFolder,
                                             const std::string& strDestinationFolder) {
  CopyPlanFolder plan;
  plan.source = strSourceFolder;
  plan.destination = strDestinationFolder;
  if (fileaccess::CheckWindowsName(strSourceFolder) != 0 || fileaccess::CheckWindowsName(strDestinationFolder) != 0)
    return plan;
  plan.sourceHost = WithoutTrailingSlash(os::ToHostPath(strSourceFolder));
  plan.destinationHost = WithoutTrailingSlash(os::ToHostPath(strDestinationFolder));
  FillCopyPlan(plan);
  return plan;
}

void CQdFileSystem::CopyFolderByFile(const CopyPlanFolder& plan, bool fClearReadOnly) {
  // An unresolved plan is copied whole by the path-based overload.
  if (!plan.Resolved()) return CopyFolderByFile(plan.source, plan.destination, fClearReadOnly);
  Report r(kClassName, "CopyFolderByFile", logger_.get());
  r.Form(Report::LineForm::Comma);
  GuardOr(r, 0, [&] {
    r.At(2);
    for (const CopyPlanFile& file : plan.files) {
      if (file.skipped) continue;
      r.At(3);
      if (fClearReadOnly) {
        // With fClearReadOnly the source file's read-only attribute is cleared before it is
        // copied; failing to read or set it raises.
        uint32_t attributes = 0;
        if (uint32_t code = os::GetDosAttributes(file.sourceHost, attributes)) fileaccess::RaiseFileError(code);
        if (attributes & os::FILE_ATTRIBUTE_READONLY) {
          if (uint32_t code = os::SetDosAttributes(file.sourceHost, attributes & ~os::FILE_ATTRIBUTE_READONLY))
            fileaccess::RaiseFileError(code);
        }
      }
      r.At(4);
      // Resolved files pass both host paths so CopyFileFSO gets them ready; others go through the
      // path-only overload.
      const bool copied = file.Resolved()
                              ? CopyFileFSO(file.source, file.destination, file.sourceHost, file.destinationHost)
                              : CopyFileFSO(file.source, file.destination);
      if (copied && fileCopied_) fileCopied_(file.source);
    }
    r.At(5);
    // Subfolders follow the files, each by the same routine, resolved or not.
    for (const CopyPlanFolder& folder : plan.folders) CopyFolderByFile(folder, fClearReadOnly);
  });
}

}  // namespace qd

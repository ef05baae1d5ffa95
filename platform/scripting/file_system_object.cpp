/*
 * Implements the file-system methods scripts call, working on host paths obtained through
 * hostPathOf. Copy, move and delete first expand the source with matchSources, where only the last
 * path component may carry wildcards. Each match then goes to copyOneFile, copyFolderTree, moveOne
 * or the OS removal call; these helpers also serve File and Folder. A wildcard source or a
 * destination ending in a separator means "into this folder", and that folder must already exist.
 * Failures raise a runtime error, and a loop stops at the first failing item with earlier items
 * already done.
 */
#include "platform/scripting/file_system_object.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "base/wildcard.h"
#include "platform/os/dos_attributes.h"
#include "platform/os/file_copy.h"
#include "platform/os/paths.h"
#include "platform/os/win32_errors.h"
#include "platform/scripting/fs_support.h"

namespace fs = std::filesystem;

namespace qd::scripting {

namespace {

bool endsWithSeparator(const std::string& p) { return !p.empty() && (p.back() == '\\' || p.back() == '/'); }

// File-system errors read as false, so an unreadable path counts as absent.
bool isFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(hostPathOf(path), ec);
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(hostPathOf(path), ec);
}

// Sources named by a path whose last component may hold wildcards.
std::vector<std::string> matchSources(const std::string& pathPattern, bool folders) {
  // Example: "C:\in\*.txt" lists the files of C:\in and keeps those matching "*.txt". A pattern
  // with no parent part searches "." instead.
  const std::string name = lastComponent(pathPattern);
  const std::string parent = parentPath(pathPattern);
  std::vector<std::string> out;
  if (!HasWildcard(name)) {
    // The name as the file system spells it, so that a copy or move keeps it.
    if (folders ? isFolder(pathPattern) : isFile(pathPattern))
      out.push_back(parent.empty() ? normalizePath(pathPattern)
                                   : joinPath(parent, hostPathOf(pathPattern).filename().string()));
    return out;
  }
  std::string folder = parent.empty() ? "." : parent;
  for (const std::string& entry : listEntries(hostPathOf(folder), folders))
    if (MatchesWildcard(entry, name)) out.push_back(joinPath(folder, entry));
  return out;
}

// Checks every entry below host, folders included but not host itself. An error while walking ends
// the walk and counts as nothing found.
bool treeHasReadOnlyFile(const fs::path& host) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
    uint32_t a = 0;
    if (os::GetDosAttributes(it->path(), a) == 0 && (a & os::FILE_ATTRIBUTE_READONLY)) return true;
  }
  return false;
}

}  // namespace

// An existing folder as target raises PermissionDenied, and a target with a parent part needs that
// parent to exist. os::CopyFile is told to fail on an existing target exactly when overwrite is
// false.
void copyOneFile(const std::string& from, const std::string& to, bool overwrite) {
  if (isFolder(to)) raiseFs(err::PermissionDenied);
  if (!isFolder(parentPath(to)) && !parentPath(to).empty()) raiseFs(err::PathNotFound);
  if (uint32_t rc = os::CopyFile(hostPathOf(from), hostPathOf(to), !overwrite, false)) raiseForWin32(rc);
}

// An existing target folder is merged into. A missing one is created with the source's DOS
// attributes, and a file in its place raises FileAlreadyExists. Files are copied before
// subfolders, each file honouring overwrite, and subfolders recurse the same way.
void copyFolderTree(const std::string& from, const std::string& to, bool overwrite) {
  const fs::path target = hostPathOf(to);
  std::error_code ec;
  if (!fs::is_directory(target, ec)) {
    if (fs::exists(target, ec)) raiseFs(err::FileAlreadyExists);
    if (!fs::create_directory(target, ec)) raiseFs(err::PathNotFound);
    os::CopyDosAttributeValue(hostPathOf(from), target);
  }
  const fs::path source = hostPathOf(from);
  for (const std::string& name : listEntries(source, false))
    copyOneFile(joinPath(from, name), joinPath(to, name), overwrite);
  for (const std::string& name : listEntries(source, true))
    copyFolderTree(joinPath(from, name), joinPath(to, name), overwrite);
}

// Never overwrites: an existing target raises FileAlreadyExists, and the target's parent must
// exist. A plain rename is tried first. EXDEV, a rename across file systems, falls back to copying
// without overwrite and then removing the source; any other errno becomes the matching Win32 code.
void moveOne(const std::string& from, const std::string& to, bool isFolderMove) {
  const fs::path src = hostPathOf(from);
  const fs::path dst = hostPathOf(to);
  std::error_code ec;
  if (fs::exists(dst, ec)) raiseFs(err::FileAlreadyExists);
  if (!fs::is_directory(dst.parent_path(), ec)) raiseFs(err::PathNotFound);
  fs::rename(src, dst, ec);
  if (!ec) return;
  if (ec.value() != EXDEV) raiseForWin32(os::Win32ErrorFromErrno(ec.value(), dst));
  // Another file system: copy, then remove the source.
  if (isFolderMove) {
    copyFolderTree(from, to, false);
  } else {
    copyOneFile(from, to, false);
  }
  if (uint32_t rc = os::RemoveTree(src)) raiseForWin32(rc);
}

// A path holding wildcards is never reported as existing; FolderExists follows the same rule.
bool FileSystemObject::FileExists(const std::string& path) const { return !HasWildcard(path) && isFile(path); }

bool FileSystemObject::FolderExists(const std::string& path) const { return !HasWildcard(path) && isFolder(path); }

Ref<File> FileSystemObject::GetFile(const std::string& path) const {
  // An empty path raises InvalidProcedureCall; the File constructor raises when the file is
  // missing.
  if (path.empty()) raiseFs(err::InvalidProcedureCall);
  return MakeRef<File>(path);
}

Ref<Folder> FileSystemObject::GetFolder(const std::string& path) const {
  if (path.empty()) raiseFs(err::InvalidProcedureCall);
  return MakeRef<Folder>(path);
}

// Only one level is created: the parent must already be a folder.
Ref<Folder> FileSystemObject::CreateFolder(const std::string& path) const {
  const fs::path host = hostPathOf(path);
  std::error_code ec;
  if (fs::exists(host, ec)) raiseFs(err::FileAlreadyExists);
  // A server or a share cannot be made by creating a folder: below unc/ it would only look like one.
  if (os::IsRootHostPath(host) || !fs::is_directory(host.parent_path(), ec)) raiseFs(err::PathNotFound);
  if (!fs::create_directory(host, ec)) raiseForWin32(os::Win32ErrorFromErrno(ec.value(), host));
  return MakeRef<Folder>(path);
}

// Example: CopyFile("C:\in\*.txt", "C:\out") needs C:\out to be a folder and copies each match to
// C:\out plus its name. CopyFile("a.txt", "C:\out") targets C:\out itself, which raises
// PermissionDenied if it is a folder.
void FileSystemObject::CopyFile(const std::string& source, const std::string& destination, bool overwrite) const {
  std::vector<std::string> sources = matchSources(source, false);
  if (sources.empty()) raiseFs(err::FileNotFound);
  const bool intoFolder = endsWithSeparator(destination) || HasWildcard(lastComponent(source));
  if (intoFolder && !isFolder(destination)) raiseFs(err::PathNotFound);
  for (const std::string& from : sources)
    copyOneFile(from, intoFolder ? joinPath(destination, lastComponent(from)) : destination, overwrite);
}

// With wildcards, each matching folder goes to destination joined with its own name. Without them,
// the single match's contents go into destination itself, which is created if missing and merged
// into if present.
void FileSystemObject::CopyFolder(const std::string& source, const std::string& destination, bool overwrite) const {
  std::vector<std::string> sources = matchSources(source, true);
  if (sources.empty()) raiseFs(err::PathNotFound);
  if (HasWildcard(lastComponent(source))) {
    if (!isFolder(destination)) raiseFs(err::PathNotFound);
    for (const std::string& from : sources) copyFolderTree(from, joinPath(destination, lastComponent(from)), overwrite);
    return;
  }
  copyFolderTree(sources.front(), destination, overwrite);
}

// Same destination rules as CopyFile; because moveOne never overwrites, an existing target raises
// FileAlreadyExists.
void FileSystemObject::MoveFile(const std::string& source, const std::string& destination) const {
  std::vector<std::string> sources = matchSources(source, false);
  if (sources.empty()) raiseFs(err::FileNotFound);
  const bool intoFolder = endsWithSeparator(destination) || HasWildcard(lastComponent(source));
  if (intoFolder && !isFolder(destination)) raiseFs(err::PathNotFound);
  for (const std::string& from : sources)
    moveOne(from, intoFolder ? joinPath(destination, lastComponent(from)) : destination, false);
}

void FileSystemObject::MoveFolder(const std::string& source, const std::string& destination) const {
  std::vector<std::string> sources = matchSources(source, true);
  if (sources.empty()) raiseFs(err::PathNotFound);
  const bool intoFolder = endsWithSeparator(destination) || HasWildcard(lastComponent(source));
  if (intoFolder && !isFolder(destination)) raiseFs(err::PathNotFound);
  for (const std::string& from : sources)
    moveOne(from, intoFolder ? joinPath(destination, lastComponent(from)) : destination, true);
}

// Matches are deleted in order, so a read-only match or a failing removal stops the loop with
// earlier matches already gone. An attribute read that fails is treated as not read-only.
void FileSystemObject::DeleteFile(const std::string& pathPattern, bool force) const {
  std::vector<std::string> targets = matchSources(pathPattern, false);
  if (targets.empty()) raiseFs(err::FileNotFound);
  for (const std::string& path : targets) {
    uint32_t a = 0;
    if (!force && os::GetDosAttributes(hostPathOf(path), a) == 0 && (a & os::FILE_ATTRIBUTE_READONLY))
      raiseFs(err::PermissionDenied);
    if (uint32_t rc = os::RemoveTree(hostPathOf(path))) raiseForWin32(rc);
  }
}

// Without force, a read-only entry anywhere inside a matched folder raises PermissionDenied before
// that folder is touched.
void FileSystemObject::DeleteFolder(const std::string& pathPattern, bool force) const {
  std::vector<std::string> targets = matchSources(pathPattern, true);
  if (targets.empty()) raiseFs(err::PathNotFound);
  for (const std::string& path : targets) {
    const fs::path host = hostPathOf(path);
    if (!force && treeHasReadOnlyFile(host)) raiseFs(err::PermissionDenied);
    if (uint32_t rc = os::RemoveTree(host)) raiseForWin32(rc);
  }
}

Ref<TextStream> FileSystemObject::OpenTextFile(const std::string& path, int ioMode, bool create, int format) const {
  return MakeRef<TextStream>(hostPathOf(path), ioMode, create, format);
}

// Without overwrite, an existing path raises FileAlreadyExists. Otherwise the file is opened
// ForWriting with create set, in Unicode only when unicode is true.
Ref<TextStream> FileSystemObject::CreateTextFile(const std::string& path, bool overwrite, bool unicode) const {
  const fs::path host = hostPathOf(path);
  std::error_code ec;
  if (!overwrite && fs::exists(host, ec)) raiseFs(err::FileAlreadyExists);
  return MakeRef<TextStream>(host, ForWriting, true, unicode ? TristateTrue : TristateFalse);
}

// Values 0 and 1 are fixed Windows paths. Value 2 is the temp folder from TEMP, then TMP, then the
// standard library's temp directory converted by os::ToSystemPath. None is checked for existence,
// and any other value raises InvalidProcedureCall.
Ref<Folder> FileSystemObject::GetSpecialFolder(int which) const {
  switch (which) {
    case 0: return MakeRef<Folder>("C:\\Windows", false);
    case 1: return MakeRef<Folder>("C:\\Windows\\System32", false);
    case 2: {
      const char* temp = std::getenv("TEMP");
      if (!temp || !*temp) temp = std::getenv("TMP");
      std::string path = temp && *temp ? std::string(temp) : os::ToSystemPath(fs::temp_directory_path().string());
      return MakeRef<Folder>(path, false);
    }
    default: raiseFs(err::InvalidProcedureCall);
  }
}

// Examples: ("C:", "x") gives "C:x" and ("C:\a\", "b") gives "C:\a\b". ("C:\a", "b") inserts
// whichever separator separatorOf picks for path, and an empty path returns name unchanged.
std::string FileSystemObject::BuildPath(const std::string& path, const std::string& name) const {
  if (path.empty()) return name;
  if (endsWithSeparator(path) || path.back() == ':') return path + name;
  return path + separatorOf(path) + name;
}

std::string FileSystemObject::GetFileName(const std::string& path) const { return lastComponent(path); }

// Splits at the last dot: "a.tar.gz" gives "a.tar", ".profile" gives "", and "readme" stays
// "readme".
std::string FileSystemObject::GetBaseName(const std::string& path) const {
  std::string name = lastComponent(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Takes the text after the last dot: "a.tar.gz" gives "gz", and a name with no dot gives "".
std::string FileSystemObject::GetExtensionName(const std::string& path) const {
  std::string name = lastComponent(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

std::string FileSystemObject::GetParentFolderName(const std::string& path) const { return parentPath(path); }

// Each thread has its own generator, seeded from std::random_device. The low 20 bits print as five
// hex digits, so 0x1A2B3 gives "rad1A2B3.tmp", 12 characters that fit buf. No file is created or
// checked.
std::string FileSystemObject::GetTempName() const {
  static thread_local std::mt19937 rng{std::random_device{}()};
  char buf[16];
  std::snprintf(buf, sizeof buf, "rad%05X.tmp", static_cast<unsigned>(rng() & 0xFFFFF));
  return buf;
}

// Optional arguments default as follows: CopyFile and CopyFolder overwrite, DeleteFile and
// DeleteFolder do not force, OpenTextFile reads without creating in TristateFalse, and
// CreateTextFile overwrites with non-Unicode text.
const ClassInfo* FileSystemObject::Class() const {
  static const ClassInfo info =
      ClassBuilder<FileSystemObject>("FileSystemObject")
          .Method("FileExists", &FileSystemObject::FileExists)
          .Method("FolderExists", &FileSystemObject::FolderExists)
          .Method("GetFile", &FileSystemObject::GetFile)
          .Method("GetFolder", &FileSystemObject::GetFolder)
          .Method("CreateFolder", &FileSystemObject::CreateFolder)
          .Method("CopyFile",
                  [](FileSystemObject& f, Args a) {
                    f.CopyFile(a[0].ToString(), a[1].ToString(), a.Has(2) ? a[2].ToBool() : true);
                  },
                  {2, 3})
          .Method("CopyFolder",
                  [](FileSystemObject& f, Args a) {
                    f.CopyFolder(a[0].ToString(), a[1].ToString(), a.Has(2) ? a[2].ToBool() : true);
                  },
                  {2, 3})
          .Method("MoveFile", &FileSystemObject::MoveFile)
          .Method("MoveFolder", &FileSystemObject::MoveFolder)
          .Method("DeleteFile",
                  [](FileSystemObject& f, Args a) { f.DeleteFile(a[0].ToString(), a.Has(1) && a[1].ToBool()); }, {1, 2})
          .Method("DeleteFolder",
                  [](FileSystemObject& f, Args a) { f.DeleteFolder(a[0].ToString(), a.Has(1) && a[1].ToBool()); },
                  {1, 2})
          .Method("OpenTextFile",
                  [](FileSystemObject& f, Args a) {
                    return Variant(f.OpenTextFile(a[0].ToString(), a.Has(1) ? a[1].ToLong() : ForReading,
                                                  a.Has(2) && a[2].ToBool(), a.Has(3) ? a[3].ToLong() : TristateFalse));
                  },
                  {1, 4})
          .Method("CreateTextFile",
                  [](FileSystemObject& f, Args a) {
                    return Variant(
                        f.CreateTextFile(a[0].ToString(), a.Has(1) ? a[1].ToBool() : true, a.Has(2) && a[2].ToBool()));
                  },
                  {1, 3})
          .Method("GetSpecialFolder", &FileSystemObject::GetSpecialFolder)
          .Method("BuildPath", &FileSystemObject::BuildPath)
          .Method("GetFileName", &FileSystemObject::GetFileName)
          .Method("GetBaseName", &FileSystemObject::GetBaseName)
          .Method("GetExtensionName", &FileSystemObject::GetExtensionName)
          .Method("GetParentFolderName", &FileSystemObject::GetParentFolderName)
          .Method("GetTempName", &FileSystemObject::GetTempName)
          .Build();
  return &info;
}

}  // namespace qd::scripting

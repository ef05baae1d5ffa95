/*
 * Wraps files and folders named by script paths as scriptable objects. File and Folder store only
 * a normalized path and map it to a host path through hostPathOf on every call, so Move, which
 * updates that path, leaves the object on the moved item. Existence is checked at construction and
 * again by each call that touches the file system. Folder hands out Files and Folders collections
 * holding a name list taken at that moment; their Item and enumeration build fresh objects from
 * the folder path plus a name.
 */
#include "platform/scripting/file_objects.h"

#include "base/wildcard.h"
#include "platform/os/dos_attributes.h"
#include "platform/os/file_copy.h"
#include "platform/scripting/file_system_object.h"
#include "platform/scripting/fs_support.h"

namespace fs = std::filesystem;

namespace qd::scripting {

namespace {

// Attributes a script may change: read-only, hidden, system, archive.
constexpr int32_t kChangeable = 0x1 | 0x2 | 0x4 | 0x20;

// FILE_ATTRIBUTE_NORMAL is masked off, so a file with no other attribute reads as 0; a failing OS
// call raises the matching runtime error.
int32_t readAttributes(const fs::path& host) {
  uint32_t a = 0;
  if (uint32_t rc = os::GetDosAttributes(host, a)) raiseForWin32(rc);
  return static_cast<int32_t>(a & ~os::FILE_ATTRIBUTE_NORMAL);
}

// Bits outside kChangeable are dropped before writing, so passing 0x121 writes 0x21.
void writeAttributes(const fs::path& host, int32_t attributes) {
  if (uint32_t rc = os::SetDosAttributes(host, static_cast<uint32_t>(attributes & kChangeable))) raiseForWin32(rc);
}

// Sums the sizes of regular files anywhere below host. An error from the walk ends it, and the
// total so far is returned.
double folderSize(const fs::path& host) {
  double total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (it->is_regular_file(sec)) total += static_cast<double>(it->file_size(sec));
  }
  return total;
}

}  // namespace

// --- File ----------------------------------------------------------------------

File::File(std::string path) : path_(normalizePath(path)) {
  // A directory and a missing path both fail the regular-file test and raise FileNotFound.
  std::error_code ec;
  if (!fs::is_regular_file(Host(), ec)) raiseFs(err::FileNotFound);
}

fs::path File::Host() const { return hostPathOf(path_); }

std::string File::Name() const { return Host().filename().string(); }

// The file can vanish after construction, so a failed stat raises FileNotFound instead of
// returning a size.
double File::Size() const {
  std::error_code ec;
  auto size = fs::file_size(Host(), ec);
  if (ec) raiseFs(err::FileNotFound);
  return static_cast<double>(size);
}

double File::DateLastModified() const {
  std::error_code ec;
  auto t = fs::last_write_time(Host(), ec);
  if (ec) raiseFs(err::FileNotFound);
  return oleDateOfFileTime(t);
}

int32_t File::Attributes() const { return readAttributes(Host()); }
void File::SetAttributes(int32_t attributes) { writeAttributes(Host(), attributes); }

Ref<Folder> File::ParentFolder() const { return MakeRef<Folder>(parentPath(path_)); }

void File::Copy(const std::string& destination, bool overwrite) {
  std::string target = destination;
  if (!target.empty() && (target.back() == '\\' || target.back() == '/')) target = joinPath(target, Name());
  copyOneFile(path_, target, overwrite);
}

// moveOne refuses an existing target, so Move never overwrites. path_ changes only after moveOne
// returns, so a failed move leaves the object on the old path.
void File::Move(const std::string& destination) {
  std::string target = destination;
  if (!target.empty() && (target.back() == '\\' || target.back() == '/')) target = joinPath(target, Name());
  moveOne(path_, target, false);
  path_ = normalizePath(target);
}

// Without force, a read-only file raises PermissionDenied before anything is removed.
void File::Delete(bool force) {
  if (!force && (Attributes() & os::FILE_ATTRIBUTE_READONLY)) raiseFs(err::PermissionDenied);
  if (uint32_t rc = os::RemoveTree(Host())) raiseForWin32(rc);
}

Ref<TextStream> File::OpenAsTextStream(int ioMode, int format) {
  return MakeRef<TextStream>(Host(), ioMode, false, format);
}

// Built once, on first use. Path is the default member, Copy defaults to overwriting, Delete to no
// force, and OpenAsTextStream to ForReading with TristateFalse.
const ClassInfo* File::Class() const {
  static const ClassInfo info =
      ClassBuilder<File>("File")
          .Get("Path", &File::Path)
          .Default()
          .Get("Name", &File::Name)
          .Get("ShortName", &File::Name)
          .Get("ShortPath", &File::Path)
          .Get("Size", &File::Size)
          .Get("DateLastModified", [](File& f) { return Variant::Date(f.DateLastModified()); })
          .Get("DateCreated", [](File& f) { return Variant::Date(f.DateLastModified()); })
          .Get("DateLastAccessed", [](File& f) { return Variant::Date(f.DateLastModified()); })
          .Property("Attributes", &File::Attributes, &File::SetAttributes)
          .Get("ParentFolder", &File::ParentFolder)
          .Method("Copy", [](File& f, Args a) { f.Copy(a[0].ToString(), a.Has(1) ? a[1].ToBool() : true); }, {1, 2})
          .Method("Move", &File::Move)
          .Method("Delete", [](File& f, Args a) { f.Delete(a.Has(0) && a[0].ToBool()); }, {0, 1})
          .Method("OpenAsTextStream",
                  [](File& f, Args a) {
                    return Variant(f.OpenAsTextStream(a.Has(0) ? a[0].ToLong() : ForReading,
                                                      a.Has(1) ? a[1].ToLong() : TristateFalse));
                  },
                  {0, 2})
          .Build();
  return &info;
}

// --- Files / Folders ------------------------------------------------------------

Ref<File> Files::Item(const std::string& name) const {
  // Returns a new File for the first listed name that MatchesWildcard accepts. A name containing
  // wildcard characters never returns a File and ends in FileNotFound.
  for (const std::string& n : names_)
    if (MatchesWildcard(n, name) && !HasWildcard(name)) return MakeRef<File>(joinPath(folder_, n));
  raiseFs(err::FileNotFound);
}

// Each name is rechecked when enumeration starts, so deletions made since the listing drop out,
// but files added since do not appear.
Ref<Enumerator> Files::NewEnum() {
  std::vector<Variant> items;
  for (const std::string& n : names_) {
    // A file removed since the listing is skipped.
    std::error_code ec;
    if (fs::is_regular_file(hostPathOf(joinPath(folder_, n)), ec))
      items.emplace_back(MakeRef<File>(joinPath(folder_, n)));
  }
  return MakeRef<VectorEnumerator>(std::move(items));
}

const ClassInfo* Files::Class() const {
  static const ClassInfo info =
      ClassBuilder<Files>("Files").Get("Count", &Files::Count).Get("Item", &Files::Item).Default().Build();
  return &info;
}

// Same as Files::Item, except that a miss raises PathNotFound.
Ref<Folder> Folders::Item(const std::string& name) const {
  for (const std::string& n : names_)
    if (MatchesWildcard(n, name) && !HasWildcard(name)) return MakeRef<Folder>(joinPath(folder_, n));
  raiseFs(err::PathNotFound);
}

// CreateFolder raises if the folder exists or its parent is missing. The name is appended only on
// success, so Count and Item see the new folder without relisting.
Ref<Folder> Folders::Add(const std::string& name) {
  FileSystemObject fso;
  Ref<Folder> f = fso.CreateFolder(joinPath(folder_, name));
  names_.push_back(name);
  return f;
}

Ref<Enumerator> Folders::NewEnum() {
  std::vector<Variant> items;
  for (const std::string& n : names_) {
    std::error_code ec;
    if (fs::is_directory(hostPathOf(joinPath(folder_, n)), ec))
      items.emplace_back(MakeRef<Folder>(joinPath(folder_, n)));
  }
  return MakeRef<VectorEnumerator>(std::move(items));
}

const ClassInfo* Folders::Class() const {
  static const ClassInfo info = ClassBuilder<Folders>("Folders")
                                    .Get("Count", &Folders::Count)
                                    .Method("Add", &Folders::Add)
                                    .Get("Item", &Folders::Item)
                                    .Default()
                                    .Build();
  return &info;
}

// --- Folder ----------------------------------------------------------------------

Folder::Folder(std::string path, bool mustExist) : path_(normalizePath(path)) {
  std::error_code ec;
  // Special folders pass mustExist false, so they can be built for paths absent on the host.
  if (mustExist && !fs::is_directory(Host(), ec)) raiseFs(err::PathNotFound);
}

fs::path Folder::Host() const { return hostPathOf(path_); }

std::string Folder::Name() const {
  if (IsRootFolder()) return "";
  return Host().filename().string();
}

// A folder counts as root when parentPath returns nothing or returns the path unchanged; Name then
// gives "" and ParentFolder gives a null reference.
bool Folder::IsRootFolder() const { return parentPath(path_).empty() || parentPath(path_) == path_; }

double Folder::Size() const { return folderSize(Host()); }

double Folder::DateLastModified() const {
  std::error_code ec;
  auto t = fs::last_write_time(Host(), ec);
  if (ec) raiseFs(err::PathNotFound);
  return oleDateOfFileTime(t);
}

int32_t Folder::Attributes() const { return readAttributes(Host()); }
void Folder::SetAttributes(int32_t attributes) { writeAttributes(Host(), attributes); }

Ref<Folder> Folder::ParentFolder() const {
  if (IsRootFolder()) return nullptr;
  return MakeRef<Folder>(parentPath(path_));
}

// Both collections list the host directory now and keep only names, paired with path_ so that
// items can be rebuilt later.
Ref<Files> Folder::GetFiles() const { return MakeRef<Files>(path_, listEntries(Host(), false)); }
Ref<Folders> Folder::SubFolders() const { return MakeRef<Folders>(path_, listEntries(Host(), true)); }

// copyFolderTree merges into an existing target folder and creates a missing one. The
// trailing-separator rule is the same as in File::Copy.
void Folder::Copy(const std::string& destination, bool overwrite) {
  std::string target = destination;
  if (!target.empty() && (target.back() == '\\' || target.back() == '/')) target = joinPath(target, Name());
  copyFolderTree(path_, target, overwrite);
}

void Folder::Move(const std::string& destination) {
  std::string target = destination;
  if (!target.empty() && (target.back() == '\\' || target.back() == '/')) target = joinPath(target, Name());
  moveOne(path_, target, true);
  path_ = normalizePath(target);
}

// Goes through DeleteFolder, so without force a read-only entry anywhere in the tree blocks the
// delete.
void Folder::Delete(bool force) {
  FileSystemObject fso;
  fso.DeleteFolder(path_, force);
}

// The name is joined onto this folder's path. Through the class table, the defaults overwrite an
// existing file and write non-Unicode text.
Ref<TextStream> Folder::CreateTextFile(const std::string& name, bool overwrite, bool unicode) {
  FileSystemObject fso;
  return fso.CreateTextFile(joinPath(path_, name), overwrite, unicode);
}

const ClassInfo* Folder::Class() const {
  static const ClassInfo info =
      ClassBuilder<Folder>("Folder")
          .Get("Path", &Folder::Path)
          .Default()
          .Get("Name", &Folder::Name)
          .Get("ShortName", &Folder::Name)
          .Get("ShortPath", &Folder::Path)
          .Get("Size", &Folder::Size)
          .Get("DateLastModified", [](Folder& f) { return Variant::Date(f.DateLastModified()); })
          .Get("DateCreated", [](Folder& f) { return Variant::Date(f.DateLastModified()); })
          .Property("Attributes", &Folder::Attributes, &Folder::SetAttributes)
          .Get("IsRootFolder", &Folder::IsRootFolder)
          .Get("ParentFolder", &Folder::ParentFolder)
          .Get("Files", &Folder::GetFiles)
          .Get("SubFolders", &Folder::SubFolders)
          .Method("Copy", [](Folder& f, Args a) { f.Copy(a[0].ToString(), a.Has(1) ? a[1].ToBool() : true); }, {1, 2})
          .Method("Move", &Folder::Move)
          .Method("Delete", [](Folder& f, Args a) { f.Delete(a.Has(0) && a[0].ToBool()); }, {0, 1})
          .Method("CreateTextFile",
                  [](Folder& f, Args a) {
                    return Variant(
                        f.CreateTextFile(a[0].ToString(), a.Has(1) ? a[1].ToBool() : true, a.Has(2) && a[2].ToBool()));
                  },
                  {1, 3})
          .Build();
  return &info;
}

}  // namespace qd::scripting

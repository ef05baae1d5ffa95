/*
 * Keeps an in-memory map of registry keys loaded from one .reg file, and hands out RegistryKey
 * handles that each hold the store and a key path. Every key operation passes a lambda to
 * Registry::Run. Under the store's mutex, Run reloads the file when its stat stamp changed, then
 * runs the lambda on the map. For writing operations it also saves the whole map back, restoring
 * the previous map if saving fails. Diagnostics about skipped lines or unreadable files are
 * collected inside the locked section and handed to the process-wide handler only after the mutex
 * is released. Root keys exist without any map entry; every other key is found by its case-folded
 * path.
 */
#include "platform/os/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/bounded_file.h"
#include "base/text_compare.h"
#include "platform/os/file_io.h"
#include "platform/os/prefix.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {

std::mutex handlerMutex;
RegistryDiagnosticHandler diagnosticHandler;

// Copies the handler under handlerMutex and calls it with that lock released, so a handler that
// itself calls SetRegistryDiagnosticHandler does not block on the mutex. With no handler set, the
// diagnostics are dropped.
void Dispatch(const std::vector<RegistryDiagnostic>& diagnostics) {
  if (diagnostics.empty()) return;
  RegistryDiagnosticHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = diagnosticHandler;
  }
  if (!handler) return;
  for (const RegistryDiagnostic& d : diagnostics) {
    try {
      handler(d);
    } catch (...) {  // a failing receiver must not break registry access
    }
  }
}

// A path with no backslash, such as "HKEY_LOCAL_MACHINE", is a root; roots are never stored in the
// map yet always count as existing.
bool IsRootPath(const std::string& path) { return path.find('\\') == std::string::npos; }

// The map is keyed by FoldCase of the path, so lookups ignore case while RegistryKeyData::path
// keeps the stored spelling.
RegistryKeyData* FindKey(RegistryKeyMap& keys, const std::string& path) {
  auto it = keys.find(FoldCase(path));
  return it == keys.end() ? nullptr : &it->second;
}

bool KeyExists(RegistryKeyMap& keys, const std::string& path) {
  return IsRootPath(path) || FindKey(keys, path) != nullptr;
}

// The canonical path of `subKey` below `parent`; nothing for a malformed name.
std::optional<std::string> ChildPath(const std::string& parent, std::string_view subKey) {
  while (!subKey.empty() && subKey.back() == '\\') subKey.remove_suffix(1);
  // Trailing backslashes were dropped above, so "Sub\\" names "Sub", and "" or "\\" names the
  // parent itself.
  if (subKey.empty()) return parent;
  // A leading backslash would put an empty component after the parent, so the name is rejected.
  if (subKey.front() == '\\') return std::nullopt;
  return CanonicalKeyPath(parent + "\\" + std::string(subKey));
}

// Reads the registry file into `bytes`, refusing anything that is not a
// regular file (a FIFO would block, a device would never end) or that is larger
// than `maxSize`. `problem` says why a file that exists was refused.
std::uint32_t ReadRegistryFile(const std::filesystem::path& file, std::uintmax_t maxSize, std::string& bytes,
                               std::string& problem) {
  const FileReadResult read = ReadBoundedFile(file.string(), maxSize, bytes);
  switch (read.status) {
    case FileReadStatus::Ok: return ERROR_SUCCESS;
    case FileReadStatus::NotRegular:
      problem = "the registry file is not a regular file; it is not read and not written";
      return ERROR_ACCESS_DENIED;
    case FileReadStatus::TooLarge:
      problem =
          "the registry file is larger than " + std::to_string(maxSize) + " bytes; it is not read and not written";
      return ERROR_NOT_ENOUGH_MEMORY;
    case FileReadStatus::Missing:
    // Missing and Failed fall through to the errno translation; LoadLocked treats
    // ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND from it as an empty registry.
    case FileReadStatus::Failed: break;
  }
  return Win32ErrorFromErrno(read.error, file);
}

}  // namespace

void SetRegistryDiagnosticHandler(RegistryDiagnosticHandler handler) {
  std::lock_guard lock(handlerMutex);
  diagnosticHandler = std::move(handler);
}

// ---- Registry

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

// Nothing is read here: loaded_ starts false, so the first operation's RefreshLocked loads the
// file.
std::shared_ptr<Registry> Registry::Open(const std::filesystem::path& file, std::uintmax_t maxFileSize) {
  auto registry = std::make_shared<Registry>(file);
  registry->maxFileSize_ = maxFileSize;
  return registry;
}

std::shared_ptr<Registry> Registry::Machine() {
  static std::mutex mutex;
  static std::shared_ptr<Registry> current;
  std::filesystem::path file = MachineRegistryFile();
  std::lock_guard lock(mutex);
  // One shared store per process. When MachineRegistryFile() names a different file, the store is
  // replaced, while handles already given out keep the old store alive through their shared_ptr.
  if (!current || current->File() != file) current = Open(file);
  return current;
}

RegistryKey Registry::RootKey(RegistryRoot root) { return RegistryKey(shared_from_this(), RegistryRootName(root)); }

std::uint32_t Registry::OpenKey(RegistryRoot root, std::string_view path, RegistryKey& key) {
  return RootKey(root).OpenSubKey(path, key);
}

// Splits at the first backslash: "HKLM\\SOFTWARE\\x" gives root text "HKLM" and path
// "SOFTWARE\\x". With no backslash the path is empty and the root key itself is opened. An unknown
// root name gives ERROR_FILE_NOT_FOUND.
std::uint32_t Registry::OpenKey(std::string_view fullPath, RegistryKey& key) {
  std::size_t slash = fullPath.find('\\');
  auto root = ParseRegistryRoot(fullPath.substr(0, slash));
  if (!root) return ERROR_FILE_NOT_FOUND;
  return OpenKey(*root, slash == std::string_view::npos ? std::string_view() : fullPath.substr(slash + 1), key);
}

// Diagnostics are gathered under mutex_ and dispatched after it is released, so a handler may use
// this registry again without deadlocking.
void Registry::Reload() {
  std::vector<RegistryDiagnostic> fresh;
  {
    std::lock_guard lock(mutex_);
    LoadLocked(fresh);
  }
  Dispatch(fresh);
}

void Registry::ReloadIfChanged() {
  std::vector<RegistryDiagnostic> fresh;
  {
    std::lock_guard lock(mutex_);
    RefreshLocked(fresh);
  }
  Dispatch(fresh);
}

std::vector<RegistryDiagnostic> Registry::Diagnostics() const {
  std::lock_guard lock(mutex_);
  return diagnostics_;
}

// A failed stat gives the default stamp with exists false, so a file that stays missing compares
// equal and is not reloaded. The modification time becomes nanoseconds: seconds times 1000000000
// plus the nanosecond part.
Registry::FileStamp Registry::StampOfFile() const {
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size,
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// All state is cleared before reading, so a failed read leaves an empty store rather than the
// previous keys.
void Registry::LoadLocked(std::vector<RegistryDiagnostic>& fresh) {
  keys_.clear();
  diagnostics_.clear();
  format_ = RegFileFormat{};
  readError_ = 0;
  // The stamp is taken before the read, so a change made during the read leaves a stamp that
  // differs from the file, and the next refresh loads it again.
  stamp_ = StampOfFile();
  loaded_ = true;
  std::string bytes;
  std::string problem;
  std::uint32_t rc = ReadRegistryFile(file_, maxFileSize_, bytes, problem);
  // A missing file or folder is an empty registry, with no diagnostic and nothing to back up.
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
    backupBeforeSave_ = false;
    return;
  }
  // Any other failure is kept in readError_, which Run uses to refuse every write. It is reported
  // once as a diagnostic, with trailing line breaks removed from the system message.
  if (rc != ERROR_SUCCESS) {
    readError_ = rc;
    std::string message = SystemMessageText(rc);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    diagnostics_.push_back(
        {file_.string(), 0, problem.empty() ? "the registry file cannot be read: " + message : problem});
  } else {
    format_ = ParseRegFile(bytes, keys_, diagnostics_, file_.string());
  }
  // Skipped lines would be lost by the next save, so that save first copies the original aside.
  backupBeforeSave_ = !diagnostics_.empty();
  fresh.insert(fresh.end(), diagnostics_.begin(), diagnostics_.end());
}

void Registry::RefreshLocked(std::vector<RegistryDiagnostic>& fresh) {
  // Reloads on first use, and whenever device, inode, size or modification time differ, for
  // example after the file is replaced by a rename.
  if (!loaded_ || StampOfFile() != stamp_) LoadLocked(fresh);
}

std::uint32_t Registry::SaveLocked(std::vector<RegistryDiagnostic>& fresh) {
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // The .bak copy is taken only while backupBeforeSave_ is set; a failed copy returns before the
  // registry file is touched.
  if (backupBeforeSave_ && std::filesystem::exists(file_, ec)) {
    std::filesystem::path backup = file_;
    backup += ".bak";
    std::filesystem::copy_file(file_, backup, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return Win32ErrorFromErrno(ec.value(), backup);
    fresh.push_back(
        {file_.string(), 0, "the file had skipped lines and is rewritten; the original is kept as " + backup.string()});
  }
  std::uint32_t rc = WriteFileAtomically(file_, FormatRegFile(keys_, format_));
  if (rc != ERROR_SUCCESS) return rc;
  // The flag is cleared only after a successful write, so a failed write makes the next save copy
  // the original again.
  backupBeforeSave_ = false;
  // Restamping after the write keeps the next RefreshLocked from reloading the file this store
  // just wrote.
  stamp_ = StampOfFile();
  return ERROR_SUCCESS;
}

// Reads run on the map as it is. A write is refused with the stored read error, or runs on the map
// after a copy is taken. The lambda's code is returned unless the save fails, in which case the
// save's code is.
std::uint32_t Registry::Run(bool writes, const std::function<std::uint32_t(RegistryKeyMap&)>& operation) {
  std::vector<RegistryDiagnostic> fresh;
  std::uint32_t rc;
  {
    std::lock_guard lock(mutex_);
    RefreshLocked(fresh);
    if (writes && readError_ != ERROR_SUCCESS) {
      rc = readError_;
    } else if (!writes) {
      rc = operation(keys_);
    } else {
      // The copy is the rollback point: without it, a failed save would leave keys_ holding
      // changes the file never got.
      RegistryKeyMap before = keys_;
      rc = operation(keys_);
      if (rc == ERROR_SUCCESS) {
        rc = SaveLocked(fresh);
        if (rc != ERROR_SUCCESS) keys_ = std::move(before);
      }
    }
  }
  Dispatch(fresh);
  return rc;
}

// ---- RegistryKey

void RegistryKey::Close() {
  store_.reset();
  path_.clear();
}

// The lookup yields the stored spelling, so opening "software" returns a handle whose Path() reads
// as the key was stored, such as "SOFTWARE".
std::uint32_t RegistryKey::OpenSubKey(std::string_view subKey, RegistryKey& result) const {
  if (!store_) return ERROR_INVALID_HANDLE;
  auto path = ChildPath(path_, subKey);
  if (!path) return ERROR_FILE_NOT_FOUND;
  std::string spelled;
  std::uint32_t rc = store_->Run(false, [&](RegistryKeyMap& keys) {
    // This handle's own key is checked first, so a key removed since the handle was opened gives
    // ERROR_KEY_DELETED rather than ERROR_FILE_NOT_FOUND.
    if (!KeyExists(keys, path_)) return ERROR_KEY_DELETED;
    if (IsRootPath(*path)) {
      spelled = *path;
      return ERROR_SUCCESS;
    }
    RegistryKeyData* key = FindKey(keys, *path);
    if (!key) return ERROR_FILE_NOT_FOUND;
    spelled = key->path;
    return ERROR_SUCCESS;
  });
  if (rc == ERROR_SUCCESS) result = RegistryKey(store_, spelled);
  return rc;
}

// A read-only Run looks first, so an existing key, or the root itself, returns without saving the
// file. Only a missing key takes the second, writing Run, where EnsureKey makes it.
std::uint32_t RegistryKey::CreateSubKey(std::string_view subKey, RegistryKey& result) const {
  if (!store_) return ERROR_INVALID_HANDLE;
  auto path = ChildPath(path_, subKey);
  if (!path) return ERROR_INVALID_PARAMETER;
  std::string spelled = *path;
  bool created = false;
  std::uint32_t rc = store_->Run(false, [&](RegistryKeyMap& keys) {
    if (!KeyExists(keys, path_)) return ERROR_KEY_DELETED;
    if (RegistryKeyData* key = FindKey(keys, *path)) spelled = key->path;
    else if (!IsRootPath(*path)) created = true;
    return ERROR_SUCCESS;
  });
  if (rc == ERROR_SUCCESS && created) {
    rc = store_->Run(true, [&](RegistryKeyMap& keys) {
      spelled = EnsureKey(keys, *path).path;
      return ERROR_SUCCESS;
    });
  }
  if (rc == ERROR_SUCCESS) result = RegistryKey(store_, spelled);
  return rc;
}

std::uint32_t RegistryKey::DeleteSubKey(std::string_view subKey) const {
  if (!store_) return ERROR_INVALID_HANDLE;
  auto path = ChildPath(path_, subKey);
  if (!path) return ERROR_FILE_NOT_FOUND;
  // An empty subKey names this key itself. On a root key ChildPath returns the root and deletion
  // is refused; on any other key "" deletes the key this handle names.
  if (IsRootPath(*path)) return ERROR_ACCESS_DENIED;
  return store_->Run(true, [&](RegistryKeyMap& keys) {
    if (!KeyExists(keys, path_)) return ERROR_KEY_DELETED;
    return EraseKeyTree(keys, *path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

std::uint32_t RegistryKey::QueryValue(std::string_view name, RegistryValue& value) const {
  if (!store_) return ERROR_INVALID_HANDLE;
  return store_->Run(false, [&](RegistryKeyMap& keys) {
    if (!KeyExists(keys, path_)) return ERROR_KEY_DELETED;
    RegistryKeyData* key = FindKey(keys, path_);
    const RegistryValue* found = key ? FindValue(*key, name) : nullptr;
    if (!found) return ERROR_FILE_NOT_FOUND;
    value = *found;
    return ERROR_SUCCESS;
  });
}

std::uint32_t RegistryKey::QueryValue(std::string_view name, std::uint32_t* type, void* data,
                                      std::uint32_t* size) const {
  RegistryValue value;
  std::uint32_t rc = QueryValue(name, value);
  if (rc != ERROR_SUCCESS) return rc;
  if (type) *type = value.type;
  // Without size, a data buffer is an error, while a null buffer only reports the type. With size
  // and no data, *size becomes the length needed. For example, a 10-byte value with *size 8 gives
  // ERROR_MORE_DATA, copies nothing and sets *size to 10.
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  auto needed = static_cast<std::uint32_t>(value.data.size());
  if (data && *size < needed) rc = ERROR_MORE_DATA;
  else if (data) std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return rc;
}

std::uint32_t RegistryKey::SetValue(std::string_view name, const RegistryValue& value) const {
  if (!store_) return ERROR_INVALID_HANDLE;
  return store_->Run(true, [&](RegistryKeyMap& keys) {
    if (!KeyExists(keys, path_)) return ERROR_KEY_DELETED;
    qd::os::SetValue(EnsureKey(keys, path_), name, value);
    return ERROR_SUCCESS;
  });
}

std::uint32_t RegistryKey::DeleteValue(std::string_view name) const {
  if (!store_) return ERROR_INVALID_HANDLE;
  return store_->Run(true, [&](RegistryKeyMap& keys) {
    if (!KeyExists(keys, path_)) return ERROR_KEY_DELETED;
    RegistryKeyData* key = FindKey(keys, path_);
    // A root with no map entry and a missing value both give ERROR_FILE_NOT_FOUND.
    return key && EraseValue(*key, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

std::uint32_t RegistryKey::SubKeyNames(std::vector<std::string>& names) const {
  names.clear();
  if (!store_) return ERROR_INVALID_HANDLE;
  return store_->Run(false, [&](RegistryKeyMap& keys) {
    if (!KeyExists(keys, path_)) return ERROR_KEY_DELETED;
    // Starts at lower_bound of this key's folded path plus a backslash, so every descendant
    // follows contiguously in the map's order.
    std::string below = FoldCase(path_) + "\\";
    for (auto it = keys.lower_bound(below); it != keys.end() && it->first.compare(0, below.size(), below) == 0; ++it) {
      // Only keys with no further backslash after the prefix are direct children: below "a\\" the
      // key "a\\b" is listed and "a\\b\\c" is not. The name is the stored spelling after the last
      // backslash.
      if (it->first.find('\\', below.size()) == std::string::npos)
        names.push_back(it->second.path.substr(it->second.path.rfind('\\') + 1));
    }
    return ERROR_SUCCESS;
  });
}

// A root with no map entry has no values and returns an empty list with ERROR_SUCCESS.
std::uint32_t RegistryKey::ValueNames(std::vector<std::string>& names) const {
  names.clear();
  if (!store_) return ERROR_INVALID_HANDLE;
  return store_->Run(false, [&](RegistryKeyMap& keys) {
    if (!KeyExists(keys, path_)) return ERROR_KEY_DELETED;
    if (RegistryKeyData* key = FindKey(keys, path_))
      for (const auto& entry : key->values) names.push_back(entry.first);
    return ERROR_SUCCESS;
  });
}

}  // namespace qd::os

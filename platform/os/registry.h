#pragma once
// The registry: a store kept in a .reg file (the machine's is <prefix>/system.reg),
// read when first used and again whenever the file changes, written back
// atomically after every change. Keys and value names are found without
// regard to case. Operations return Win32 error codes (ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_MORE_DATA).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/reg_file.h"
#include "platform/os/registry_value.h"

namespace qd::os {

class Registry;

// Receives every line of a registry file that was skipped, once per version of
// the file (the logger sends them to the application log). Process-wide.
using RegistryDiagnosticHandler = std::function<void(const RegistryDiagnostic&)>;
void SetRegistryDiagnosticHandler(RegistryDiagnosticHandler handler);

// An open key: the store and the key's path. Copies are cheap; closing is
// dropping it. A key removed from the store (by a change of the file, say)
// makes later operations return ERROR_KEY_DELETED.
class RegistryKey {
 public:
  RegistryKey() = default;

  bool IsOpen() const { return store_ != nullptr; }
  const std::string& Path() const { return path_; }  // "HKEY_LOCAL_MACHINE\SOFTWARE\Halvorn"
  void Close();

  // The key `subKey` below this one ("" is this key again); components are
  // separated by backslashes.
  std::uint32_t OpenSubKey(std::string_view subKey, RegistryKey& result) const;
  // As OpenSubKey, creating the missing keys.
  std::uint32_t CreateSubKey(std::string_view subKey, RegistryKey& result) const;
  // Removes `subKey` with everything below it.
  std::uint32_t DeleteSubKey(std::string_view subKey) const;

  // "" names the default value.
  std::uint32_t QueryValue(std::string_view name, RegistryValue& value) const;
  // The platform's buffer form: with `data` null only `size` is set; a
  // buffer smaller than the data gives ERROR_MORE_DATA and the size needed.
  std::uint32_t QueryValue(std::string_view name, std::uint32_t* type, void* data, std::uint32_t* size) const;
  std::uint32_t SetValue(std::string_view name, const RegistryValue& value) const;
  std::uint32_t DeleteValue(std::string_view name) const;

  // Names of the direct subkeys (sorted without regard to case) and of the
  // values (in the order they were set).
  std::uint32_t SubKeyNames(std::vector<std::string>& names) const;
  std::uint32_t ValueNames(std::vector<std::string>& names) const;

 private:
  friend class Registry;
  RegistryKey(std::shared_ptr<Registry> store, std::string path) : store_(std::move(store)), path_(std::move(path)) {}

  std::shared_ptr<Registry> store_;
  std::string path_;
};

class Registry : public std::enable_shared_from_this<Registry> {
 public:
  // Registry files larger than this are refused (as are FIFOs, devices and other
  // files that are not regular): the store is empty, reports the reason once
  // and never writes the file.
  static constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{64} << 20;

  // The store of a .reg file; a missing file is an empty registry.
  static std::shared_ptr<Registry> Open(const std::filesystem::path& file, std::uintmax_t maxFileSize = kMaxFileSize);
  // The machine's registry, <prefix>/system.reg (a new store when the prefix changes).
  static std::shared_ptr<Registry> Machine();

  const std::filesystem::path& File() const { return file_; }

  RegistryKey RootKey(RegistryRoot root);
  // Opens a key by root and path below it, or by its full path ("HKLM\SOFTWARE\x").
  std::uint32_t OpenKey(RegistryRoot root, std::string_view path, RegistryKey& key);
  std::uint32_t OpenKey(std::string_view fullPath, RegistryKey& key);

  // Reads the file again now, or only when it changed since it was read.
  void Reload();
  void ReloadIfChanged();

  // The lines of the file as last read that were skipped.
  std::vector<RegistryDiagnostic> Diagnostics() const;

  explicit Registry(std::filesystem::path file);  // use open()

 private:
  friend class RegistryKey;

  struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
  };

  FileStamp StampOfFile() const;
  // Both run with the mutex held; new diagnostics are appended to `fresh`.
  void LoadLocked(std::vector<RegistryDiagnostic>& fresh);
  void RefreshLocked(std::vector<RegistryDiagnostic>& fresh);
  std::uint32_t SaveLocked(std::vector<RegistryDiagnostic>& fresh);

  // Runs `operation` on the current keys; with `writes`, saves afterwards and
  // puts the keys back as they were when the save fails.
  std::uint32_t Run(bool writes, const std::function<std::uint32_t(RegistryKeyMap&)>& operation);

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  bool loaded_ = false;
  FileStamp stamp_;
  RegistryKeyMap keys_;
  RegFileFormat format_;
  std::vector<RegistryDiagnostic> diagnostics_;
  bool backupBeforeSave_ = false;  // the file had skipped lines: keep the original once
  std::uint32_t readError_ = 0;    // the file exists but could not be read: never overwrite it
  std::uintmax_t maxFileSize_ = kMaxFileSize;
};

}  // namespace qd::os

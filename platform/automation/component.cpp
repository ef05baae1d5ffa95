/*
 * Implements what a component library's entry points do with its class table. Registration writes
 * each class's ProgID, versioned ProgID and CLSID keys under the machine's classes root.
 * Unregistration deletes those three keys, and class lookup finds a table entry by CLSID. The
 * library's own file is found from an address inside it and converted to a Windows path, which
 * becomes each class's InprocServer32 value.
 */
#include "platform/automation/component.h"

#include <dlfcn.h>

#include <filesystem>

#include "base/text_compare.h"
#include "platform/os/paths.h"
#include "platform/os/registry.h"
#include "platform/os/win32_errors.h"

namespace qd {
namespace {

// "QdSQL10.CQdSQLEngine" -> "CQdSQLEngine", the description of its keys.
std::string ClassNameOf(std::string_view progId) {
  size_t dot = progId.rfind('.');
  // An identifier with no dot is used whole as the name.
  return std::string(dot == std::string_view::npos ? progId : progId.substr(dot + 1));
}

// Creates or opens the sub key, sets its unnamed default value, and returns the first failing
// code.
std::uint32_t SetDefault(const os::RegistryKey& parent, std::string_view subKey, std::string_view value) {
  os::RegistryKey key;
  std::uint32_t rc = parent.CreateSubKey(subKey, key);
  if (rc == os::ERROR_SUCCESS) rc = key.SetValue("", os::RegistryValue::FromString(value));
  return rc;
}

// Writes the nine default values in table order and stops at the first failure, leaving values
// already written in place. For example, ProgID "Lib.Class" with version 3 gives "Lib.Class.3" as
// both the CurVer and the ProgID value.
std::uint32_t WriteClass(const os::RegistryKey& root, const ComponentClass& c, int version,
                         const std::string& library) {
  const std::string name = ClassNameOf(c.progId);
  const std::string versioned = std::string(c.progId) + "." + std::to_string(version);
  const std::string clsidKey = std::string("CLSID\\") + c.clsid;
  const std::pair<std::string, std::string> defaults[] = {
      {c.progId, name},
      {std::string(c.progId) + "\\CLSID", c.clsid},
      {std::string(c.progId) + "\\CurVer", versioned},
      {versioned, name},
      {versioned + "\\CLSID", c.clsid},
      {clsidKey, name},
      {clsidKey + "\\InprocServer32", library},
      {clsidKey + "\\ProgID", versioned},
      {clsidKey + "\\VersionIndependentProgID", c.progId},
  };
  for (const auto& [subKey, value] : defaults)
    if (std::uint32_t rc = SetDefault(root, subKey, value); rc != os::ERROR_SUCCESS) return rc;
  os::RegistryKey server;
  // The InprocServer32 key was written by the loop above, so here it is opened rather than created
  // in order to add ThreadingModel.
  std::uint32_t rc = root.OpenSubKey(clsidKey + "\\InprocServer32", server);
  if (rc == os::ERROR_SUCCESS) rc = server.SetValue("ThreadingModel", os::RegistryValue::FromString("Apartment"));
  return rc;
}

// A key that is already absent counts as removed, so unregistering twice still succeeds.
bool Removed(std::uint32_t rc) { return rc == os::ERROR_SUCCESS || rc == os::ERROR_FILE_NOT_FOUND; }

}  // namespace

// dladdr names the loaded file that contains address; an empty result means it could not find one.
// The path is made absolute and normalised, falling back to the name as loaded when that step
// fails.
std::string LibraryPathOf(const void* address) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fname) return {};
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
  return (ec ? std::filesystem::path(info.dli_fname) : path.lexically_normal()).string();
}

std::string WindowsPathOfLibrary(std::string_view hostPath) {
  if (auto windows = os::ToWindowsPath(hostPath)) return *windows;
  // A path with no mapping gets "Z:" prepended and its slashes turned to backslashes, so
  // /opt/x/lib.so becomes Z:\opt\x\lib.so.
  std::string path = "Z:" + std::string(hostPath);
  for (char& ch : path)
    if (ch == '/') ch = '\\';
  return path;
}

int32_t RegisterComponentClasses(std::span<const ComponentClass> classes, int version, const void* anchor) {
  const std::string library = LibraryPathOf(anchor);
  // Returns E_FAIL before the registry is touched when the library file cannot be found. A later
  // write failure stops at that class and leaves the classes before it registered.
  if (library.empty()) return kE_FAIL;
  const std::string windowsPath = WindowsPathOfLibrary(library);
  os::RegistryKey root = os::Registry::Machine()->RootKey(os::RegistryRoot::ClassesRoot);
  for (const ComponentClass& c : classes)
    if (WriteClass(root, c, version, windowsPath) != os::ERROR_SUCCESS) return kSELFREG_E_CLASS;
  return kS_OK;
}

int32_t UnregisterComponentClasses(std::span<const ComponentClass> classes, int version) {
  os::RegistryKey root = os::Registry::Machine()->RootKey(os::RegistryRoot::ClassesRoot);
  for (const ComponentClass& c : classes) {
    // These are the three key trees that WriteClass creates for the class, each deleted in turn.
    const std::string keys[] = {c.progId, std::string(c.progId) + "." + std::to_string(version),
                                std::string("CLSID\\") + c.clsid};
    for (const std::string& key : keys)
      if (!Removed(root.DeleteSubKey(key))) return kSELFREG_E_CLASS;
  }
  return kS_OK;
}

int32_t GetComponentClassObject(std::span<const ComponentClass> classes, const char* clsid,
                                const ComponentClass** classObject) {
  // Null arguments fail before *classObject is written. Otherwise it is cleared first, so a miss
  // leaves it null.
  if (!classObject || !clsid) return kE_POINTER;
  *classObject = nullptr;
  for (const ComponentClass& c : classes) {
    // The match ignores ASCII case, so a lower-case CLSID finds the upper-case entry in the table.
    if (EqualsAsciiNoCase(c.clsid, clsid)) {
      *classObject = &c;
      return kS_OK;
    }
  }
  return kCLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace qd

/*
 * Resolves a program identifier through the machine's classes root to a CLSID, and from there to
 * an InprocServer32 library path. It loads that library and asks its DllGetClassObject for the
 * class object, whose create function makes the new object. Loaded handles are kept in a
 * process-wide table keyed by resolved path, guarded by a mutex and never released, so each
 * library is opened once. Each failure along the way writes one line to the application log and
 * yields a null object.
 */
#include "platform/automation/component_loader.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/automation/component.h"
#include "platform/automation/elf_exports.h"
#include "platform/os/application_log.h"
#include "platform/os/paths.h"
#include "platform/os/registry.h"
#include "platform/os/trusted_file.h"
#include "platform/os/win32_errors.h"

namespace qd {
namespace {

// byPath gives the handle for a resolved path. order holds the same paths in first-load order, for
// LoadedComponentLibraries.
struct LoadedLibraries {
  std::mutex mutex;
  std::map<std::string, void*> byPath;
  std::vector<std::string> order;
};

LoadedLibraries& Libraries() {
  static LoadedLibraries* libraries = new LoadedLibraries;  // outlives every object
  return *libraries;
}

// Drops trailing line breaks so that a system message fits inside a single log line.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Returns null when the key is missing, its default value is missing or not text, or the text is
// empty, so callers treat all of these as not registered.
std::optional<std::string> DefaultValue(os::RegistryKey& root, const std::string& subKey) {
  os::RegistryKey key;
  if (root.OpenSubKey(subKey, key) != os::ERROR_SUCCESS) return std::nullopt;
  os::RegistryValue value;
  if (key.QueryValue("", value) != os::ERROR_SUCCESS) return std::nullopt;
  auto text = value.AsString();
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// A drive path ("C:\\..."), a UNC name ("\\\\server\\share\\...") or a host path ("/...").
bool IsFullPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return true;
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      (path[2] == '\\' || path[2] == '/'))
    return true;
  // A single leading backslash or a bare name such as "lib.so" does not count as full.
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

void LogFailure(std::string_view progId, const std::string& why) {
  os::LogApplicationEvent("CreateObject(\"" + std::string(progId) + "\"): " + why, os::kEventError);
}

}  // namespace

void* LoadComponentLibrary(const std::string& hostPath, ComponentLoadError& error, const char* requiredEntry) {
  // Loading runs the library's code, so only a file nobody else could have written is
  // loaded, and it is checked before it is opened (trusted_file.h). The resolved path is
  // what is opened, so that a link changed after the check does not matter.
  const os::TrustedFile trusted = os::CheckTrustedFile(hostPath);
  if (trusted.verdict == os::TrustedFile::Verdict::Untrusted) {
    error = {os::ERROR_ACCESS_DENIED, "not loaded: " + trusted.reason};
    return nullptr;
  }
  if (trusted.verdict == os::TrustedFile::Verdict::Missing) {
    error = {os::ERROR_MOD_NOT_FOUND, std::filesystem::path(hostPath).lexically_normal().string() + ": no such file"};
    return nullptr;
  }
  // The cache is keyed by the path that the trust check resolved, so two names for the same file
  // share one handle.
  const std::string& key = trusted.path;
  LoadedLibraries& libraries = Libraries();
  std::lock_guard lock(libraries.mutex);
  // A cached handle is returned without checking requiredEntry again.
  if (auto it = libraries.byPath.find(key); it != libraries.byPath.end()) return it->second;
  // The entry point is looked up in the file's symbol table before dlopen. Any result other than
  // Missing lets loading go on.
  if (requiredEntry && FindElfExport(key, requiredEntry) == ElfExport::Missing) {
    error = {os::ERROR_PROC_NOT_FOUND, hostPath + " has no entry point " + requiredEntry};
    return nullptr;
  }
  // RTLD_NODELETE: the library stays even if someone else closes a handle to it.
  void* handle = ::dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* message = ::dlerror();
    error = {os::ERROR_BAD_EXE_FORMAT, message ? message : key};
    return nullptr;
  }
  // A handle is recorded only after a successful open, so a failed load is tried again on the next
  // call.
  libraries.byPath.emplace(key, handle);
  libraries.order.push_back(key);
  return handle;
}

void* ComponentEntryPoint(void* library, const std::string& hostPath, const char* name, ComponentLoadError& error) {
  ::dlerror();
  void* entry = library ? ::dlsym(library, name) : nullptr;
  if (!entry) error = {os::ERROR_PROC_NOT_FOUND, hostPath + " has no entry point " + name};
  return entry;
}

std::vector<std::string> LoadedComponentLibraries() {
  LoadedLibraries& libraries = Libraries();
  std::lock_guard lock(libraries.mutex);
  // Returns a copy taken under the lock.
  return libraries.order;
}

Ref<Object> CreateRegisteredObject(std::string_view progId) {
  os::RegistryKey root = os::Registry::Machine()->RootKey(os::RegistryRoot::ClassesRoot);
  const std::string id(progId);
  // The identifier's own CLSID is tried first. For example, "Lib.Class" with no CLSID key but a
  // CurVer of "Lib.Class.3" uses Lib.Class.3\CLSID.
  std::optional<std::string> clsid = DefaultValue(root, id + "\\CLSID");
  if (!clsid) {
    // A version-independent identifier may name only its current version.
    if (auto current = DefaultValue(root, id + "\\CurVer")) clsid = DefaultValue(root, *current + "\\CLSID");
  }
  if (!clsid) {
    LogFailure(progId, "Class not registered (no HKEY_CLASSES_ROOT\\" + id + "\\CLSID)");
    return nullptr;
  }
  const std::string serverKey = "CLSID\\" + *clsid + "\\InprocServer32";
  std::optional<std::string> server = DefaultValue(root, serverKey);
  if (!server) {
    LogFailure(progId, "Class not registered (no HKEY_CLASSES_ROOT\\" + serverKey + ")");
    return nullptr;
  }
  ComponentLoadError error;
  void* library = nullptr;
  std::string hostPath;
  if (!IsFullPath(*server)) {
    // A relative name would follow the current folder of whoever runs the program.
    error = {os::ERROR_ACCESS_DENIED, "not loaded: \"" + *server + "\" is not a full path"};
  } else {
    hostPath = os::ToHostPath(*server);
    library = LoadComponentLibrary(hostPath, error, "DllGetClassObject");
  }
  // The pointer is null when the path was refused, loading failed or the entry point is missing.
  // In each case error holds the code from the step that failed.
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(
      library ? ComponentEntryPoint(library, hostPath, "DllGetClassObject", error) : nullptr);
  if (!getClassObject) {
    // The system's texts may name the file as %1.
    std::string text = Trimmed(os::SystemMessageText(error.win32Error));
    // Each search resumes past the text just inserted, so a path that itself contains "%1" is not
    // replaced again.
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + server->size()))
      text.replace(at, 2, *server);
    LogFailure(progId, text + " (" + *server + ": " + error.detail + ")");
    return nullptr;
  }
  const ComponentClass* classObject = nullptr;
  int32_t hr = getClassObject(clsid->c_str(), &classObject);
  // A zero result is not enough on its own: a class object with no create function is treated as
  // absent too.
  if (hr != kS_OK || !classObject || !classObject->create) {
    char code[16];
    // The code is shown as eight hex digits, for example 0x80040111 for CLASS_E_CLASSNOTAVAILABLE.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    LogFailure(progId,
               std::string("the library ") + *server + " has no class object for " + *clsid + " (" + code + ")");
    return nullptr;
  }
  // create runs without the library mutex held.
  Ref<Object> object = classObject->create();
  if (!object) LogFailure(progId, "the class object of " + *clsid + " in " + *server + " made no object");
  return object;
}

}  // namespace qd

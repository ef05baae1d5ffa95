#pragma once
// Loading component libraries and creating their objects through the machine's
// registry: program identifier -> CLSID -> InprocServer32 -> library -> class
// object -> new object. CreateObject falls back to this for an identifier it
// has no factory for.
//
// A library is loaded once per host path and never unloaded: objects it made
// may live anywhere in the process, and their code stays where it was loaded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/ref.h"

namespace qd {

// Why a library could not be used. `win32Error` is ERROR_MOD_NOT_FOUND for a
// missing file, ERROR_BAD_EXE_FORMAT for a file that is not a loadable library
// and ERROR_PROC_NOT_FOUND for a missing entry point.
struct ComponentLoadError {
  std::uint32_t win32Error = 0;
  std::string detail;  // what the loader said
};

// The library at `hostPath`, loaded on first use (the same handle afterwards);
// null with `error` filled when it cannot be loaded. Only a trusted file is loaded
// (platform/os/trusted_file.h: ERROR_ACCESS_DENIED otherwise); with `requiredEntry`, a file
// whose symbol table lacks that entry point is refused with ERROR_PROC_NOT_FOUND before it
// is loaded, so that its constructors never run.
void* LoadComponentLibrary(const std::string& hostPath, ComponentLoadError& error, const char* requiredEntry = nullptr);

// The entry point `name` of a loaded library; null with `error` filled.
void* ComponentEntryPoint(void* library, const std::string& hostPath, const char* name, ComponentLoadError& error);

// Host paths of the libraries loaded so far, in load order.
std::vector<std::string> LoadedComponentLibraries();

// A new object of the registered class `progId`; null when it is not registered
// or cannot be created, after one line in the application log saying why.
Ref<Object> CreateRegisteredObject(std::string_view progId);

}  // namespace qd

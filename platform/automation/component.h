#pragma once
// In-process components: shared libraries whose classes are created by program
// identifier through the machine's registry, as the platform's in-process
// servers are. A component library exports three C entry points:
//
//   int32_t DllRegisterServer();     writes its classes into the registry
//   int32_t DllUnregisterServer();   removes them
//   int32_t DllGetClassObject(const char* clsid, const qd::ComponentClass** classObject);
//
// and may export `int32_t DllInstall(int32_t install, const char* commandLine)`.
// Results are HRESULTs (0 is success). The class object handed out is static
// data of the library, valid while the library is loaded, which is for the
// life of the process (see component_loader.h).
//
// Registration writes, for each class (ProgID "Lib.Class", version N):
//   HKCR\Lib.Class                      = Class      CLSID = {..}, CurVer = Lib.Class.N
//   HKCR\Lib.Class.N                    = Class      CLSID = {..}
//   HKCR\CLSID\{..}                     = Class
//   HKCR\CLSID\{..}\InprocServer32      = <the library's Windows path>, ThreadingModel
//   HKCR\CLSID\{..}\ProgID              = Lib.Class.N
//   HKCR\CLSID\{..}\VersionIndependentProgID = Lib.Class

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/automation/ref.h"

namespace qd {

// HRESULTs of the entry points.
constexpr int32_t kS_OK = 0;
constexpr int32_t kE_FAIL = static_cast<int32_t>(0x80004005);
constexpr int32_t kE_POINTER = static_cast<int32_t>(0x80004003);
constexpr int32_t kCLASS_E_CLASSNOTAVAILABLE = static_cast<int32_t>(0x80040111);
constexpr int32_t kREGDB_E_CLASSNOTREG = static_cast<int32_t>(0x80040154);
constexpr int32_t kSELFREG_E_CLASS = static_cast<int32_t>(0x80040201);

// One creatable class of a component; also its class object.
struct ComponentClass {
  const char* progId;  // version-independent: "QdSQL10.CQdSQLEngine"
  const char* clsid;   // "{8B1F0C2A-...}", upper case with braces
  Ref<Object> (*create)();
};

// The entry points' types, for the loader and the registration tool.
using DllRegisterServerFunction = int32_t (*)();
using DllGetClassObjectFunction = int32_t (*)(const char* clsid, const ComponentClass** classObject);
using DllInstallFunction = int32_t (*)(int32_t install, const char* commandLine);

// The host path of the shared library that holds `address` (a function of it).
std::string LibraryPathOf(const void* address);

// The Windows form of a host path: C:\... inside the prefix, Z:\... elsewhere.
std::string WindowsPathOfLibrary(std::string_view hostPath);

// What the entry points of a component do with its class table. `version` makes
// the versioned identifiers; `anchor` is any function of the library (to find
// its file). They return HRESULTs: SELFREG_E_CLASS when the registry cannot be
// written.
int32_t RegisterComponentClasses(std::span<const ComponentClass> classes, int version, const void* anchor);
int32_t UnregisterComponentClasses(std::span<const ComponentClass> classes, int version);
int32_t GetComponentClassObject(std::span<const ComponentClass> classes, const char* clsid,
                                const ComponentClass** classObject);

}  // namespace qd

// Defines the three entry points of a component library over its class table (at file
// scope, once per library).
#define QD_COMPONENT_ENTRY_POINTS(classes, version)                                                           \
  extern "C" int32_t DllRegisterServer() {                                                                    \
    return qd::RegisterComponentClasses(classes, version, reinterpret_cast<const void*>(&DllRegisterServer)); \
  }                                                                                                           \
  extern "C" int32_t DllUnregisterServer() { return qd::UnregisterComponentClasses(classes, version); }       \
  extern "C" int32_t DllGetClassObject(const char* clsid, const qd::ComponentClass** classObject) {           \
    return qd::GetComponentClassObject(classes, clsid, classObject);                                          \
  }

// The entry points of libqddbtools404 as an in-process component
// (platform/automation/component.h). The class identifiers never change.

#include "host/dbtools/project_loader.h"
#include "platform/automation/component.h"

namespace qd {
namespace {

constexpr int kLibraryVersion = 1;

constexpr ComponentClass kClasses[] = {
    {"QdDBTools404.CQdProjectLoader", "{C69E376A-8AF2-4BFF-9B3D-EE43458DD10C}",
     [] { return Ref<Object>(new CQdProjectLoader); }},
};

}  // namespace
}  // namespace qd

extern "C" {

int32_t DllRegisterServer() {
  return qd::RegisterComponentClasses(qd::kClasses, qd::kLibraryVersion,
                                      reinterpret_cast<const void*>(&DllRegisterServer));
}

int32_t DllUnregisterServer() { return qd::UnregisterComponentClasses(qd::kClasses, qd::kLibraryVersion); }

int32_t DllGetClassObject(const char* clsid, const qd::ComponentClass** classObject) {
  return qd::GetComponentClassObject(qd::kClasses, clsid, classObject);
}

}  // extern "C"

#pragma once
// libqdsql10: the query library as an in-process component. Its classes
// ("QdSQL10.CQdSQLEngine", "QdSQL10.CQdSQLStatement", "QdSQL10.CQdExpressionCol",
// ...) are created by program identifier once the library is registered in
// the machine prefix's registry (regsvr32 libqdsql10.so); these are the
// entry points the registration tool and the component loader call.
// Results are HRESULTs: 0 is success.

#include <stdint.h>

namespace qd {
struct ComponentClass;
}

extern "C" {

// Writes the library's classes into the registry.
int32_t DllRegisterServer();
// Removes them.
int32_t DllUnregisterServer();
// The class object of a class identifier ("{8C1B9DB0-...}"); static data of
// the library, valid while it is loaded.
int32_t DllGetClassObject(const char* clsid, const qd::ComponentClass** classObject);
}

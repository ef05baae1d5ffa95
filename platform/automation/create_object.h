#pragma once
// CreateObject: factories by program identifier ("Scripting.Dictionary",
// "QdSQL10.CQdSQLEngine", ...), looked up without regard to case.
//
// Registration pattern. Static libraries lose object files that nothing
// references, so a static initialiser in a library is not reliable. Each
// library that provides creatable classes exposes one explicit function,
// idempotent and cheap to call again:
//
//   // platform/scripting/register.h
//   namespace qd { void RegisterScriptingClasses(); }
//   // platform/scripting/register.cpp
//   void qd::RegisterScriptingClasses() {
//     qd::RegisterClass("Scripting.Dictionary", [] { return qd::Ref<qd::Object>(new Dictionary); });
//     qd::RegisterClass("Scripting.FileSystemObject", [] { return qd::Ref<qd::Object>(new FileSystemObject); });
//   }
//
// and programs (and the libraries that depend on it, e.g. the script engine
// before it runs a script) call it at start-up. A program's own translation
// unit may also use the static ClassRegistrar helper below, which is safe
// there because the program's object files are always linked.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/ref.h"

namespace qd {

using ObjectFactory = std::function<Ref<Object>()>;

// Adds or replaces the factory for progId. Thread-safe.
void RegisterClass(std::string_view progId, ObjectFactory factory);
// Removes a registration (tests). Returns true when there was one.
bool UnregisterClass(std::string_view progId);
bool IsClassRegistered(std::string_view progId);
// Registered program identifiers as given at registration.
std::vector<std::string> RegisteredClasses();

// New object of the class. An identifier without a factory is looked up in the
// machine's registry and its component library loaded (component_loader.h).
// Raises 429 "ActiveX component can't create object" when neither gives an
// object (or a factory returns null).
Ref<Object> CreateObject(std::string_view progId);

// CreateObject with a server name. No object is ever made on another machine: a name that
// is not this one (empty, ".", "localhost", a loopback address or this host's name, with or
// without its domain) raises 462 "The remote server machine does not exist or is
// unavailable" rather than creating the object here.
Ref<Object> CreateObject(std::string_view progId, std::string_view serverName);
bool IsThisMachine(std::string_view serverName);

// Registers at static-initialisation time; use only in a program's own sources.
struct ClassRegistrar {
  ClassRegistrar(std::string_view progId, ObjectFactory factory) { RegisterClass(progId, std::move(factory)); }
};

}  // namespace qd

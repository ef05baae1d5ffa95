/*
 * Adds both scripting classes to the CreateObject registry under their ProgIDs; each factory
 * lambda allocates a new object every time it runs.
 */
#include "platform/scripting/register.h"

#include "platform/automation/create_object.h"
#include "platform/scripting/dictionary.h"
#include "platform/scripting/file_system_object.h"

namespace qd::scripting {

void RegisterScriptingClasses() {
  RegisterClass("Scripting.Dictionary", [] { return Ref<Object>(new Dictionary); });
  RegisterClass("Scripting.FileSystemObject", [] { return Ref<Object>(new FileSystemObject); });
}

}  // namespace qd::scripting

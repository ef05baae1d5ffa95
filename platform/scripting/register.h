// Registers Scripting.Dictionary and Scripting.FileSystemObject for CreateObject.
#pragma once

namespace qd::scripting {

void RegisterScriptingClasses();

}  // namespace qd::scripting

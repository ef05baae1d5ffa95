#pragma once
// The program the common library runs in: the executable, or the shared
// library that carries this copy of the library.

#include "platform/os/program_info.h"

namespace qd {

os::ProgramIdentity ThisProgram();

}  // namespace qd

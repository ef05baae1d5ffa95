#pragma once
// The program the common library runs in: the executable, or the shared
// library that carries this copy of the library.

#include <string>

#include "platform/os/program_info.h"

namespace qd {

os::ProgramIdentity ThisProgram();

// The title of the program's message boxes: its file name unless the program
// set another (the setup program's boxes say "Setup").
std::string ProgramTitle();
void SetProgramTitle(std::string title);

}  // namespace qd

#include "common/this_program.h"

namespace qd {

os::ProgramIdentity ThisProgram() {
  static const char marker = 0;  // an address inside the module that holds this code
  return os::GetProgramIdentity(&marker);
}

}  // namespace qd

#include "common/this_program.h"

#include <mutex>

namespace qd {
namespace {
std::mutex g_titleMutex;
std::string g_title;
}  // namespace

os::ProgramIdentity ThisProgram() {
  static const char marker = 0;  // an address inside the module that holds this code
  return os::GetProgramIdentity(&marker);
}

std::string ProgramTitle() {
  {
    std::lock_guard lock(g_titleMutex);
    if (!g_title.empty()) return g_title;
  }
  return ThisProgram().name;
}

void SetProgramTitle(std::string title) {
  std::lock_guard lock(g_titleMutex);
  g_title = std::move(title);
}

}  // namespace qd

// The Windows command-line splitter on any line: no crash, and arguments joined by the
// setup's quoting split back into the same arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/os/process.h"
#include "setup/core/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd::os;
  std::string_view line(reinterpret_cast<const char*>(data), size);
  SplitCommandLine(line);
  std::vector<std::string> arguments = SplitArguments(line);
  // A NUL ends a Windows command line, so only arguments without one travel.
  for (const std::string& argument : arguments)
    if (argument.find('\0') != std::string::npos) return 0;
  qd::fuzz::Check(SplitArguments(qd::setup::JoinWindowsCommandLine(arguments)) == arguments,
                  "joined arguments split back unchanged");
  return 0;
}

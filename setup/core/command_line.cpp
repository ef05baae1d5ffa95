#include "setup/core/command_line.h"

#include <mutex>

namespace qd::setup {
namespace {
std::mutex g_mutex;
std::string g_commandLine;
}  // namespace

std::string JoinWindowsCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are literal unless a quote follows them.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

std::string ProgramCommandLineOf(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    // The setup's arguments are split at "/", never at quotes: a "/mode 3" that a shell or
    // another program passed as one argument keeps its blank and no quote.
    line += argument.starts_with('/') ? argument : JoinWindowsCommandLine({argument});
  }
  return line;
}

void SetProgramArguments(std::vector<std::string> arguments) {
  std::lock_guard lock(g_mutex);
  g_commandLine = ProgramCommandLineOf(arguments);
}

std::string ProgramCommandLine() {
  std::lock_guard lock(g_mutex);
  return g_commandLine;
}

}  // namespace qd::setup

#pragma once
// Starting programs from Windows command lines, and waiting for them.
//
// A command line is never handed to a shell. Its program is found as the platform's
// program start finds it (see FindProgram), mapped through the machine prefix, and
// started directly with the arguments split by the platform's rules (SplitCommandLine).
// A Windows executable (a file that begins with "MZ") runs through the runner named by
// $QD_WINDOWS_RUNNER (for example "wine"); without one it does not start
// (ERROR_BAD_EXE_FORMAT). Scripts with a "#!" line and ELF programs are native.
//
// Every program starts in a session of its own (so the terminal's signals and the end of
// the setup do not reach it), with no terminal input; its output goes where the setup's
// output goes unless that is a terminal, which belongs to the status window.
// A program nobody waits for any more is reaped when it ends, so it never stays a zombie.
// See platform/os/README.md.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::os {

// The exit code a process reports while it runs.
constexpr std::uint32_t STILL_ACTIVE = 259;

// The environment variable that names the runner of Windows executables.
inline constexpr const char* kWindowsRunnerVariable = "QD_WINDOWS_RUNNER";

// The arguments of a command line by the platform's rules (those of CommandLineToArgvW):
// - the first argument, the program name, ends at the next space or tab; when it begins
//   with a quote, at the next quote, whatever comes between;
// - later arguments end at a space or tab outside quotes; quotes group and are removed;
// - 2n backslashes before a quote give n backslashes and the quote groups; 2n + 1 give
//   n backslashes and a literal quote; backslashes before anything else stay as written;
// - inside quotes, a quote that follows a closing quote is literal ("a""b" gives a"b).
// An empty or blank line gives no arguments.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The same rules for a line that holds no program name (every argument follows the
// second set of rules).
std::vector<std::string> SplitArguments(std::string_view text);

// The program a command line names and the text after it, as the platform's program
// start reads the line: a quoted name ends at its closing quote; an unquoted name that
// holds spaces is the shortest run of leading words that names an existing file
// ("C:\Program Files\x\a.exe /s" finds "C:\Program Files\x\a.exe"), else the first word.
// ".exe" is added to a name without an extension when only that file exists.
struct CommandLineProgram {
  std::string program;    // as written (a Windows or host path, or a bare name)
  std::string hostPath;   // the file on this machine ("" when it was not found)
  std::string arguments;  // the rest of the line, not split
};
CommandLineProgram FindProgram(std::string_view commandLine);

// Whether the host file is a Windows executable ("MZ" header).
bool IsWindowsExecutable(const std::string& hostPath);

struct ProcessStart {
  pid_t pid = -1;
  std::uint32_t error = 0;  // a Win32 error code; 0 when the program started
};

// Starts the program of a Windows command line. With `awaited`, the caller waits for
// the process (WaitForProcess) and releases it when it stops waiting; otherwise nobody
// waits and the process is reaped when it ends. Failures: ERROR_FILE_NOT_FOUND (no
// such program), ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT (not a program, or a Windows
// executable without a runner), ERROR_INVALID_PARAMETER (an empty line).
ProcessStart StartProcess(std::string_view commandLine, bool awaited);

// The argument vector StartProcess would run (the program's host path or the runner
// first); empty with the error when the program cannot be found.
std::vector<std::string> ProcessArguments(std::string_view commandLine, std::uint32_t* error = nullptr);

struct ProcessWait {
  std::uint32_t error = 0;  // ERROR_INVALID_PARAMETER when pid is not an awaited child
  bool ended = false;
  std::uint32_t exitCode = STILL_ACTIVE;  // a signal's end gives 128 + the signal number
};

// Waits for an awaited child to end, at most `timeout` (none: without limit), without
// spinning (a process file descriptor and poll). A child that ended is reaped.
ProcessWait WaitForProcess(pid_t pid, std::optional<std::chrono::milliseconds> timeout);

// Ends an awaited child at once and reaps it.
bool TerminateProcess(pid_t pid);

// The caller stops waiting for a child that is still running: it is reaped when it ends.
void ReleaseProcess(pid_t pid);

}  // namespace qd::os

/*
 * Turns a Windows command line into a host argument vector and runs it without a shell.
 * FindProgram picks the program the way the platform does, and LocateProgram maps it to a host
 * file. ProcessArguments puts the runner in front when that file has an MZ header, and Spawn
 * starts the result in a new session. An awaited child is then watched through a process file
 * descriptor by WaitForProcess or killed by TerminateProcess; any other child gets a detached
 * reaping thread from ReleaseProcess. A pid goes to only one of these, since once one has reaped
 * it the others' waits fail.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/os/paths.h"
#include "platform/os/program_info.h"
#include "platform/os/win32_errors.h"

extern char** environ;

namespace qd::os {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsFile(const std::string& hostPath) {
  std::error_code ec;
  return !hostPath.empty() && std::filesystem::is_regular_file(hostPath, ec);
}

// The host file of a program name, "" when there is none. A name with a folder is mapped
// through the prefix; a bare name is looked for where the platform looks (the running
// program's folder, the current folder, the system folders) and then on the host's PATH.
std::string LocateProgram(const std::string& name) {
  if (name.empty()) return {};
  const size_t slash = name.find_last_of("\\/");
  const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  const bool hasExtension = leaf.find('.') != std::string::npos;
  // Tries the exact file first, then the name with ".exe" added only when the last path component
  // has no dot: "setup" can find setup.exe, but "setup.cfg" is never tried as setup.cfg.exe.
  auto tryHost = [&](const std::string& host) -> std::string {
    if (IsFile(host)) return host;
    if (!hasExtension && IsFile(host + ".exe")) return host + ".exe";
    return {};
  };
  // A drive letter or any slash makes the name a path, which is mapped through the prefix with no
  // search.
  if (slash != std::string::npos || name.find(':') != std::string::npos) return tryHost(ToHostPath(name));
  std::vector<std::string> folders = {ToHostPath(GetProgramIdentity().folder), ToHostPath("."),
                                      ToHostPath("C:\\windows\\system32"), ToHostPath("C:\\windows")};
  if (const char* path = std::getenv("PATH")) {
    std::string list(path);
    // The loop runs up to start == size inclusive, so the last PATH entry is taken even without a
    // trailing colon; empty entries such as "::" are skipped.
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string found = tryHost((std::filesystem::path(folder) / name).string());
    if (!found.empty()) return found;
  }
  return {};
}

std::string SkipBlanks(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return std::string(text.substr(at));
}

pid_t Spawn(const std::vector<std::string>& arguments, int* error) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: the terminal's signals and the setup's end do not reach it.
  short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  posix_spawnattr_setflags(&attributes, flags);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // An empty mask and defaults for every signal give the child no blocked signals and no inherited
  // handlers, whatever the setup itself blocks or catches.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input always comes from /dev/null, so the child never reads the setup's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The terminal belongs to the status window; redirected output is shared.
  for (int fd : {1, 2})
    if (isatty(fd)) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);

  pid_t pid = -1;
  // A bare program name, such as a runner given as "wine", is searched on PATH by posix_spawnp; a
  // name with a slash is run as given.
  const bool search = arguments[0].find('/') == std::string::npos;
  int rc = search ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                  : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  *error = rc;
  // posix_spawn returns the error number itself rather than setting errno, so rc is what the
  // caller converts.
  return rc == 0 ? pid : -1;
}

// The raw syscall gives -1 with errno set on failure, including ENOSYS on kernels without
// pidfd_open.
int OpenProcessDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool started = false;
  int quotes = 0;  // 0 outside quotes, 1 inside, 2 right after a closing quote
  size_t backslashes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c) && quotes == 0) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
      backslashes = 0;
      continue;
    }
    started = true;
    if (c == '\\') {
      ++backslashes;
      current += c;
      continue;
    }
    if (c != '"') {
      backslashes = 0;
      current += c;
      continue;
    }
    // Worked case a\\\"b: the three backslashes are already in current and the count is odd, so
    // 3/2 + 1 = 2 are removed and a literal quote is added, giving a\"b. With two backslashes, one
    // is removed and the quote toggles grouping instead.
    if (backslashes % 2 == 0) {
      current.resize(current.size() - backslashes / 2);
      ++quotes;
    } else {
      current.resize(current.size() - backslashes / 2 - 1);
      current += '"';
    }
    backslashes = 0;
    // A run of quotes: every third one is literal.
    while (i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
      // Trace of "a""b": the first quote sets quotes to 1, the quote after a sets 2, the next one
      // in this run reaches 3, so a literal quote is added and quotes returns to 0, giving a"b.
      if (++quotes == 3) {
        current += '"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  // A quote also sets started, so "" alone yields one empty argument.
  if (started) arguments.push_back(current);
  return arguments;
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  if (SkipBlanks(commandLine).empty()) return {};
  size_t at = 0;
  std::string program;
  // A quoted program name ends at the next quote with no backslash handling; without a closing
  // quote it takes the rest of the line.
  if (commandLine[0] == '"') {
    size_t end = commandLine.find('"', 1);
    program = std::string(commandLine.substr(1, end == std::string_view::npos ? end : end - 1));
    at = end == std::string_view::npos ? commandLine.size() : end + 1;
  } else {
    while (at < commandLine.size() && !IsBlank(commandLine[at])) ++at;
    program = std::string(commandLine.substr(0, at));
  }
  std::vector<std::string> arguments = {program};
  for (std::string& argument : SplitArguments(commandLine.substr(at))) arguments.push_back(std::move(argument));
  return arguments;
}

CommandLineProgram FindProgram(std::string_view commandLine) {
  const std::string line = SkipBlanks(commandLine);
  CommandLineProgram found;
  if (line.empty()) return found;
  if (line[0] == '"') {
    size_t end = line.find('"', 1);
    found.program = line.substr(1, end == std::string::npos ? end : end - 1);
    found.hostPath = LocateProgram(found.program);
    found.arguments = end == std::string::npos ? std::string() : SkipBlanks(std::string_view(line).substr(end + 1));
    return found;
  }
  // The shortest run of words that names a file; else the first word.
  for (size_t at = 0; at <= line.size(); ++at) {
    // Only positions that end a word pass these checks. "C:\Program Files\x\a.exe /s" tries
    // "C:\Program" and then "C:\Program Files\x\a.exe", which is found and leaves "/s" as the
    // arguments.
    if (at < line.size() && !IsBlank(line[at])) continue;
    if (at > 0 && IsBlank(line[at - 1])) continue;
    std::string candidate = line.substr(0, at);
    std::string host = LocateProgram(candidate);
    // The first word is kept, with its arguments, as the answer when no candidate is found;
    // hostPath then stays empty.
    if (host.empty() && found.program.empty()) {
      found.program = candidate;
      found.arguments = SkipBlanks(std::string_view(line).substr(at));
    }
    if (!host.empty()) {
      found.program = candidate;
      found.hostPath = host;
      found.arguments = SkipBlanks(std::string_view(line).substr(at));
      break;
    }
  }
  return found;
}

bool IsWindowsExecutable(const std::string& hostPath) {
  // Opened without blocking and read only when it is a regular file: a FIFO named as a
  // program must not hang the caller.
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  char header[2] = {};
  const bool windows = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, header, 2) == 2 && header[0] == 'M' &&
                       header[1] == 'Z';
  ::close(fd);
  return windows;
}

std::vector<std::string> ProcessArguments(std::string_view commandLine, std::uint32_t* error) {
  std::uint32_t ignored = 0;
  // A null error pointer writes into a local, so the code below can set code unconditionally.
  std::uint32_t& code = error ? *error : ignored;
  code = ERROR_SUCCESS;
  CommandLineProgram found = FindProgram(commandLine);
  if (found.program.empty()) {
    code = ERROR_INVALID_PARAMETER;
    return {};
  }
  if (found.hostPath.empty()) {
    code = ERROR_FILE_NOT_FOUND;
    return {};
  }
  std::vector<std::string> arguments;
  if (IsWindowsExecutable(found.hostPath)) {
    const char* runner = std::getenv(kWindowsRunnerVariable);
    // The runner line is split by the same rules, so "wine --x" puts two arguments before the host
    // path; an unset or blank variable gives none and the start fails.
    arguments = SplitCommandLine(runner ? runner : "");
    if (arguments.empty()) {
      code = ERROR_BAD_EXE_FORMAT;
      return {};
    }
  }
  arguments.push_back(found.hostPath);
  for (std::string& argument : SplitArguments(found.arguments)) arguments.push_back(std::move(argument));
  return arguments;
}

ProcessStart StartProcess(std::string_view commandLine, bool awaited) {
  ProcessStart start;
  std::vector<std::string> arguments = ProcessArguments(commandLine, &start.error);
  if (start.error != ERROR_SUCCESS) return start;
  int err = 0;
  start.pid = Spawn(arguments, &err);
  if (start.pid < 0) {
    start.error = Win32ErrorFromErrno(err);
    return start;
  }
  if (!awaited) ReleaseProcess(start.pid);
  return start;
}

ProcessWait WaitForProcess(pid_t pid, std::optional<std::chrono::milliseconds> timeout) {
  ProcessWait result;
  const int fd = OpenProcessDescriptor(pid);
  if (fd < 0) {
    result.error = errno == ENOSYS ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER;
    return result;
  }
  // With no timeout the deadline is unused and poll waits with -1, without limit.
  const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  int ready = 0;
  for (;;) {
    int wait = -1;
    if (timeout) {
      // The remaining time is rounded up and clamped to 0..INT32_MAX. A retry after EINTR waits
      // only what is left, and a deadline already passed polls once without blocking.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), INT32_MAX)));
    }
    pollfd item{fd, POLLIN, 0};
    // The process descriptor becomes readable when the process exits; a result of 0 means the
    // timeout came first.
    ready = ::poll(&item, 1, wait);
    if (ready >= 0 || errno != EINTR) break;
  }
  ::close(fd);
  if (ready < 0) {
    result.error = Win32ErrorFromErrno(errno);
    return result;
  }
  if (ready == 0) return result;  // still running
  siginfo_t info{};
  int rc;
  while ((rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED)) < 0 && errno == EINTR) {
  }
  if (rc < 0) {
    result.error = ERROR_INVALID_PARAMETER;  // not our child
    return result;
  }
  result.ended = true;
  // A child killed by signal 9 gives 128 + 9 = 137; a normal exit gives its status unchanged.
  result.exitCode = info.si_code == CLD_EXITED ? static_cast<std::uint32_t>(info.si_status)
                                               : 128u + static_cast<std::uint32_t>(info.si_status);
  return result;
}

bool TerminateProcess(pid_t pid) {
  // The result is true once the signal is sent, whatever waitpid later returns.
  if (::kill(pid, SIGKILL) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

void ReleaseProcess(pid_t pid) {
  // One blocked thread per released child; it ends when the child does.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace qd::os

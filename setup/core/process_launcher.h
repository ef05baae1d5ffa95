#pragma once
// Starting the setup's external programs and waiting for them.
//
// A program starts from its command line through the platform's program start (no
// shell; see platform/os/process.h). There are no windows here, so "minimised and given
// the focus" becomes: the program runs in a session of its own, reads nothing from the
// terminal and does not write over the status window.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qd {

// Starts a command line and gives the process identifier. A program that cannot start
// raises 53 "File not found" (no such program) or 5 "Invalid procedure call or argument"
// (not a program here, or a Windows program without a runner). With `awaited`, the
// caller waits for it (ProcessLauncher::WaitOnProgram); otherwise nobody does.
int32_t StartProgram(const std::string& strCommandLine, bool awaited);

class ProcessLauncher {
 public:
  static constexpr const char* kClassName = "ProcessLauncher";
  // The exit code read while the program runs.
  static constexpr int32_t kStillActive = 259;

  // Waits for a started program: without limit (fUntilDead), else until it has ended or
  // lngMaxSeconds have passed. An exit code of 259 counts as still running, so a program
  // that ends with it is waited for until the limit. With fKillAfterTime a program still
  // running at the limit is ended; otherwise it keeps running. Gives the last exit code
  // read (259 when the program was still running). Waiting does not spin: it sleeps on
  // the process until it ends or the time is up.
  int32_t WaitOnProgram(int32_t lngProcessId, bool fUntilDead, int32_t lngMaxSeconds, bool fKillAfterTime);

  // %NAME% replaced by the environment variable's value (names without case); names that
  // are not set stay as written.
  std::string ResolveEnvironmentVariables(const std::string& strText);

  // How long a limit of n seconds lasts (tests shorten it); null restores real seconds.
  static void SetWaitDurationForTesting(std::function<std::chrono::milliseconds(int32_t seconds)> duration);
  // The exit code read for every program that ends (tests: an exit status here has eight
  // bits, so no program can end with 259); nullopt reads the real one.
  static void SetExitCodeForTesting(std::optional<int32_t> code);
};

}  // namespace qd

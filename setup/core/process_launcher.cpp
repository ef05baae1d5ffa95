/*
 * Starts external programs, or in a dry run only records them, and waits for them with an optional
 * limit, ending or releasing a program still running at that limit. Two test hooks shared through
 * one mutex can shorten the limit and replace the exit code of ended programs. Each hook applies
 * to every later wait in the process.
 */
#include "setup/core/process_launcher.h"

#include <mutex>
#include <thread>

#include "base/error_numbers.h"
#include "common/report.h"
#include "platform/automation/error.h"
#include "platform/os/environment.h"
#include "platform/os/process.h"
#include "platform/os/win32_errors.h"
#include "setup/core/run_plan.h"

namespace qd {
namespace {

constexpr const char* kClass = ProcessLauncher::kClassName;

std::mutex g_durationMutex;
std::function<std::chrono::milliseconds(int32_t)> g_duration;
std::optional<int32_t> g_exitCode;

// Without a hook, negative seconds count as zero, e.g. -5 gives 0 ms, so the wait checks the
// process once without sleeping.
std::chrono::milliseconds WaitDuration(int32_t seconds) {
  std::lock_guard<std::mutex> lock(g_durationMutex);
  if (g_duration) return g_duration(seconds);
  return std::chrono::seconds(std::max<int32_t>(seconds, 0));
}

}  // namespace

int32_t StartProgram(const std::string& strCommandLine, bool awaited) {
  if (setup::DryRun()) {
    setup::PlanLine("Start: " + strCommandLine);
    // Nothing is started; 0 stands in the process identifier's place.
    return 0;
  }
  os::ProcessStart start = os::StartProcess(strCommandLine, awaited);
  if (start.error == os::ERROR_SUCCESS) return static_cast<int32_t>(start.pid);
  if (start.error == os::ERROR_FILE_NOT_FOUND || start.error == os::ERROR_PATH_NOT_FOUND) RaiseError(err::FileNotFound);
  // Any other start error, such as an unrunnable file, raises an invalid call.
  RaiseError(err::InvalidProcedureCall);
}

void ProcessLauncher::SetWaitDurationForTesting(std::function<std::chrono::milliseconds(int32_t)> duration) {
  std::lock_guard<std::mutex> lock(g_durationMutex);
  g_duration = std::move(duration);
}

void ProcessLauncher::SetExitCodeForTesting(std::optional<int32_t> code) {
  std::lock_guard<std::mutex> lock(g_durationMutex);
  g_exitCode = code;
}

int32_t ProcessLauncher::WaitOnProgram(int32_t lngProcessId, bool fUntilDead, int32_t lngMaxSeconds,
                                       bool fKillAfterTime) {
  Report r(kClass, "WaitOnProgram");
  r.Form(Report::LineForm::Comma);
  return Guard(r, [&]() -> int32_t {
    r.At(1);
    const pid_t pid = static_cast<pid_t>(lngProcessId);
    // The platform's code is raised as the error number, with the system's text for it.
    auto raiseLastError = [](uint32_t code) {
      RaiseError(static_cast<int32_t>(code), kClass, os::SystemMessageText(code));
    };
    if (fUntilDead) {
      r.At(2);
      // No time limit: this blocks until the process ends and gives its exit code.
      os::ProcessWait wait = os::WaitForProcess(pid, std::nullopt);
      if (wait.error != os::ERROR_SUCCESS) raiseLastError(wait.error);
      return static_cast<int32_t>(wait.exitCode);
    }
    r.At(3);
    const auto deadline = std::chrono::steady_clock::now() + WaitDuration(lngMaxSeconds);
    // The time left is measured after the deadline is set and clamped at zero, so a past deadline
    // gives a single check.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    os::ProcessWait wait = os::WaitForProcess(pid, std::max(left, std::chrono::milliseconds(0)));
    if (wait.error != os::ERROR_SUCCESS) raiseLastError(wait.error);
    int32_t exitCode = static_cast<int32_t>(wait.exitCode);
    if (wait.ended) {
      std::lock_guard<std::mutex> lock(g_durationMutex);
      // The test exit code replaces the real one only for programs that have ended.
      exitCode = g_exitCode.value_or(exitCode);
    }
    // An exit code of 259 reads as "still running" until the limit.
    if (wait.ended && exitCode == kStillActive) std::this_thread::sleep_until(deadline);
    if (!wait.ended) {
      r.At(4);
      // At the limit the program is either ended or let go, but in both cases 259 is returned.
      if (fKillAfterTime) os::TerminateProcess(pid);
      else os::ReleaseProcess(pid);
    }
    return wait.ended ? exitCode : kStillActive;
  });
}

std::string ProcessLauncher::ResolveEnvironmentVariables(const std::string& strText) {
  // Empty text comes back unchanged without asking the platform.
  if (strText.empty()) return strText;
  try {
    return os::ExpandEnvironmentStrings(strText);
  } catch (...) {
    // A failed expansion gives the text as written.
    ClearCurrentError();
    return strText;
  }
}

}  // namespace qd

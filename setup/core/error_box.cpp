/*
 * Logs a caught failure, clears it, counts it in a process-wide atomic counter and shows it to the
 * operator in an OK box.
 */
#include "setup/core/error_box.h"

#include <atomic>

#include "platform/ui/message_box.h"

namespace qd::setup {
namespace {
std::atomic<int32_t> g_failures{0};
}  // namespace

std::string ErrorBoxText(const std::string& procedure, const ErrorInfo& error) {
  return "Error (" + procedure + "): " + error.description + "\r\nError Number: " + std::to_string(error.number);
}

ErrorInfo ReportWithErrorBox(Report& report, const std::string& procedure) noexcept {
  ErrorInfo error = report.LogCurrentException();
  ClearCurrentError();
  ++g_failures;
  // A failing box is swallowed so the function stays noexcept; the failure is already logged and
  // counted by then.
  try {
    ui::MessageBox(ErrorBoxText(procedure, error), ui::kOkOnly, kProgramTitle);
  } catch (...) {
  }
  return error;
}

int32_t ReportedFailures() noexcept { return g_failures.load(); }
void ResetReportedFailures() noexcept { g_failures = 0; }

}  // namespace qd::setup

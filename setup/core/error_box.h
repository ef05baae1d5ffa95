#pragma once
// The setup program's standard error box, used by every step that reports a failure
// to the operator, and the count of such reports that decides the exit status.

#include <cstdint>
#include <string>

#include "common/report.h"
#include "platform/automation/error.h"

namespace qd::setup {

// The title of boxes that name none.
inline constexpr const char* kProgramTitle = "Setup";

// Inside a catch block: logs the failure through the report (its class, operation,
// step and its own text where it has one), then shows "Error (" + procedure + "): " +
// description + CR LF + "Error Number: " + number with an OK button, no icon and the
// program's title. Counts the report. Returns the error; the current error is cleared.
ErrorInfo ReportWithErrorBox(Report& report, const std::string& procedure) noexcept;

// The text of that box.
std::string ErrorBoxText(const std::string& procedure, const ErrorInfo& error);

// The standard frame: runs the body; a failure is reported with the error box naming
// the report's procedure and gives `failed`.
template <class R, class F>
R GuardWithErrorBox(Report& report, const std::string& procedure, R failed, F&& body) {
  try {
    return body();
  } catch (...) {
    ReportWithErrorBox(report, procedure);
    return failed;
  }
}

// How many failures were shown with the error box since the start (or the last reset).
int32_t ReportedFailures() noexcept;
void ResetReportedFailures() noexcept;

}  // namespace qd::setup

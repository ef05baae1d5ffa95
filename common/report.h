#pragma once
// The reporting frame every operation uses: catch a failure at the operation's
// boundary, log one line naming the class and operation, then raise the same
// error again or return a neutral result.
//
//   Report report("CQdFileSystem", "CopyFolder", &logger_);
//   report.Form(Report::LineForm::Comma).Details("Source:" + src + " , Destination:" + dst);
//   return Guard(report, [&] {
//     report.At(10); ...
//     report.At(30); ...
//     return true;
//   });                                      // log and raise again
//   return GuardOr(report, false, [&] {...}, fSilent);  // log and return false
//
// The message is class + "." + operation [+ ", " + details] [+ the step in the
// frame's line form: none by default, ", @Line#" + step with LineForm::Comma];
// module-level code passes an empty class name, so its messages begin with ".".

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/log_target.h"
#include "common/log_types.h"
#include "platform/automation/error.h"

namespace qd {

// The ErrorInfo of the exception being handled (call inside a catch block):
// automation errors as they are, out of memory as error 7, other exceptions as
// error 440 with their text.
ErrorInfo ErrorFromCurrentException(std::string_view source) noexcept;

class Report {
 public:
  enum class LineForm { Comma, Space, None, Label };

  // target null: the thread's shared logger (LogGlobalEvent).
  Report(std::string_view className, std::string_view operation, ILogTarget* target = nullptr) noexcept
      : className_(className), operation_(operation), target_(target) {}

  Report& Details(std::string details) {
    details_ = std::move(details);
    return *this;
  }
  Report& Form(LineForm form) noexcept {
    form_ = form;
    return *this;
  }
  // A step written after another label than ", @Line#" (", #Line=", " @Line #").
  Report& LineLabel(std::string label) {
    lineLabel_ = std::move(label);
    form_ = LineForm::Label;
    return *this;
  }
  // A message that does not follow the class.operation form; written as given.
  Report& FixedMessage(std::string message) {
    fixedMessage_ = std::move(message);
    return *this;
  }
  Report& EventType(int32_t type) noexcept {
    eventType_ = type;
    return *this;
  }
  Report& CallerLevel(int32_t level) noexcept {
    callerLevel_ = level;
    return *this;
  }
  // The label of the step reached.
  void At(int32_t line) noexcept { line_ = line; }
  int32_t Line() const noexcept { return line_; }

  std::string Message() const;

  // Inside a catch block: makes the failure the thread's current error and logs
  // the report with it. Returns the error.
  ErrorInfo LogCurrentException() noexcept;
  // Logs a message that is not about an error with the frame's type and level.
  void Log(const std::string& message) noexcept;

 private:
  std::string_view className_;
  std::string_view operation_;
  ILogTarget* target_;
  std::string details_;
  std::string lineLabel_;
  std::string fixedMessage_;
  LineForm form_ = LineForm::None;
  int32_t eventType_ = QdEventWarning;
  int32_t callerLevel_ = QdLogNormal;
  int32_t line_ = 0;
};

// Lifecycle reports (type 4, level 64): "'" + class + "' instance " + n +
// " created" and the same with " is terminating".
void ReportCreated(std::string_view className, int32_t instance, ILogTarget* target = nullptr) noexcept;
void ReportTerminating(std::string_view className, int32_t instance, ILogTarget* target = nullptr) noexcept;

// Handler action "log and raise again".
template <class F>
auto Guard(Report& report, F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    ErrorInfo e = report.LogCurrentException();
    throw AutomationError(std::move(e));
  }
}

// Handler actions "log and return a neutral result" and, with silent, "neither
// log nor raise".
template <class R, class F>
R GuardOr(Report& report, R neutral, F&& body, bool silent = false) {
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return neutral;
    } else {
      return body();
    }
  } catch (...) {
    if (!silent) report.LogCurrentException();
    ClearCurrentError();
    return neutral;
  }
}

}  // namespace qd

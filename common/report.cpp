/*
 * Builds the failure record from the exception in flight and formats the report line. The line
 * goes to the frame's target or, when there is none, to the thread's shared logger. Every path
 * swallows its own exceptions, so reporting never throws.
 */
#include "common/report.h"

#include <new>

#include "common/event_logger.h"

namespace qd {

ErrorInfo ErrorFromCurrentException(std::string_view source) noexcept {
  // The outer try catches failures while building the record itself, such as copying strings, and
  // falls back to a bare out-of-memory error.
  try {
    try {
      // The bare rethrow lets the catch clauses below sort the exception in flight by type;
      // outside a catch block it ends the program.
      throw;
    } catch (const AutomationError& e) {
      return e.info();
    } catch (const std::bad_alloc&) {
      return MakeRuntimeError(err::OutOfMemory);
    } catch (const std::exception& e) {
      ErrorInfo info;
      info.number = err::AutomationError;
      info.source = std::string(source);
      info.description = e.what();
      return info;
    } catch (...) {
      ErrorInfo info;
      info.number = err::AutomationError;
      info.source = std::string(source);
      info.description = std::string(StandardErrorText(err::AutomationError));
      return info;
    }
  } catch (...) {
    ErrorInfo info;
    info.number = err::OutOfMemory;
    return info;
  }
}

std::string Report::Message() const {
  // A fixed message replaces the whole composed form, step included.
  if (!fixedMessage_.empty()) return fixedMessage_;
  std::string m;
  m.reserve(className_.size() + operation_.size() + details_.size() + 16);
  m += className_;
  m += '.';
  m += operation_;
  if (!details_.empty()) {
    m += ", ";
    m += details_;
  }
  switch (form_) {
    // E.g. class "CQdFileSystem", operation "CopyFolder" and step 10 give
    // "CQdFileSystem.CopyFolder, @Line#10".
    case LineForm::Comma: m += ", @Line#" + std::to_string(line_); break;
    case LineForm::Space: m += " @Line#" + std::to_string(line_); break;
    case LineForm::None: break;
    case LineForm::Label: m += lineLabel_ + std::to_string(line_); break;
  }
  return m;
}

ErrorInfo Report::LogCurrentException() noexcept {
  // Module-level frames have no class name, so the operation becomes the error source.
  ErrorInfo e = ErrorFromCurrentException(className_.empty() ? operation_ : className_);
  try {
    // The error is made current before logging, so the logger receives the thread's current error
    // object.
    SetCurrentError(e);
    std::string message = Message();
    if (target_) target_->LogEvent(message, &CurrentError(), eventType_, callerLevel_);
    else basEventLogger::LogGlobalEvent(message, &CurrentError(), eventType_, callerLevel_);
  } catch (...) {
  }
  return e;
}

void Report::Log(const std::string& message) noexcept {
  try {
    if (target_) target_->LogEvent(message, nullptr, eventType_, callerLevel_);
    else basEventLogger::LogGlobalEvent(message, nullptr, eventType_, callerLevel_);
  } catch (...) {
  }
}

namespace {
void ReportLifecycle(std::string_view className, int32_t instance, const char* what, ILogTarget* target) noexcept {
  try {
    // E.g. class "CQdNumberManipulation" with instance 0 gives "'CQdNumberManipulation' instance 0
    // created".
    std::string message = "'" + std::string(className) + "' instance " + std::to_string(instance) + what;
    if (target) target->LogEvent(message, nullptr, QdEventInformation, QdLogLifecycle);
    else basEventLogger::LogGlobalEvent(message, nullptr, QdEventInformation, QdLogLifecycle);
  } catch (...) {
  }
}
}  // namespace

void ReportCreated(std::string_view className, int32_t instance, ILogTarget* target) noexcept {
  ReportLifecycle(className, instance, " created", target);
}

void ReportTerminating(std::string_view className, int32_t instance, ILogTarget* target) noexcept {
  ReportLifecycle(className, instance, " is terminating", target);
}

}  // namespace qd

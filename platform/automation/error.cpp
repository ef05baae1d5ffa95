/*
 * Builds automation errors and throws them as AutomationError. It also keeps a thread_local
 * current error, so each thread sees only its own Err.
 */
#include "platform/automation/error.h"

#include <utility>

namespace qd {
namespace {

thread_local ErrorInfo tCurrentError;

}  // namespace

ErrorInfo MakeRuntimeError(int32_t number) {
  ErrorInfo info;
  info.number = number;
  info.source = std::string(kVBScriptRuntimeSource);
  info.description = std::string(ErrorTextOrUnknown(number));
  return info;
}

void RaiseError(int32_t number) { throw AutomationError(MakeRuntimeError(number)); }

void RaiseError(int32_t number, std::string source, std::string description) {
  ErrorInfo info;
  info.number = number;
  info.source = std::move(source);
  // Only this overload falls back to StandardErrorText. The one-argument form goes through
  // ErrorTextOrUnknown.
  info.description = description.empty() ? std::string(StandardErrorText(number)) : std::move(description);
  throw AutomationError(std::move(info));
}

void RaiseError(ErrorInfo info) { throw AutomationError(std::move(info)); }

ErrorInfo& CurrentError() noexcept { return tCurrentError; }

void SetCurrentError(ErrorInfo info) noexcept { tCurrentError = std::move(info); }

// A default ErrorInfo has number 0, which IsSet reads as no error.
void ClearCurrentError() noexcept { tCurrentError = ErrorInfo{}; }

}  // namespace qd

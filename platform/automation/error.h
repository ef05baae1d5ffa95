#pragma once
// Automation errors: the five properties of the error object, the exception
// that carries them and the thread's current error (VBScript's Err, the pending
// error of the reporting frame). The numbers and their standard texts are base's.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "base/error_numbers.h"

namespace qd {

// Source text of every error raised by the script runtime and by this layer.
inline constexpr std::string_view kVBScriptRuntimeSource = "Microsoft VBScript runtime error";

// HRESULT of an omitted optional argument (the value of a Missing variant).
inline constexpr int32_t kDispParamNotFound = static_cast<int32_t>(0x80020004u);

// The five properties of the error object. number == 0 means "no error".
struct ErrorInfo {
  int32_t number = 0;
  std::string source;
  std::string description;
  std::string helpFile;
  int32_t helpContext = 0;

  bool IsSet() const noexcept { return number != 0; }
};

// A failure raised through the platform: every layer throws this.
class AutomationError : public std::exception {
 public:
  explicit AutomationError(ErrorInfo info) : info_(std::move(info)) {}
  const ErrorInfo& info() const noexcept { return info_; }
  int32_t number() const noexcept { return info_.number; }
  const char* what() const noexcept override { return info_.description.c_str(); }

 private:
  ErrorInfo info_;
};

// Builds the ErrorInfo of a standard runtime error: source kVBScriptRuntimeSource,
// description the standard text or "Unknown runtime error".
ErrorInfo MakeRuntimeError(int32_t number);

// Throws AutomationError. The one-argument form uses MakeRuntimeError; the
// three-argument form fills an empty description with the standard text.
[[noreturn]] void RaiseError(int32_t number);
[[noreturn]] void RaiseError(int32_t number, std::string source, std::string description);
[[noreturn]] void RaiseError(ErrorInfo info);

// The thread's current error (Err). Never throws.
ErrorInfo& CurrentError() noexcept;
void SetCurrentError(ErrorInfo info) noexcept;
void ClearCurrentError() noexcept;

}  // namespace qd

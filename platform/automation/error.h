#pragma once
// Automation errors: the five properties of the error object, the exception
// that carries them, the thread's current error (VBScript's Err, the pending
// error of the reporting frame) and the standard runtime error texts.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace qd {

// Source text of every error raised by the script runtime and by this layer.
inline constexpr std::string_view kVBScriptRuntimeSource = "Microsoft VBScript runtime error";

// HRESULT of an omitted optional argument (the value of a Missing variant).
inline constexpr int32_t kDispParamNotFound = static_cast<int32_t>(0x80020004u);

// Runtime error numbers used across the platform.
namespace err {
inline constexpr int32_t InvalidProcedureCall = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t OutOfMemory = 7;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t ArrayFixedOrLocked = 10;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t OutOfStackSpace = 28;
inline constexpr int32_t SubNotDefined = 35;
inline constexpr int32_t ObjectVariableNotSet = 91;
inline constexpr int32_t ForLoopNotInitialized = 92;
inline constexpr int32_t InvalidUseOfNull = 94;
inline constexpr int32_t ObjectRequired = 424;
inline constexpr int32_t CannotCreateObject = 429;
inline constexpr int32_t NotSupported = 438;  // Object doesn't support this property or method
inline constexpr int32_t AutomationError = 440;
inline constexpr int32_t ActionNotSupported = 445;
inline constexpr int32_t ArgumentNotOptional = 449;
inline constexpr int32_t WrongArgumentCount = 450;
inline constexpr int32_t PropertyLetNotDefined = 451;
inline constexpr int32_t KeyAlreadyExists = 457;
inline constexpr int32_t UnsupportedVariableType = 458;
inline constexpr int32_t VariableUndefined = 500;
inline constexpr int32_t IllegalAssignment = 501;
inline constexpr int32_t RegExpSyntax = 5017;
inline constexpr int32_t RegExpUnexpectedQuantifier = 5018;
inline constexpr int32_t RegExpExpectedBracket = 5019;
inline constexpr int32_t RegExpExpectedParen = 5020;
inline constexpr int32_t RegExpInvalidRange = 5021;
}  // namespace err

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

// Standard text of a runtime error number ("Type mismatch" for 13), or an
// empty view when the number has none.
std::string_view StandardErrorText(int32_t number) noexcept;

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

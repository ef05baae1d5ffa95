#pragma once
// Runtime error numbers and their standard texts ("Type mismatch" for 13), shared by the
// automation layer, the script engine and the file services. The error object and the
// exceptions that carry these numbers live in platform/automation/error.h.

#include <cstdint>
#include <string_view>

namespace qd {

namespace err {
inline constexpr int32_t InvalidProcedureCall = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t OutOfMemory = 7;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t ArrayFixedOrLocked = 10;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t OutOfStringSpace = 14;
inline constexpr int32_t OutOfStackSpace = 28;
inline constexpr int32_t SubNotDefined = 35;
inline constexpr int32_t BadFileName = 52;  // Bad file name or number
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t BadFileMode = 54;
inline constexpr int32_t FileAlreadyOpen = 55;
inline constexpr int32_t DeviceIOError = 57;
inline constexpr int32_t FileAlreadyExists = 58;
inline constexpr int32_t DiskFull = 61;
inline constexpr int32_t InputPastEndOfFile = 62;
inline constexpr int32_t PermissionDenied = 70;
inline constexpr int32_t DifferentDrive = 74;  // Can't rename with different drive
inline constexpr int32_t PathFileAccessError = 75;
inline constexpr int32_t PathNotFound = 76;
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
inline constexpr int32_t ObjectNotCollection = 451;
inline constexpr int32_t KeyAlreadyExists = 457;
inline constexpr int32_t UnsupportedVariableType = 458;
inline constexpr int32_t VariableUndefined = 500;
inline constexpr int32_t IllegalAssignment = 501;
inline constexpr int32_t ClassNotDefined = 506;
inline constexpr int32_t RegExpSyntax = 5017;
inline constexpr int32_t RegExpUnexpectedQuantifier = 5018;
inline constexpr int32_t RegExpExpectedBracket = 5019;
inline constexpr int32_t RegExpExpectedParen = 5020;
inline constexpr int32_t RegExpInvalidRange = 5021;
inline constexpr int32_t ScriptTimeout = 6000;  // this engine's: the host's step or time budget ran out
}  // namespace err

inline constexpr std::string_view kUnknownRuntimeErrorText = "Unknown runtime error";

// Standard text of an error number (runtime errors and the script compiler's errors), or
// an empty view when the number has none. The texts are NUL-terminated literals.
std::string_view StandardErrorText(int32_t number) noexcept;

// The standard text, or kUnknownRuntimeErrorText.
std::string_view ErrorTextOrUnknown(int32_t number) noexcept;

}  // namespace qd

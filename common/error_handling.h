#pragma once
// basErrorHandling: the library's own errors (object-error base + n with a
// localized description), system message texts, and the common library's
// message boxes.

#include <cstdint>
#include <string>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace qd::basErrorHandling {

inline constexpr int32_t kObjectErrorBase = -2147221504;  // 0x80040000

// Numbers (n) and resource identifiers of the library's errors.
inline constexpr int32_t brnCouldNotGetAvailableDiskSpace = 9003;  // "brnCouldNotGetAvailableDiskSpaceError2": path
inline constexpr int32_t brnPathNotFound = 9005;                   // "brnPathNotFoundError3": path
inline constexpr int32_t brnFileNotFound = 9010;                   // "brnFileNotFoundError3": file
inline constexpr int32_t brnFileReadOnly = 9012;                   // "brnFileReadOnlyError": file
inline constexpr int32_t brnCopyingFile = 9013;  // "brnCopyingFileError": source, destination, description

// Raises kObjectErrorBase + lngNumber with the description
// GetResStringFormatted(identifier, "", arguments) (the identifier itself when
// the text cannot be loaded).
[[noreturn]] void RaiseResError(int32_t lngNumber, const std::string& strResourceID, const std::string& strSource = {},
                                const Variant& varArguments = Variant::Missing(), const std::string& strHelpFile = {},
                                int32_t lngHelpContext = 0);

// Without an argument list (Missing): the resource text followed by the suffix.
// With one: the text as a CQdString template filled with the list (suffix ignored).
std::string GetResStringFormatted(const std::string& strResourceID, const std::string& strSuffix = {},
                                  const Variant& varArguments = Variant::Missing());

// The system message text of a Win32 error code, at most 255 characters,
// including the line break the system puts at its end; empty for an unknown
// code. Never raises.
std::string GetSystemErrorText(int32_t lngErrorCode) noexcept;

// A message box with the text, an OK button, no icon and the program's title.
void ShowMessageBox(const std::string& strText) noexcept;

// The text of the boxes shown when deleting a list of folders or files fails:
// "Error (" + operation + "): " + description + CR LF + "Error Number: " + number.
std::string DeleteListErrorText(const std::string& strOperation, const ErrorInfo& error);

}  // namespace qd::basErrorHandling

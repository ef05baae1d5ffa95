/*
 * Builds the library's own errors with localized descriptions, and wraps system message lookup and
 * message boxes so that their failures are swallowed. RaiseResError offsets the number, loads the
 * text through basCommonRes, formats it with CQdString and raises.
 */
#include "common/error_handling.h"

#include "common/common_res.h"
#include "common/cqd_string.h"
#include "common/this_program.h"
#include "platform/automation/utf8.h"
#include "platform/os/win32_errors.h"
#include "platform/ui/message_box.h"

namespace qd::basErrorHandling {

void RaiseResError(int32_t lngNumber, const std::string& strResourceID, const std::string& strSource,
                   const Variant& varArguments, const std::string& strHelpFile, int32_t lngHelpContext) {
  ErrorInfo info;
  // The sum is taken in 64 bits and then narrowed: 9005 gives -2147221504 + 9005 = -2147212499.
  info.number = static_cast<int32_t>(static_cast<int64_t>(kObjectErrorBase) + lngNumber);
  info.source = strSource;
  info.description = GetResStringFormatted(strResourceID, {}, varArguments);
  info.helpFile = strHelpFile;
  info.helpContext = lngHelpContext;
  RaiseError(std::move(info));
}

std::string GetResStringFormatted(const std::string& strResourceID, const std::string& strSuffix,
                                  const Variant& varArguments) {
  std::string text = basCommonRes::LoadCommonResString(strResourceID);
  // Only Missing appends the suffix; any other value goes to FormatStringVar, which raises a type
  // mismatch for a non-array.
  if (varArguments.IsMissing()) return text + strSuffix;
  return CQdString(text).FormatStringVar(varArguments);
}

std::string GetSystemErrorText(int32_t lngErrorCode) noexcept {
  try {
    std::string text = os::SystemMessageText(static_cast<uint32_t>(lngErrorCode));
    return std::string(utf8::Substr(text, 0, 255));
  } catch (...) {
    return {};
  }
}

void ShowMessageBox(const std::string& strText) noexcept {
  try {
    // Errors from showing the box are swallowed so that callers already in an error path are not
    // interrupted.
    ui::MessageBox(strText, ui::kOkOnly, ProgramTitle());
  } catch (...) {
  }
}

std::string DeleteListErrorText(const std::string& strOperation, const ErrorInfo& error) {
  return "Error (" + strOperation + "): " + error.description + "\r\nError Number: " + std::to_string(error.number);
}

}  // namespace qd::basErrorHandling

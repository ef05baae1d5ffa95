#include "platform/automation/error.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qd {
namespace {

struct ErrorText {
  int32_t number;
  std::string_view text;
};

// Sorted by number.
constexpr std::array kErrorTexts = {
    ErrorText{3, "Return without GoSub"},
    ErrorText{5, "Invalid procedure call or argument"},
    ErrorText{6, "Overflow"},
    ErrorText{7, "Out of memory"},
    ErrorText{9, "Subscript out of range"},
    ErrorText{10, "This array is fixed or temporarily locked"},
    ErrorText{11, "Division by zero"},
    ErrorText{13, "Type mismatch"},
    ErrorText{14, "Out of string space"},
    ErrorText{17, "Can't perform requested operation"},
    ErrorText{28, "Out of stack space"},
    ErrorText{35, "Sub or Function not defined"},
    ErrorText{48, "Error in loading DLL"},
    ErrorText{51, "Internal error"},
    ErrorText{52, "Bad file name or number"},
    ErrorText{53, "File not found"},
    ErrorText{54, "Bad file mode"},
    ErrorText{55, "File already open"},
    ErrorText{57, "Device I/O error"},
    ErrorText{58, "File already exists"},
    ErrorText{61, "Disk full"},
    ErrorText{62, "Input past end of file"},
    ErrorText{67, "Too many files"},
    ErrorText{68, "Device unavailable"},
    ErrorText{70, "Permission denied"},
    ErrorText{71, "Disk not ready"},
    ErrorText{74, "Can't rename with different drive"},
    ErrorText{75, "Path/File access error"},
    ErrorText{76, "Path not found"},
    ErrorText{91, "Object variable not set"},
    ErrorText{92, "For loop not initialized"},
    ErrorText{94, "Invalid use of Null"},
    ErrorText{322, "Can't create necessary temporary file"},
    ErrorText{424, "Object required"},
    ErrorText{429, "ActiveX component can't create object"},
    ErrorText{430, "Class doesn't support Automation"},
    ErrorText{432, "File name or class name not found during Automation operation"},
    ErrorText{438, "Object doesn't support this property or method"},
    ErrorText{440, "Automation error"},
    ErrorText{445, "Object doesn't support this action"},
    ErrorText{446, "Object doesn't support named arguments"},
    ErrorText{447, "Object doesn't support current locale setting"},
    ErrorText{448, "Named argument not found"},
    ErrorText{449, "Argument not optional"},
    ErrorText{450, "Wrong number of arguments or invalid property assignment"},
    ErrorText{451, "Property let procedure not defined and property get procedure did not return an object"},
    ErrorText{453, "Specified DLL function not found"},
    ErrorText{455, "Code resource lock error"},
    ErrorText{457, "This key is already associated with an element of this collection"},
    ErrorText{458, "Variable uses an Automation type not supported in VBScript"},
    ErrorText{462, "The remote server machine does not exist or is unavailable"},
    ErrorText{481, "Invalid picture"},
    ErrorText{500, "Variable is undefined"},
    ErrorText{501, "Illegal assignment"},
    ErrorText{502, "Object not safe for scripting"},
    ErrorText{503, "Object not safe for initializing"},
    ErrorText{504, "Object not safe for creating"},
    ErrorText{505, "Invalid or unqualified reference"},
    ErrorText{506, "Class not defined"},
    ErrorText{507, "An exception occurred"},
    ErrorText{5008, "Illegal assignment"},
    ErrorText{5017, "Syntax error in regular expression"},
    ErrorText{5018, "Unexpected quantifier"},
    ErrorText{5019, "Expected ']' in regular expression"},
    ErrorText{5020, "Expected ')' in regular expression"},
    ErrorText{5021, "Invalid range in character set"},
    ErrorText{32811, "Element not found"},
};

thread_local ErrorInfo tCurrentError;

}  // namespace

std::string_view StandardErrorText(int32_t number) noexcept {
  auto it = std::lower_bound(kErrorTexts.begin(), kErrorTexts.end(), number,
                             [](const ErrorText& e, int32_t n) { return e.number < n; });
  if (it != kErrorTexts.end() && it->number == number) return it->text;
  return {};
}

ErrorInfo MakeRuntimeError(int32_t number) {
  ErrorInfo info;
  info.number = number;
  info.source = std::string(kVBScriptRuntimeSource);
  std::string_view text = StandardErrorText(number);
  info.description = text.empty() ? std::string("Unknown runtime error") : std::string(text);
  return info;
}

void RaiseError(int32_t number) { throw AutomationError(MakeRuntimeError(number)); }

void RaiseError(int32_t number, std::string source, std::string description) {
  ErrorInfo info;
  info.number = number;
  info.source = std::move(source);
  info.description = description.empty() ? std::string(StandardErrorText(number)) : std::move(description);
  throw AutomationError(std::move(info));
}

void RaiseError(ErrorInfo info) { throw AutomationError(std::move(info)); }

ErrorInfo& CurrentError() noexcept { return tCurrentError; }

void SetCurrentError(ErrorInfo info) noexcept { tCurrentError = std::move(info); }

void ClearCurrentError() noexcept { tCurrentError = ErrorInfo{}; }

}  // namespace qd

#include "net/network.h"

#include "base/text_compare.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "net/computer.h"
#include "platform/os/name_resolution.h"
#include "platform/os/win32_errors.h"

namespace qd {

namespace {

constexpr int32_t kResourceNotFound = 326;  // Resource with identifier '...' not found

std::optional<std::string>& SwitchText() {
  static std::optional<std::string> text;
  return text;
}

// The program's resource text 9111: none is built in, so reading it fails.
std::string ReadNameResolutionSwitch() {
  if (!SwitchText())
    RaiseError(kResourceNotFound, "",
               "Resource with identifier '" + std::to_string(CQdNetwork::kNameResolutionSwitchId) + "' not found");
  return *SwitchText();
}

[[noreturn]] void RaiseSocketError(uint32_t code, const std::string& source) {
  RaiseError(ErrorInfo{static_cast<int32_t>(code), source, os::SocketErrorText(code), {}, 0});
}

}  // namespace

void CQdNetwork::SetNameResolutionSwitchForTesting(std::optional<std::string> text) { SwitchText() = std::move(text); }

CQdNetwork::CQdNetwork() : logger_(std::make_unique<CQdEventLogger>()) {
  logger_->InitializeEventLogger();
  ReportCreated(kClassName, 0, logger_.get());
}

CQdNetwork::~CQdNetwork() { ReportTerminating(kClassName, 0, logger_.get()); }

std::string CQdNetwork::ValidateServerName(const std::string& strServerName) {
  if (strServerName.empty()) return strServerName;
  if (strServerName.size() >= 2 && EqualsNoCase(std::string_view(strServerName).substr(0, 2), "\\\\"))
    return strServerName;
  return "\\\\" + strServerName;
}

std::string CQdNetwork::GetIPAddress(const std::string& strHostName) {
  Report r(kClassName, "GetIPAddress", logger_.get());
  r.Form(Report::LineForm::Comma);
  int32_t line = 0;
  auto body = [&]() -> std::string {
    line = 1;
    r.At(line);
    if (ReadNameResolutionSwitch() != "1") return {};
    line = 2;
    r.At(line);
    std::string host = strHostName.empty() ? CQdComputer().Name() : strHostName;
    line = 3;
    r.At(line);
    std::string address;
    if (uint32_t code = os::ResolveHostToIPv4(host, address)) RaiseSocketError(code, "getHostName");
    return address;
  };
  if (UserInteraction() == 0) return GuardOr(r, std::string(), body, true);
  try {
    return body();
  } catch (...) {
    ErrorInfo e = ErrorFromCurrentException(kClassName);
    if (e.number == static_cast<int32_t>(os::WSANO_DATA)) {
      Report note(kClassName, "GetIPAddress", logger_.get());
      note.CallerLevel(QdLogTrace);
      note.Log(std::string(kClassName) + ".GetIPAddress, @Line#" + std::to_string(line) + " - " + e.description);
      throw AutomationError(e);
    }
    return Guard(r, [&]() -> std::string { throw; });
  }
}

std::string CQdNetwork::GetComputerNameByAddr(const std::string& strIpAddress) {
  Report r(kClassName, "GetComputerNameByAddr", logger_.get());
  r.Form(Report::LineForm::Comma);
  std::string result;
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    if (ReadNameResolutionSwitch() != "1") return strIpAddress;
    r.At(2);
    if (uint32_t code = os::ResolveIPv4ToHost(QdStrMan_Trim(strIpAddress), result))
      RaiseSocketError(code, "GetComputerNameByAddr");
    return QdStrMan_GetNullTerminatedString(result);
  });
}

}  // namespace qd

/*
 * Answers domain, user and group questions against this machine's account services, and resolves
 * host names and IPv4 addresses. Every server argument first goes through ValidateServerName and
 * then ServerStatus, which accepts only names for this computer; any other name gives a
 * bad-network-path status that is raised. Platform statuses become errors through one of two
 * helpers: CheckStatus keeps the plain status with the platform call as source, and
 * CheckGroupStatus offsets the status with the class as source. Each operation logs its failures
 * through its own Report, with At marking the step reached. Name resolution depends on a switch
 * text held in a shared static; when it is unset, reading it raises.
 */
#include "net/network.h"

#include <unistd.h>

#include "base/text_compare.h"
#include "common/cqd_array_mgr.h"
#include "common/error_handling.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "net/computer.h"
#include "platform/automation/safe_array.h"
#include "platform/os/accounts.h"
#include "platform/os/domain_config.h"
#include "platform/os/name_resolution.h"
#include "platform/os/win32_errors.h"
#include "platform/scripting/dictionary.h"

namespace qd {

namespace {

constexpr int32_t kResourceNotFound = 326;  // Resource with identifier '...' not found

// A static shared by all instances. Until a test sets it, ReadNameResolutionSwitch raises, and
// that failure goes through GetIPAddress's and GetComputerNameByAddr's normal error handling.
std::optional<std::string>& SwitchText() {
  static std::optional<std::string> text;
  return text;
}

// The program's resource text 9111: none is built in, so reading it fails.
std::string ReadNameResolutionSwitch() {
  // With no text set, this raises 326 with a message that names the switch id; with a text set,
  // the text is returned as it is, and callers compare it with "1".
  if (!SwitchText())
    RaiseError(kResourceNotFound, "",
               "Resource with identifier '" + std::to_string(CQdNetwork::kNameResolutionSwitchId) + "' not found");
  return *SwitchText();
}

[[noreturn]] void RaiseSocketError(uint32_t code, const std::string& source) {
  RaiseError(ErrorInfo{static_cast<int32_t>(code), source, os::SocketErrorText(code), {}, 0});
}

// A failed account or enumeration call: the plain status, the call as source.
void CheckStatus(uint32_t status, const char* platformCall) {
  // A zero status returns; any other status is raised with its system text and the platform call's
  // name as source, for example "NetUserGetInfo".
  if (status == os::ERROR_SUCCESS) return;
  RaiseError(static_cast<int32_t>(status), platformCall,
             basErrorHandling::GetSystemErrorText(static_cast<int32_t>(status)));
}

// A failed group call: object-error base + 4000 + status, the class as source.
void CheckGroupStatus(uint32_t status) {
  // More-data is accepted like success, so any other status is raised under the offset number.
  if (status == os::ERROR_SUCCESS || status == os::ERROR_MORE_DATA) return;
  RaiseError(basErrorHandling::kObjectErrorBase + 4000 + static_cast<int32_t>(status), CQdNetwork::kClassName,
             basErrorHandling::GetSystemErrorText(static_cast<int32_t>(status)));
}

// Empty, or this computer by its NetBIOS or host name, "localhost", "." or 127.0.0.1.
bool IsThisComputer(const std::string& strServerName) {
  std::string name = CQdNetwork::ValidateServerName(strServerName);
  // ValidateServerName gives every non-empty name a leading "\\", which this removes. Example:
  // "pc1" becomes "\\pc1" and then "pc1" again, while "" stays empty and counts as this computer.
  if (name.size() >= 2) name = name.substr(2);
  if (name.empty() || name == "." || name == "127.0.0.1" || EqualsNoCase(name, "localhost")) return true;
  // A temporary CQdComputer is built for every comparison, and with it an event logger and its
  // creation report.
  if (EqualsNoCase(name, CQdComputer().Name())) return true;
  char host[256] = {};
  // One byte is kept back, and since the buffer starts zeroed it stays null-terminated even if the
  // name is cut short.
  if (::gethostname(host, sizeof host - 1) != 0) return false;
  std::string hostName(host);
  // The name matches either the full host name or its first label: for the host "db1.corp", both
  // "db1.corp" and "DB1" match. With no dot, find gives npos and the whole name is used.
  return EqualsNoCase(name, hostName) || EqualsNoCase(name, hostName.substr(0, hostName.find('.')));
}

// This machine manages its own accounts only.
uint32_t ServerStatus(const std::string& strServerName) {
  return IsThisComputer(strServerName) ? os::ERROR_SUCCESS : os::ERROR_BAD_NETPATH;
}

// Names as an array from index 0 (AddElementToArray), Empty when there are none.
Variant NamesArray(const std::vector<std::string>& names) {
  CQdArrayMgr arrays;
  Variant result;
  // result stays a default Variant when names is empty, which is the Empty the callers document.
  for (const std::string& name : names) arrays.AddElementToArray(result, Variant(name), -1);
  return result;
}

// This is the number CheckGroupStatus produces for status 5. CreateGroup and GlobalGroupAddMember
// log it at trace level rather than at normal level.
constexpr int32_t kAccessDenied = basErrorHandling::kObjectErrorBase + 4000 + 5;

}  // namespace

void CQdNetwork::SetNameResolutionSwitchForTesting(std::optional<std::string> text) { SwitchText() = std::move(text); }

CQdNetwork::CQdNetwork() : logger_(std::make_unique<CQdEventLogger>()) {
  logger_->InitializeEventLogger();
  ReportCreated(kClassName, 0, logger_.get());
}

CQdNetwork::~CQdNetwork() { ReportTerminating(kClassName, 0, logger_.get()); }

// Examples: "" stays "", "\\pc1" is returned unchanged, and "pc1" becomes "\\pc1".
std::string CQdNetwork::ValidateServerName(const std::string& strServerName) {
  if (strServerName.empty()) return strServerName;
  if (strServerName.size() >= 2 && EqualsNoCase(std::string_view(strServerName).substr(0, 2), "\\\\"))
    return strServerName;
  return "\\\\" + strServerName;
}

std::string CQdNetwork::GetDomainControllerName(const std::string& strServerName, const std::string& strDomainName) {
  std::string server = ValidateServerName(strServerName);
  Report r(kClassName, "GetDomainControllerName", logger_.get());
  r.Details("ServerName= " + server + ", strDomainName=" + strDomainName)
      .EventType(QdEventError)
      .CallerLevel(QdLogTrace);
  return Guard(r, [&] {
    // A server that is not this machine fails here, before any lookup, and is reported under the
    // same call name as a failed controller lookup.
    CheckStatus(ServerStatus(server), "NetGetAnyDCName");
    std::string controller;
    CheckStatus(os::FindDomainController(strDomainName, controller), "NetGetAnyDCName");
    return controller;
  });
}

std::string CQdNetwork::GetPrimaryDCName(const std::string& strDomainName) {
  Report r(kClassName, "GetPrimaryDCName", logger_.get());
  r.Details("Error trying to resolve the Primary Domain Controller for Domain: " + strDomainName)
      .CallerLevel(QdLogNetwork);
  return GuardOr(r, std::string(), [&] {
    std::string controller;
    uint32_t status = os::FindDomainController(strDomainName, controller);
    if (status == os::ERROR_SUCCESS) return controller;
    Report note(kClassName, "GetPrimaryDCName", logger_.get());
    note.CallerLevel(QdLogNetwork);
    note.Log(std::string(kClassName) +
             ".GetPrimaryDCName, Tried to resolve the Primary Domain Controller for Domain: " + strDomainName +
             " but could not find it. Error:" + std::to_string(status));
    // The note is logged first. A missing controller or a machine not joined to a domain gives the
    // domain name back, and any other failure gives an empty string.
    return status == os::NERR_DCNotFound || status == os::NERR_SetupNotJoined ? strDomainName : std::string();
  });
}

Variant CQdNetwork::GetDomains() {
  Report r(kClassName, "GetDomains", logger_.get());
  r.LineLabel(", #Line=");
  Variant names;
  return GuardOr(r, Variant(), [&] {
    r.At(10);
    CQdArrayMgr arrays;
    for (const std::string& name : os::ConfiguredDomainNames())
      if (!QdStrMan_Trim(name).empty()) arrays.AddElementToArray(names, Variant(name), -1);
    return names;
  });
}

Variant CQdNetwork::GetUsers(const std::string& strServerName) {
  Report r(kClassName, "GetUsers", logger_.get());
  r.Form(Report::LineForm::Comma);
  return Guard(r, [&] {
    r.At(10);
    CheckStatus(ServerStatus(strServerName), "NetQueryDisplayInformation");
    r.At(20);
    std::vector<Variant> names;
    for (const os::AccountUser& user : os::ListUsers()) names.emplace_back(user.name);
    // When there are no users the result is Empty rather than an empty array.
    if (names.empty()) return Variant();
    return Variant(SafeArray::FromVector(std::move(names), 1));
  });
}

Variant CQdNetwork::GetUserInfo(const std::string& strServerName, const std::string& strUserName, int32_t lngLevel) {
  std::string server = ValidateServerName(strServerName);
  Report r(kClassName, "GetUserInfo", logger_.get());
  r.Details("Svr:" + server + ", User:" + strUserName)
      .Form(Report::LineForm::Space)
      .EventType(QdEventError)
      .CallerLevel(QdLogDetail);
  return GuardOr(r, Variant(), [&] {
    r.At(10);
    CheckStatus(ServerStatus(server), "NetUserGetInfo");
    r.At(20);
    std::optional<os::AccountUser> user = os::FindUser(strUserName);
    if (!user) CheckStatus(os::NERR_UserNotFound, "NetUserGetInfo");
    // The user must exist before the level is looked at, so an unknown user still fails (and
    // becomes Empty) even for an unsupported level.
    if (lngLevel != 0 && lngLevel != 3) return Variant();
    return Variant(user->name);
  });
}

Variant CQdNetwork::GroupDictionary(const char* operation, const std::string& strServerName) {
  Report r(kClassName, operation, logger_.get());
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, Variant::Nothing(), [&] {
    r.At(10);
    CheckGroupStatus(ServerStatus(strServerName));
    r.At(20);
    std::vector<os::AccountGroup> groups = os::ListGroups();
    if (groups.empty()) return Variant::Nothing();
    auto dictionary = MakeRef<scripting::Dictionary>();
    for (const os::AccountGroup& group : groups)  // groups carry no comment here
      if (!dictionary->Exists(Variant(group.name))) dictionary->Add(Variant(group.name), Variant(std::string()));
    return Variant(dictionary);
  });
}

Variant CQdNetwork::GetGlobalGroups(const std::string& strServerName) {
  return GroupDictionary("GetGlobalGroups", strServerName);
}

Variant CQdNetwork::GetLocalGroups(const std::string& strServerName) {
  return GroupDictionary("GetLocalGroups", strServerName);
}

Variant CQdNetwork::GlobalGroupGetUsers(const std::string& strServerName, const std::string& strGroupName) {
  Report r(kClassName, "GlobalGroupGetUsers", logger_.get());
  r.Form(Report::LineForm::Comma);
  return Guard(r, [&] {
    r.At(10);
    CheckGroupStatus(ServerStatus(strServerName));
    r.At(20);
    std::optional<os::AccountGroup> group = os::FindGroup(strGroupName);
    // CheckGroupStatus raises for every status other than success or more-data, and only after
    // that check is *group dereferenced below.
    if (!group) CheckGroupStatus(os::NERR_GroupNotFound);
    return NamesArray(os::MembersOfGroup(*group));
  });
}

Variant CQdNetwork::UserGetLocalGroups(const std::string& strServerName, const std::string& strUserName,
                                       bool blnIncludeIndirectGroups) {
  Report r(kClassName, "UserGetLocalGroups", logger_.get());
  r.Form(Report::LineForm::Comma);
  return Guard(r, [&] {
    r.At(10);
    CheckGroupStatus(ServerStatus(strServerName));
    r.At(20);
    // An unknown user is reported as a group-call failure, under the offset number and the class
    // as source, and not as NetUserGetInfo.
    if (!os::FindUser(strUserName)) CheckGroupStatus(os::NERR_UserNotFound);
    return NamesArray(os::GroupsOfUser(strUserName, blnIncludeIndirectGroups));
  });
}

Variant CQdNetwork::UserGetGlobalGroups(const std::string& strServerName, const std::string& strUserName) {
  Report r(kClassName, "UserGetGlobalGroups", logger_.get());
  r.Form(Report::LineForm::Comma);
  return Guard(r, [&] {
    r.At(10);
    CheckGroupStatus(ServerStatus(strServerName));
    r.At(20);
    if (!os::FindUser(strUserName)) CheckGroupStatus(os::NERR_UserNotFound);
    return NamesArray(os::GroupsOfUser(strUserName, true));
  });
}

bool CQdNetwork::CreateGroup(const char* operation, const std::string& strGroupName, const std::string& strServerName,
                             bool accessDeniedIsTrace) {
  Report r(kClassName, operation, logger_.get());
  r.Form(Report::LineForm::Comma);
  try {
    r.At(10);
    CheckGroupStatus(ServerStatus(strServerName));
    r.At(20);
    uint32_t status = os::AddGroup(strGroupName);
    // An existing group counts as success only when UserInteraction is 1; in every other mode its
    // status goes on to CheckGroupStatus.
    if (status == os::NERR_GroupExists && UserInteraction() == 1) return true;
    CheckGroupStatus(status);
    return true;
  } catch (...) {
    ErrorInfo e = ErrorFromCurrentException(kClassName);
    // Access denied is logged at trace level only for global groups (accessDeniedIsTrace). The
    // error is logged either way and then thrown again to the caller.
    r.CallerLevel(accessDeniedIsTrace && e.number == kAccessDenied ? QdLogTrace : QdLogNormal);
    r.LogCurrentException();
    throw AutomationError(std::move(e));
  }
}

bool CQdNetwork::CreateGlobalGroup(const std::string& strGroupName, const std::string& strServerName,
                                   const std::string& /*strComment*/, const Variant& /*varParameters*/) {
  return CreateGroup("CreateGlobalGroup", strGroupName, strServerName, true);
}

bool CQdNetwork::CreateLocalGroup(const std::string& strGroupName, const std::string& strServerName,
                                  const std::string& /*strComment*/) {
  return CreateGroup("CreateLocalGroup", strGroupName, strServerName, false);
}

bool CQdNetwork::GlobalGroupAddMember(const std::string& strServerName, const std::string& strGroupName,
                                      const std::string& strUserName) {
  Report r(kClassName, "GlobalGroupAddMember", logger_.get());
  r.Form(Report::LineForm::Comma);
  try {
    r.At(10);
    CheckGroupStatus(ServerStatus(strServerName));
    r.At(20);
    uint32_t status = os::AddGroupMember(strGroupName, strUserName);
    // A member already in the group is raised as user-in-group, whereas LocalGroupAddMember
    // returns false for the same status.
    CheckGroupStatus(status == os::ERROR_MEMBER_IN_ALIAS ? os::NERR_UserInGroup : status);
    return true;
  } catch (...) {
    ErrorInfo e = ErrorFromCurrentException(kClassName);
    r.CallerLevel(e.number == kAccessDenied ? QdLogTrace : QdLogNormal);
    r.LogCurrentException();
    throw AutomationError(std::move(e));
  }
}

bool CQdNetwork::LocalGroupAddMember(const std::string& strGroupName, const std::string& strMemberFullName,
                                     const std::string& strServerName) {
  Report r(kClassName, "LocalGroupAddMember", logger_.get());
  r.Form(Report::LineForm::Comma);
  return Guard(r, [&] {
    r.At(10);
    CheckGroupStatus(ServerStatus(strServerName));
    r.At(20);
    // "DOMAIN\\name": directory accounts may be known by the full name, local ones by the name.
    std::string member = strMemberFullName;
    // FindUser is consulted only when there is a backslash. Example: "CORP\\ann" is used as it is
    // if that account exists, and otherwise becomes "ann".
    if (size_t slash = member.rfind('\\'); slash != std::string::npos && !os::FindUser(member))
      member = member.substr(slash + 1);
    uint32_t status = os::AddGroupMember(strGroupName, member);
    if (status == os::ERROR_MEMBER_IN_ALIAS) {
      Report note(kClassName, "LocalGroupAddMember", logger_.get());
      note.CallerLevel(QdLogNetwork);
      note.Log(strGroupName + "(" + basErrorHandling::GetSystemErrorText(static_cast<int32_t>(status)) + ")");
      return false;
    }
    // An unknown member is raised as no-such-member.
    CheckGroupStatus(status == os::NERR_UserNotFound ? os::ERROR_NO_SUCH_MEMBER : status);
    return true;
  });
}

std::string CQdNetwork::GetIPAddress(const std::string& strHostName) {
  Report r(kClassName, "GetIPAddress", logger_.get());
  r.Form(Report::LineForm::Comma);
  // line mirrors the Report step so that the WSANO_DATA note below can name the step that failed.
  int32_t line = 0;
  auto body = [&]() -> std::string {
    line = 1;
    r.At(line);
    // Any switch text other than "1" switches resolution off and returns an empty address.
    if (ReadNameResolutionSwitch() != "1") return {};
    line = 2;
    r.At(line);
    std::string host = strHostName.empty() ? CQdComputer().Name() : strHostName;
    line = 3;
    r.At(line);
    std::string address;
    // A non-zero resolver code is raised with its socket error text and "getHostName" as source.
    if (uint32_t code = os::ResolveHostToIPv4(host, address)) RaiseSocketError(code, "getHostName");
    return address;
  };
  // With UserInteraction 0, every failure of the body goes to GuardOr and its empty default.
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
    // The bare throw inside the lambda rethrows the exception still being handled, so Guard sees
    // the original error rather than a copy; unlike GuardOr, Guard takes no fallback value.
    return Guard(r, [&]() -> std::string { throw; });
  }
}

std::string CQdNetwork::GetComputerNameByAddr(const std::string& strIpAddress) {
  Report r(kClassName, "GetComputerNameByAddr", logger_.get());
  r.Form(Report::LineForm::Comma);
  std::string result;
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    // With resolution off, the address comes back unchanged.
    if (ReadNameResolutionSwitch() != "1") return strIpAddress;
    r.At(2);
    if (uint32_t code = os::ResolveIPv4ToHost(QdStrMan_Trim(strIpAddress), result))
      RaiseSocketError(code, "GetComputerNameByAddr");
    return QdStrMan_GetNullTerminatedString(result);
  });
}

}  // namespace qd

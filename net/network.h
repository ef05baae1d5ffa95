#pragma once
// CQdNetwork: domains, users and groups of this machine's account services,
// and host-name and address resolution for comparing computers. Name
// resolution runs only when the program's resource text 9111 reads "1"; the
// program carries no such text, so by default GetIPAddress fails (quiet mode:
// empty result) and IsSameComputer compares names only.
//
// Server names may be empty or name this computer; any other server cannot be
// managed from here and gives the network-path-not-found status (53). The
// account operations act on the account root of platform/os/accounts.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/event_logger.h"
#include "common/user_interaction.h"
#include "platform/automation/variant.h"

namespace qd {

class CQdNetwork : public IQdUserInteraction {
 public:
  static constexpr const char* kClassName = "CQdNetwork";
  static constexpr int32_t kNameResolutionSwitchId = 9111;

  CQdNetwork();
  ~CQdNetwork() override;
  CQdNetwork(const CQdNetwork&) = delete;
  CQdNetwork& operator=(const CQdNetwork&) = delete;

  // "\\host" of a controller of the domain (empty: the machine's domain).
  std::string GetDomainControllerName(const std::string& strServerName, const std::string& strDomainName);
  // The primary controller, the domain name itself when there is none, or empty.
  std::string GetPrimaryDCName(const std::string& strDomainName);
  // The configured domains and workgroup (NetBIOS names), or Empty.
  Variant GetDomains();
  // User account names (array from index 1).
  Variant GetUsers(const std::string& strServerName);
  // The account name for levels 0 and 3; Empty for other levels and on failure.
  Variant GetUserInfo(const std::string& strServerName, const std::string& strUserName, int32_t lngLevel);
  // Dictionaries group name -> comment, or Nothing.
  Variant GetGlobalGroups(const std::string& strServerName);
  Variant GetLocalGroups(const std::string& strServerName);
  // Arrays of names, Empty when there are none.
  Variant GlobalGroupGetUsers(const std::string& strServerName, const std::string& strGroupName);
  Variant UserGetLocalGroups(const std::string& strServerName, const std::string& strUserName,
                             bool blnIncludeIndirectGroups);
  Variant UserGetGlobalGroups(const std::string& strServerName, const std::string& strUserName);
  // True on success; an existing group counts as success with UserInteraction 1.
  bool CreateGlobalGroup(const std::string& strGroupName, const std::string& strServerName,
                         const std::string& strComment, const Variant& varParameters = Variant::Missing());
  bool CreateLocalGroup(const std::string& strGroupName, const std::string& strServerName,
                        const std::string& strComment);
  bool GlobalGroupAddMember(const std::string& strServerName, const std::string& strGroupName,
                            const std::string& strUserName);
  // False (logged, not raised) when the member is in the group already.
  bool LocalGroupAddMember(const std::string& strGroupName, const std::string& strMemberFullName,
                           const std::string& strServerName);

  // Dotted IPv4 address of a host (empty: this computer); empty when
  // resolution is switched off. Quiet mode swallows every failure.
  std::string GetIPAddress(const std::string& strHostName);
  // The host name of a dotted IPv4 address; the input when resolution is
  // switched off. Failures are logged and give what was found so far.
  std::string GetComputerNameByAddr(const std::string& strIpAddress);

  // "\\" in front of a non-empty server name that lacks it.
  static std::string ValidateServerName(const std::string& strServerName);

  // Test support: the text the switch resource holds (nothing: no such resource).
  static void SetNameResolutionSwitchForTesting(std::optional<std::string> text);

 private:
  Variant GroupDictionary(const char* operation, const std::string& strServerName);
  bool CreateGroup(const char* operation, const std::string& strGroupName, const std::string& strServerName,
                   bool accessDeniedIsTrace);

  std::unique_ptr<CQdEventLogger> logger_;
};

}  // namespace qd

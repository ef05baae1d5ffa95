#pragma once
// CQdNetwork: host-name and address resolution for comparing computers. Name
// resolution runs only when the program's resource text 9111 reads "1"; the
// program carries no such text, so by default GetIPAddress fails (quiet mode:
// empty result) and IsSameComputer compares names only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/event_logger.h"
#include "common/user_interaction.h"

namespace qd {

class CQdNetwork : public IQdUserInteraction {
 public:
  static constexpr const char* kClassName = "CQdNetwork";
  static constexpr int32_t kNameResolutionSwitchId = 9111;

  CQdNetwork();
  ~CQdNetwork() override;
  CQdNetwork(const CQdNetwork&) = delete;
  CQdNetwork& operator=(const CQdNetwork&) = delete;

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
  std::unique_ptr<CQdEventLogger> logger_;
};

}  // namespace qd

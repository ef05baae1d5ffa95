#pragma once
// The installed build of the product, kept in its own ini file.

#include <string>

#include "setup/core/ini_file.h"

namespace qd {

class TalvoVersion {
 public:
  static constexpr const char* kClassName = "TalvoVersion";
  static constexpr const char* kSection = "RazeruzIreVersion";
  static constexpr const char* kKey = "BuildNumber";

  // The installed build, "" when none is recorded.
  std::string GetCurrentBuildNumber();
  // Records the build; an empty build writes nothing.
  bool UpdateBuildNumber(const std::string& strNewBuild);
  const std::string& IniPath() const noexcept { return ini_.Path(); }

 private:
  TalvoIniFile ini_;
};

// The .NET Framework 4 release recorded in the machine's registry.
class NetInstallation {
 public:
  static constexpr const char* kClassName = "NetInstallation";

  int32_t NET4_Release();
  bool NET_4_5_2_Or_Higher();
  bool NET_4_6_1_Or_Higher();
  bool MeetsRequirements();
};

}  // namespace qd

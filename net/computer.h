#pragma once
// CQdComputer: the machine's name, its platform, and the account the program
// runs under with its domain. The name and the platform are read once per instance.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/event_logger.h"

namespace qd {

class CQdComputer {
 public:
  static constexpr const char* kClassName = "CQdComputer";

  CQdComputer();
  ~CQdComputer();
  CQdComputer(const CQdComputer&) = delete;
  CQdComputer& operator=(const CQdComputer&) = delete;

  // NetBIOS name of this machine (upper case, at most 15 characters).
  std::string Name();
  // 2: the NT family.
  int32_t OSPlatform();
  // The account name; empty when it does not fit the 255-character buffer.
  std::string UserName();
  // The account's domain (the computer's name for a local account).
  std::string DomainName();

  // Test support: replaces the platform's answers for computer and account
  // names (an empty function restores them).
  static void SetPlatformNamesForTesting(std::function<std::string()> computerName,
                                         std::function<std::string()> accountName);

 private:
  std::string GetDomain_FromUserSID();
  std::string GetDomain_FromUserName();

  std::unique_ptr<CQdEventLogger> logger_;
  std::string name_;
  int32_t platformId_ = 0;
};

}  // namespace qd

#pragma once
// The product's own SQL Server login, as the deployment configures it in the machine's
// registry (HKEY_LOCAL_MACHINE\SOFTWARE\Halvorn\Razeruzire\Setup):
//   "SqlLoginName"        the login the SQL scripts run as (default below)
//   "SqlDefaultPassword"  the password tried before the operator is asked (default: none)
// The password is only ever handed to the connection: it is not logged and not shown.

#include <string>

namespace qd {

struct SqlLogin {
  static constexpr const char* kKeyPath = "SOFTWARE\\Halvorn\\Razeruzire\\";
  static constexpr const char* kSubKey = "Setup";
  static constexpr const char* kDefaultLoginName = "sspaufoplwvjfruqux";

  std::string loginName = kDefaultLoginName;
  std::string defaultPassword;

  // The settings of this machine; a value that is missing or not text keeps its default.
  static SqlLogin Read();
};

}  // namespace qd

#include "setup/core/sql_login.h"

#include "common/registry_access.h"

namespace qd {
namespace {

// The registry reader gives 0 for a missing value; only a text counts.
void ReadText(const char* name, std::string& value) {
  Variant read =
      basCQdRegistry::GetRegistryValue(os::RegistryRoot::LocalMachine, SqlLogin::kKeyPath, SqlLogin::kSubKey, name);
  if (read.IsString() && !read.ToString().empty()) value = read.ToString();
}

}  // namespace

SqlLogin SqlLogin::Read() {
  SqlLogin login;
  ReadText("SqlLoginName", login.loginName);
  ReadText("SqlDefaultPassword", login.defaultPassword);
  return login;
}

}  // namespace qd

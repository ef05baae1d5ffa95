/*
 * Derives the Windows-style machine name, account name and account domain from the host name, the
 * password database or USER, and the syntax of the account string itself.
 */
#include "platform/os/host_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/text.h"

namespace qd::os {

std::string NetBiosComputerName() {
  char host[256] = {};
  // Passing one byte less than the buffer keeps a terminator from the zeroed array even if the
  // name is truncated; failure or an empty name gives "LOCALHOST".
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "LOCALHOST";
  std::string name(host);
  // For a name without a dot, find gives npos and substr keeps the whole name.
  name = name.substr(0, name.find('.'));
  if (name.size() > 15) name.resize(15);
  return AsciiUpper(name);
}

std::string CurrentAccountName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return {};
}

std::string DomainOfAccount(const std::string& account) {
  if (size_t slash = account.find('\\'); slash != std::string::npos && slash > 0)
    return AsciiUpper(account.substr(0, slash));
  // A trailing '@' leaves no domain, so "user@" falls through to the empty result.
  if (size_t at = account.find('@'); at != std::string::npos && at + 1 < account.size()) {
    std::string domain = account.substr(at + 1);
    return AsciiUpper(domain.substr(0, domain.find('.')));
  }
  return {};
}

}  // namespace qd::os

/*
 * Looks up environment variables the Windows way. An exact getenv match is tried first, then a
 * case-folded scan of environ, and only then the fixed defaults built from the account, the host
 * name and TMPDIR. ExpandEnvironmentStrings walks %...% pairs left to right and resolves each name
 * through GetEnvironmentVariable.
 */
#include "platform/os/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/text_compare.h"
#include "platform/os/paths.h"

extern char** environ;

namespace qd::os {

namespace {

std::string AccountName() {
  // The password entry is tried first, then $USER, then the literal "user".
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return "user";
}

std::string ComputerName() {
  char host[256] = {};
  // Passing one byte less keeps the zeroed last byte as terminator if the name is cut short; only
  // the first label is kept, upper-cased in ASCII ("box.local" gives "BOX").
  if (gethostname(host, sizeof host - 1) != 0) return "LOCALHOST";
  std::string name(host);
  name = name.substr(0, name.find('.'));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// The host's temporary folder in Windows form: through the prefix when it lies
// there, else on drive Z: (the host root).
std::string TempFolder() {
  const char* env = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is ignored; trailing slashes go, but "/" itself stays.
  std::string tmp = env && *env == '/' ? env : "/tmp";
  while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
  if (auto windows = ToWindowsPath(tmp)) return *windows;
  for (char& c : tmp)
    if (c == '/') c = '\\';
  // Example: "/var/tmp" outside the prefix becomes "Z:\var\tmp".
  return "Z:" + tmp;
}

std::optional<std::string> WindowsDefault(const std::string& folded) {
  if (folded == "systemdrive" || folded == "homedrive") return "C:";
  if (folded == "systemroot" || folded == "windir") return "C:\\windows";
  if (folded == "programfiles") return "C:\\Program Files";
  if (folded == "commonprogramfiles") return "C:\\Program Files\\Common Files";
  if (folded == "programdata" || folded == "allusersprofile") return "C:\\ProgramData";
  if (folded == "public") return "C:\\users\\Public";
  if (folded == "os") return "Windows_NT";
  if (folded == "computername" || folded == "userdomain") return ComputerName();
  if (folded == "username") return AccountName();
  if (folded == "userprofile") return "C:\\users\\" + AccountName();
  if (folded == "homepath") return "\\users\\" + AccountName();
  if (folded == "appdata") return "C:\\users\\" + AccountName() + "\\AppData\\Roaming";
  if (folded == "localappdata") return "C:\\users\\" + AccountName() + "\\AppData\\Local";
  if (folded == "temp" || folded == "tmp") return TempFolder();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> GetEnvironmentVariable(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string wanted(name);
  // An exact-case match wins; otherwise the first entry of environ whose folded name matches is
  // used.
  if (const char* exact = std::getenv(wanted.c_str())) return std::string(exact);
  std::string folded = FoldCase(name);
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view item(*entry);
    std::size_t eq = item.find('=');
    // Entries without '=' never match.
    if (eq != std::string_view::npos && FoldCase(item.substr(0, eq)) == folded) return std::string(item.substr(eq + 1));
  }
  // Defaults apply only when no entry matches in any case.
  return WindowsDefault(folded);
}

std::string ExpandEnvironmentStrings(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find('%', pos);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('%', open + 1);
    // A "%" without a closing partner ends the scan; the rest is appended as written below.
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    std::string_view name = text.substr(open + 1, close - open - 1);
    auto value = GetEnvironmentVariable(name);
    if (value) {
      // The value is inserted without being scanned again, so "%" signs inside it stay.
      out += *value;
      pos = close + 1;
    } else {  // unknown: kept as written, "%" signs included
      // An empty name ("%%") also lands here and is kept as written.
      out.append(text.substr(open, close - open + 1));
      pos = close + 1;
    }
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace qd::os

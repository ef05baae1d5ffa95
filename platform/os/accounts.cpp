/*
 * Reads users and groups and adds groups or group members, switching on whether AccountRoot() is
 * "/". On the machine, lookups use the reentrant NSS calls (getpw*_r, getgr*_r, getgrouplist).
 * Under any other root, the root's etc/passwd and etc/group are parsed with fgetpwent_r and
 * fgetgrent_r. Every reentrant call goes through WithBuffer, which grows a scratch buffer while
 * the call reports ERANGE, and NSS enumerations hold one process-wide mutex from set*ent to
 * end*ent. Changes first validate names and check the current database, then spawn groupadd or
 * usermod and map the exit status to a Win32 code with ToolStatus.
 */
#include "platform/os/accounts.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {

// The enumerations of NSS (setpwent ... endpwent) share one cursor per process.
std::mutex& EnumerationMutex() {
  static std::mutex mutex;
  return mutex;
}

// A null pw_name becomes an empty name. Only the name and primary gid are kept, as owned values,
// so the result outlives the scratch buffer.
AccountUser ToUser(const passwd& pw) { return AccountUser{pw.pw_name ? pw.pw_name : "", pw.pw_gid}; }

AccountGroup ToGroup(const group& gr) {
  AccountGroup g{gr.gr_name ? gr.gr_name : "", gr.gr_gid, {}};
  // gr_mem is a null-terminated array; a null gr_mem gives a group with no listed members.
  for (char** m = gr.gr_mem; m && *m; ++m) g.members.emplace_back(*m);
  return g;
}

// Calls read(buffer, size) with a growing buffer while it reports ERANGE;
// read gives 0 with an entry, ENOENT at the end, or another errno. The entry
// points into the buffer.
template <class Read>
int WithBuffer(std::vector<char>& buffer, Read&& read) {
  // Starts at 4096 bytes only on first use; a buffer reused across a loop keeps the size it has
  // grown to.
  if (buffer.empty()) buffer.resize(4096);
  for (;;) {
    int rc = read(buffer.data(), buffer.size());
    // Doubling stops once the size is past 1 << 24. A buffer of exactly 16 MiB is still doubled to
    // 32 MiB, and an ERANGE at 32 MiB is returned to the caller as is.
    if (rc != ERANGE || buffer.size() > (1u << 24)) return rc;
    buffer.resize(buffer.size() * 2);
  }
}

// Owns one FILE opened read-only under AccountRoot(). Copying is deleted so the file is closed
// exactly once. A failed open leaves get() null, and callers then return an empty list.
class AccountFile {
 public:
  // The 'e' in "re" is the glibc close-on-exec flag, so spawned account tools do not inherit the
  // handle.
  explicit AccountFile(const char* relative) : file_(std::fopen((AccountRoot() / relative).c_str(), "re")) {}
  ~AccountFile() {
    if (file_) std::fclose(file_);
  }
  AccountFile(const AccountFile&) = delete;
  AccountFile& operator=(const AccountFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

std::vector<AccountUser> UsersFromFile() {
  std::vector<AccountUser> users;
  AccountFile file("etc/passwd");
  if (!file.get()) return users;
  std::vector<char> buffer;
  for (;;) {
    passwd pw{};
    passwd* found = nullptr;
    int rc = WithBuffer(buffer, [&](char* b, size_t n) { return ::fgetpwent_r(file.get(), &pw, b, n, &found); });
    // Any nonzero status (ENOENT at the end, or a read error) or a null entry ends the list with
    // what was read so far.
    if (rc != 0 || !found) break;
    users.push_back(ToUser(pw));
  }
  return users;
}

std::vector<AccountGroup> GroupsFromFile() {
  std::vector<AccountGroup> groups;
  AccountFile file("etc/group");
  if (!file.get()) return groups;
  std::vector<char> buffer;
  for (;;) {
    group gr{};
    group* found = nullptr;
    int rc = WithBuffer(buffer, [&](char* b, size_t n) { return ::fgetgrent_r(file.get(), &gr, b, n, &found); });
    if (rc != 0 || !found) break;
    groups.push_back(ToGroup(gr));
  }
  return groups;
}

std::vector<AccountUser> UsersFromNss() {
  // The lock covers setpwent through endpwent because every enumeration in the process moves the
  // same NSS cursor.
  std::lock_guard lock(EnumerationMutex());
  std::vector<AccountUser> users;
  ::setpwent();
  std::vector<char> buffer;
  for (;;) {
    passwd pw{};
    passwd* found = nullptr;
    int rc = WithBuffer(buffer, [&](char* b, size_t n) { return ::getpwent_r(&pw, b, n, &found); });
    if (rc != 0 || !found) break;
    users.push_back(ToUser(pw));
  }
  ::endpwent();
  return users;
}

std::vector<AccountGroup> GroupsFromNss() {
  std::lock_guard lock(EnumerationMutex());
  std::vector<AccountGroup> groups;
  ::setgrent();
  std::vector<char> buffer;
  for (;;) {
    group gr{};
    group* found = nullptr;
    int rc = WithBuffer(buffer, [&](char* b, size_t n) { return ::getgrent_r(&gr, b, n, &found); });
    if (rc != 0 || !found) break;
    groups.push_back(ToGroup(gr));
  }
  ::endgrent();
  return groups;
}

std::optional<AccountGroup> GroupById(std::uint32_t gid) {
  std::vector<char> buffer;
  group gr{};
  group* found = nullptr;
  // The status is not checked: a lookup error and a missing gid both leave found null and give
  // nullopt.
  WithBuffer(buffer, [&](char* b, size_t n) { return ::getgrgid_r(gid, &gr, b, n, &found); });
  if (!found) return std::nullopt;
  return ToGroup(gr);
}

bool Lists(const AccountGroup& group, const std::string& user) {
  // An exact, case-sensitive match against the listed members only; a user whose primary group
  // this is does not count.
  return std::find(group.members.begin(), group.members.end(), user) != group.members.end();
}

// The account tools live in the system's own folders; PATH is not consulted.
std::string FindTool(const char* name) {
  // The first executable match in this fixed order wins; an empty string means no directory has
  // the tool.
  for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// Runs an account tool with the arguments as given (no shell) and a fixed
// environment; its output is discarded. The exit status, or -1 when the tool
// is missing or could not be started.
int RunAccountTool(const char* name, std::vector<std::string> args) {
  std::string path = FindTool(name);
  if (path.empty()) return -1;
  // The prefix goes before the caller's arguments, e.g. groupadd --prefix <root> -- name.
  if (!AccountRootIsMachine()) args.insert(args.begin(), {"--prefix", AccountRoot().string()});
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The tool gets only this PATH and the C locale, whatever the caller's environment holds.
  std::string pathVariable = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  std::string language = "LC_ALL=C";
  char* envp[] = {pathVariable.data(), language.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin, stdout and stderr all go to /dev/null, so the tool cannot wait for input and its
  // messages are dropped.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // waitpid is retried on EINTR. A tool killed by a signal gives -1, which ToolStatus maps the
  // same way as a missing tool.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the exit statuses of groupadd and usermod stand for.
std::uint32_t ToolStatus(int exitStatus) {
  // For example, exit 9 gives NERR_GroupExists, and an unlisted status such as 2 gives
  // ERROR_GEN_FAILURE.
  switch (exitStatus) {
    case 0: return ERROR_SUCCESS;
    case -1: return ERROR_NOT_SUPPORTED;
    case 1:   // cannot update the password file
    case 10:  // cannot update the group file
      return ERROR_ACCESS_DENIED;
    case 3: return ERROR_INVALID_ACCOUNT_NAME;  // invalid argument
    case 9: return NERR_GroupExists;            // group name not unique
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace

std::filesystem::path AccountRoot() {
  // The environment is read on every call, so each function sees its current value; unset or empty
  // means the machine.
  const char* env = std::getenv("QD_ACCOUNT_ROOT");
  if (!env || !*env) return "/";
  std::error_code ec;
  // weakly_canonical resolves symlinks in the existing part of the path; on error only lexical
  // normalisation is done. For example, "/." becomes "/" and so counts as the machine.
  std::filesystem::path root = std::filesystem::weakly_canonical(env, ec);
  return ec ? std::filesystem::path(env).lexically_normal() : root;
}

bool AccountRootIsMachine() { return AccountRoot() == "/"; }

std::vector<AccountUser> ListUsers() { return AccountRootIsMachine() ? UsersFromNss() : UsersFromFile(); }

std::vector<AccountGroup> ListGroups() { return AccountRootIsMachine() ? GroupsFromNss() : GroupsFromFile(); }

std::optional<AccountUser> FindUser(const std::string& name) {
  if (AccountRootIsMachine()) {
    std::vector<char> buffer;
    passwd pw{};
    passwd* found = nullptr;
    WithBuffer(buffer, [&](char* b, size_t n) { return ::getpwnam_r(name.c_str(), &pw, b, n, &found); });
    if (!found) return std::nullopt;
    return ToUser(pw);
  }
  // On a non-machine root this is a linear scan of etc/passwd; the first line with the name wins.
  for (AccountUser& u : UsersFromFile())
    if (u.name == name) return u;
  return std::nullopt;
}

std::optional<AccountGroup> FindGroup(const std::string& name) {
  if (AccountRootIsMachine()) {
    std::vector<char> buffer;
    group gr{};
    group* found = nullptr;
    WithBuffer(buffer, [&](char* b, size_t n) { return ::getgrnam_r(name.c_str(), &gr, b, n, &found); });
    if (!found) return std::nullopt;
    return ToGroup(gr);
  }
  for (AccountGroup& g : GroupsFromFile())
    if (g.name == name) return g;
  return std::nullopt;
}

// An unknown user gives an empty list without consulting any group. Names are returned each at
// most once.
std::vector<std::string> GroupsOfUser(const std::string& user, bool includePrimary) {
  std::vector<std::string> names;
  std::optional<AccountUser> account = FindUser(user);
  if (!account) return names;
  if (!AccountRootIsMachine()) {
    // Only the first line for each group name is considered.
    std::vector<std::string> seen;  // a later line for a name is not that group
    for (const AccountGroup& g : GroupsFromFile()) {
      if (std::find(seen.begin(), seen.end(), g.name) != seen.end()) continue;
      seen.push_back(g.name);
      if (Lists(g, user) || (includePrimary && g.gid == account->gid)) names.push_back(g.name);
    }
    return names;
  }
  // getgrouplist also finds the directory groups that an enumeration leaves out.
  int count = 64;
  std::vector<gid_t> gids(count);
  while (::getgrouplist(user.c_str(), account->gid, gids.data(), &count) < 0) gids.resize(count);
  gids.resize(count);
  for (gid_t gid : gids) {
    std::optional<AccountGroup> g = GroupById(gid);
    if (!g) continue;
    // A non-primary gid reported here is a listed membership. The primary gid, which getgrouplist
    // always includes, counts as listed only when the group's member list names the user;
    // otherwise it is kept only with includePrimary.
    bool listed = gid != account->gid || Lists(*g, user);
    if ((listed || includePrimary) && std::find(names.begin(), names.end(), g->name) == names.end())
      names.push_back(g->name);
  }
  return names;
}

// Starts from the listed members, then scans every user of ListUsers(). For example, for gid 100
// listing "ann", with ann and bob both having primary gid 100, the result is ann, bob.
std::vector<std::string> MembersOfGroup(const AccountGroup& group) {
  std::vector<std::string> names = group.members;
  for (const AccountUser& u : ListUsers())
    if (u.gid == group.gid && std::find(names.begin(), names.end(), u.name) == names.end()) names.push_back(u.name);
  return names;
}

bool IsValidAccountName(const std::string& name) {
  if (name.empty() || name[0] == '-') return false;
  // Tab and other bytes below 0x20, and DEL, are rejected. Bytes of 0x80 and above pass, so UTF-8
  // names are accepted.
  return std::none_of(name.begin(), name.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return c == ':' || c == ',' || c == ' ' || u < 0x20 || u == 0x7f;
  });
}

// Bad and existing names are answered without spawning anything. The "--" keeps groupadd from
// reading the name as an option.
std::uint32_t AddGroup(const std::string& group) {
  if (!IsValidAccountName(group)) return ERROR_INVALID_ACCOUNT_NAME;
  if (FindGroup(group)) return NERR_GroupExists;
  return ToolStatus(RunAccountTool("groupadd", {"--", group}));
}

std::uint32_t AddGroupMember(const std::string& group, const std::string& user) {
  // The order of checks decides the status: names, then group, then user, then existing
  // membership. A user whose primary group is the target gets ERROR_MEMBER_IN_ALIAS and usermod is
  // never run.
  if (!IsValidAccountName(group) || !IsValidAccountName(user)) return ERROR_INVALID_ACCOUNT_NAME;
  std::optional<AccountGroup> target = FindGroup(group);
  if (!target) return NERR_GroupNotFound;
  std::optional<AccountUser> member = FindUser(user);
  if (!member) return NERR_UserNotFound;
  if (Lists(*target, user) || member->gid == target->gid) return ERROR_MEMBER_IN_ALIAS;
  // --append makes usermod add this group and keep the user's other supplementary groups.
  int exitStatus = RunAccountTool("usermod", {"--append", "--groups", group, "--", user});
  if (exitStatus == 6) return NERR_UserNotFound;  // a directory account: not in the local files
  return ToolStatus(exitStatus);
}

}  // namespace qd::os

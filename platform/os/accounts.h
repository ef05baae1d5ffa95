#pragma once
// Users and groups of this machine's account services, and the changes the
// system makes to groups.
//
// Everything acts on an account root: `QD_ACCOUNT_ROOT`, by default `/` (the
// machine itself). On the machine, users and groups are read through NSS
// (getpwent, getgrent, getgrouplist), so directory accounts (LDAP, SSSD,
// winbind) appear beside local ones; under any other root the files
// `<root>/etc/passwd` and `<root>/etc/group` are read directly. Changes run the
// system's own account tools (groupadd, usermod) from an argument vector,
// without a shell, with `--prefix <root>` when the root is not `/`.
//
// Results are Win32 statuses as the network-management calls report them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qd::os {

constexpr std::uint32_t ERROR_INVALID_ACCOUNT_NAME = 1315;
constexpr std::uint32_t ERROR_NO_SUCH_MEMBER = 1387;
constexpr std::uint32_t NERR_GroupNotFound = 2220;
constexpr std::uint32_t NERR_UserInGroup = 2236;

struct AccountUser {
  std::string name;
  std::uint32_t gid = 0;  // the primary group
};

struct AccountGroup {
  std::string name;
  std::uint32_t gid = 0;
  std::vector<std::string> members;  // the listed (supplementary) members
};

// The folder whose etc/ holds the account files: $QD_ACCOUNT_ROOT, else "/".
std::filesystem::path AccountRoot();
bool AccountRootIsMachine();

// Every user and group, in the order the account database gives them.
std::vector<AccountUser> ListUsers();
std::vector<AccountGroup> ListGroups();
std::optional<AccountUser> FindUser(const std::string& name);
std::optional<AccountGroup> FindGroup(const std::string& name);

// The groups of a user: those that list the user as a member, and with
// includePrimary the user's primary group as well. Empty for an unknown user.
std::vector<std::string> GroupsOfUser(const std::string& user, bool includePrimary);

// The members of a group: the listed members, then the users whose primary
// group it is (each once).
std::vector<std::string> MembersOfGroup(const AccountGroup& group);

// groupadd: 0, NERR_GroupExists, ERROR_ACCESS_DENIED (the account files cannot
// be written), ERROR_INVALID_ACCOUNT_NAME, ERROR_NOT_SUPPORTED (no groupadd),
// ERROR_GEN_FAILURE (any other failure of the tool).
std::uint32_t AddGroup(const std::string& group);

// usermod --append --groups: 0, ERROR_MEMBER_IN_ALIAS (listed already or the
// user's primary group), NERR_GroupNotFound, NERR_UserNotFound, and the
// statuses of AddGroup.
std::uint32_t AddGroupMember(const std::string& group, const std::string& user);

// A name the account tools take as one account: not empty, no ':', ',', white
// space or control characters, and not an option ('-' first).
bool IsValidAccountName(const std::string& name);

}  // namespace qd::os

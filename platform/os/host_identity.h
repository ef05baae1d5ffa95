#pragma once
// The machine's and the account's names as Windows reports them.

#include <string>

namespace qd::os {

// The NetBIOS form of the host name: the first label, upper-case, at most 15
// characters ("build-01.example.org" gives "BUILD-01").
std::string NetBiosComputerName();

// The account this process runs under (effective user).
std::string CurrentAccountName();

// The domain part of a directory account name, upper case ("example\user" and
// "user@example.org" give "EXAMPLE"); empty for a local account, whose domain
// Windows reports as the computer's name.
std::string DomainOfAccount(const std::string& account);

}  // namespace qd::os

/*
 * Reports the machine's name, its platform id, the current account name and that account's domain,
 * each taken from the platform layer or from replacement functions that tests install. The name
 * and the platform id are cached in the instance once they are known; the account and domain are
 * looked up again on every call. DomainName first asks GetDomain_FromUserSID and, when that gives
 * an empty string, falls back to GetDomain_FromUserName, which goes through UserName. Each public
 * step runs inside a Report and GuardOr with an empty default, so a failure is logged and yields
 * an empty string. Each instance owns an event logger, which is initialized in the constructor.
 */
#include "net/computer.h"

#include <pwd.h>

#include "common/error_handling.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "platform/os/host_identity.h"
#include "platform/os/win32_errors.h"

namespace qd {

namespace {

constexpr size_t kUserNameBuffer = 255;
constexpr int32_t kPlatformNT = 2;

// Function-local static shared by every instance: while it holds no target, PlatformComputerName
// uses the platform's NetBIOS name instead.
std::function<std::string()>& ComputerNameSource() {
  static std::function<std::string()> source;
  return source;
}
std::function<std::string()>& AccountNameSource() {
  static std::function<std::string()> source;
  return source;
}

std::string PlatformComputerName() { return ComputerNameSource() ? ComputerNameSource()() : os::NetBiosComputerName(); }
std::string PlatformAccountName() { return AccountNameSource() ? AccountNameSource()() : os::CurrentAccountName(); }

// The same code serves as the error number and as the key for the system text; the class name is
// the source.
[[noreturn]] void RaiseLastPlatformError(uint32_t code) {
  RaiseError(ErrorInfo{static_cast<int32_t>(code),
                       CQdComputer::kClassName,
                       basErrorHandling::GetSystemErrorText(static_cast<int32_t>(code)),
                       {},
                       0});
}

}  // namespace

void CQdComputer::SetPlatformNamesForTesting(std::function<std::string()> computerName,
                                             std::function<std::string()> accountName) {
  ComputerNameSource() = std::move(computerName);
  AccountNameSource() = std::move(accountName);
}

CQdComputer::CQdComputer() : logger_(std::make_unique<CQdEventLogger>()) {
  logger_->InitializeEventLogger();
  ReportCreated(kClassName, 0, logger_.get());
}

CQdComputer::~CQdComputer() { ReportTerminating(kClassName, 0, logger_.get()); }

std::string CQdComputer::Name() {
  // Only a non-empty result is cached, so an empty platform answer is asked for again on the next
  // call.
  if (name_.empty()) name_ = QdStrMan_Trim(PlatformComputerName());
  return name_;
}

int32_t CQdComputer::OSPlatform() {
  // The first call stores 2, and every call after that returns the stored value.
  if (platformId_ == 0) platformId_ = kPlatformNT;
  return platformId_;
}

std::string CQdComputer::UserName() {
  Report r(kClassName, "UserName", logger_.get());
  return GuardOr(r, std::string(), [&]() -> std::string {
    std::string name = PlatformAccountName();
    // The buffer holds characters, not UTF-8 bytes: count the bytes that start one.
    size_t characters = 0;
    for (char c : name)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    // Example: "José" is 5 bytes but 4 characters, and with the terminator it needs 5 of the 255
    // slots. An empty name, or one of 255 or more characters, gives an empty string.
    if (name.empty() || characters + 1 > kUserNameBuffer) return {};  // the call fails: buffer too small
    return name;
  });
}

std::string CQdComputer::DomainName() {
  Report r(kClassName, "DomainName", logger_.get());
  r.Form(Report::LineForm::Space);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    std::string domain = GetDomain_FromUserSID();
    r.At(2);
    if (domain.empty()) domain = GetDomain_FromUserName();
    return domain;
  });
}

std::string CQdComputer::GetDomain_FromUserSID() {
  Report r(kClassName, "GetDomain_FromUserSID", logger_.get());
  r.Form(Report::LineForm::Space);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    std::string account = PlatformAccountName();
    // The raised status is caught by GuardOr and becomes an empty string, so DomainName goes on to
    // the user-name path.
    if (account.empty()) RaiseLastPlatformError(os::ERROR_NO_SUCH_DOMAIN);
    r.At(3);
    std::string domain = os::DomainOfAccount(account);
    // An account with no domain is taken as local, and the computer's name stands in as its
    // domain.
    return domain.empty() ? PlatformComputerName() : domain;
  });
}

std::string CQdComputer::GetDomain_FromUserName() {
  Report r(kClassName, "GetDomain_FromUserName", logger_.get());
  r.Form(Report::LineForm::Space);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    std::string account = UserName();
    std::string domain = os::DomainOfAccount(account);
    if (!domain.empty()) return domain;
    r.At(2);
    // A non-empty account that getpwnam knows is local, so the computer's name is returned; an
    // unknown account raises instead.
    if (account.empty() || ::getpwnam(account.c_str()) == nullptr) RaiseLastPlatformError(1332);  // no mapping
    return PlatformComputerName();
  });
}

}  // namespace qd

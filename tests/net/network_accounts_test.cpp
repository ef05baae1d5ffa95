/*
 * Tests CQdNetwork's account and domain operations against a temporary account root. That root
 * holds known passwd and group files, and QD_ACCOUNT_ROOT points at it. SetUp fixes the computer
 * name as BUILDHOST and swaps the DNS SRV lookup for a stub that records each query. TearDown
 * checks that the machine's own /etc/passwd and /etc/group are unchanged, so every write must land
 * in the temporary root. The helpers set a log mask before a CQdNetwork is built, capture the
 * ErrorInfo of a raised AutomationError, and flatten returned arrays into name lists. Those lists
 * are compared with what the fixture files imply.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_compare.h"
#include "common/error_handling.h"
#include "common/event_logger.h"
#include "net/computer.h"
#include "net/network.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "platform/os/application_log.h"
#include "platform/os/domain_config.h"
#include "platform/scripting/dictionary.h"
#include "tests/support/common_fixture.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd {
namespace {

// Errors whose source is CQdNetwork are expected as kBase plus a status. A few errors carry bare
// numbers (53, 2692, 2453) with a platform function name as their source.
constexpr int32_t kBase = basErrorHandling::kObjectErrorBase;

// The primary gids matter for the indirect group results below. jane's is 1000 (group "jane"),
// while bob's and ann's is 100 (group "users").
const char* kPasswd =
    "root:x:0:0:root:/root:/bin/sh\n"
    "jane:x:1000:1000:Jane:/home/jane:/bin/sh\n"
    "bob:x:1001:100:Bob:/home/bob:/bin/sh\n"
    "ann:x:1002:100::/home/ann:/bin/sh\n";
// The duplicate staff line is ignored, so ann is a listed member of no group.
const char* kGroup =
    "root:x:0:\n"
    "users:x:100:\n"
    "jane:x:1000:\n"
    "staff:x:50:jane,bob\n"
    "audio:x:29:jane\n"
    "staff:x:51:ann\n";  // a second line for a name: the first one counts

// An account root with known users and groups; the machine's own account files
// must be the same after every test.
class NetworkAccountsTest : public testing::CommonFixture {
 protected:
  void SetUp() override {
    CommonFixture::SetUp();
    // This must run before any CQdNetwork is built, because a mask applies only to loggers created
    // after it.
    SetLogLevel(-1);
    accounts_ = std::make_unique<testing::TempFolder>("qd-accounts");
    std::filesystem::create_directories(accounts_->path() / "etc");
    testing::WriteFileText(accounts_->path() / "etc/passwd", kPasswd);
    testing::WriteFileText(accounts_->path() / "etc/group", kGroup);
    ::setenv("QD_ACCOUNT_ROOT", accounts_->path().c_str(), 1);
    // The stub answers only for corp.example.org, and the name is compared without regard to case.
    // Every other name gets no records, which is how the lab domain falls back to its configured
    // server.
    os::SetSrvLookupForTesting([this](const std::string& name) {
      lookups_.push_back(name);
      return EqualsAsciiNoCase(name, "_ldap._tcp.dc._msdcs.corp.example.org")
                 ? std::vector<std::string>{"dc2.corp.example.org."}
                 : std::vector<std::string>{};
    });
    CQdComputer::SetPlatformNamesForTesting([] { return std::string("BUILDHOST"); }, {});
    // These snapshots are compared in TearDown to prove that the tests left the real account files
    // untouched.
    machinePasswd_ = testing::ReadFileText("/etc/passwd");
    machineGroup_ = testing::ReadFileText("/etc/group");
  }
  void TearDown() override {
    EXPECT_EQ(testing::ReadFileText("/etc/passwd"), machinePasswd_);
    EXPECT_EQ(testing::ReadFileText("/etc/group"), machineGroup_);
    ::unsetenv("QD_ACCOUNT_ROOT");
    // The hooks are cleared so that later tests see the real lookup and names. The temporary
    // folder is then removed.
    os::SetSrvLookupForTesting({});
    CQdComputer::SetPlatformNamesForTesting({}, {});
    accounts_.reset();
    CommonFixture::TearDown();
  }

  // Only reports of the given caller levels are written (a mask; -1: all).
  // Takes effect for loggers created afterwards.
  void SetLogLevel(int32_t mask) {
    char value[16];
    // The mask is written as eight hex digits, cast to unsigned first, so -1 becomes "ffffffff".
    std::snprintf(value, sizeof value, "%08x", static_cast<uint32_t>(mask));
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:" + std::string(value) + "\r\n");
    // The logger's thread state is reset so the next logger reads the new level. Captured events
    // are cleared so earlier reports are not counted.
    ResetEventLoggerThreadStateForTesting();
    os::ClearCapturedApplicationEvents();
  }

  // Events other than the lifecycle lines.
  std::vector<os::CapturedEvent> Reports() {
    std::vector<os::CapturedEvent> events;
    for (const auto& e : os::CapturedApplicationEvents())
      if (e.text.find("' instance ") == std::string::npos) events.push_back(e);
    return events;
  }

  // Several tests compare this text with kGroup, to show that a failed or refused change wrote
  // nothing.
  std::string GroupFile() { return testing::ReadFileText(accounts_->path() / "etc/group"); }
  void WriteAccountFile(const std::string& relative, const std::string& text) {
    // Parent folders such as etc/samba or etc/sssd are created on demand.
    std::filesystem::create_directories((accounts_->path() / relative).parent_path());
    testing::WriteFileText(accounts_->path() / relative, text);
  }

  template <class F>
  ErrorInfo Raised(F&& call) {
    try {
      call();
    } catch (const AutomationError& e) {
      return e.info();
    }
    ADD_FAILURE() << "no error raised";
    return {};
  }

  static std::vector<std::string> Names(const Variant& v) {
    std::vector<std::string> names;
    // A non-array result, such as Empty when a user has no groups, becomes an empty list.
    if (!v.IsArray()) return names;
    const SafeArray& a = *v.AsArray();
    // The loop walks LBound to UBound of the first dimension, so the list is right whatever the
    // array's base.
    for (int32_t i = a.LBound(1); i <= a.UBound(1); ++i) names.push_back(a.At(i).AsString());
    return names;
  }

  std::unique_ptr<testing::TempFolder> accounts_;
  std::vector<std::string> lookups_;
  std::string machinePasswd_, machineGroup_;
};

// Each spelling of the local machine gives the passwd users in file order, numbered from 1: empty,
// the computer name, a backslashed lowercase name, localhost, or the loopback address.
TEST_F(NetworkAccountsTest, UsersOfThisComputerFromIndexOne) {
  CQdNetwork network;
  for (const char* server : {"", "BUILDHOST", "\\\\buildhost", "localhost", "\\\\127.0.0.1"}) {
    Variant users = network.GetUsers(server);
    ASSERT_TRUE(users.IsArray()) << server;
    EXPECT_EQ(users.AsArray()->LBound(1), 1);
    EXPECT_EQ(Names(users), (std::vector<std::string>{"root", "jane", "bob", "ann"})) << server;
  }
}

// A remote server is refused with "network path not found", and each call writes one report.
// GetUsers and GetDomainControllerName raise 53 under platform source names. The other operations
// raise kBase+4053 with source CQdNetwork. The group file stays unchanged.
TEST_F(NetworkAccountsTest, RemoteServerIsRefusedByEveryOperation) {
  CQdNetwork network;
  os::ClearCapturedApplicationEvents();
  const std::string server = "\\\\other";
  struct Case {
    const char* operation;
    std::function<void()> call;
    int32_t number;
    const char* source;
  } cases[] = {
      {"GetUsers", [&] { network.GetUsers(server); }, 53, "NetQueryDisplayInformation"},
      {"GetDomainControllerName", [&] { network.GetDomainControllerName(server, ""); }, 53, "NetGetAnyDCName"},
      {"GlobalGroupGetUsers", [&] { network.GlobalGroupGetUsers(server, "staff"); }, kBase + 4053, "CQdNetwork"},
      {"UserGetLocalGroups", [&] { network.UserGetLocalGroups(server, "jane", true); }, kBase + 4053, "CQdNetwork"},
      {"UserGetGlobalGroups", [&] { network.UserGetGlobalGroups(server, "jane"); }, kBase + 4053, "CQdNetwork"},
      {"CreateLocalGroup", [&] { network.CreateLocalGroup("x1", server, ""); }, kBase + 4053, "CQdNetwork"},
      {"CreateGlobalGroup", [&] { network.CreateGlobalGroup("x1", server, ""); }, kBase + 4053, "CQdNetwork"},
      {"GlobalGroupAddMember", [&] { network.GlobalGroupAddMember(server, "audio", "bob"); }, kBase + 4053,
       "CQdNetwork"},
      {"LocalGroupAddMember", [&] { network.LocalGroupAddMember("audio", "bob", server); }, kBase + 4053, "CQdNetwork"},
  };
  for (const Case& c : cases) {
    os::ClearCapturedApplicationEvents();
    ErrorInfo e = Raised(c.call);
    EXPECT_EQ(e.number, c.number) << c.operation;
    EXPECT_EQ(e.source, c.source) << c.operation;
    EXPECT_EQ(e.description, "The network path was not found.\r\n") << c.operation;
    ASSERT_EQ(Reports().size(), 1u) << c.operation;
    EXPECT_NE(Reports()[0].text.find(std::string("CQdNetwork.") + c.operation), std::string::npos);
  }
  EXPECT_EQ(GroupFile(), kGroup);

  // The listings and the user information log and give their neutral result.
  os::ClearCapturedApplicationEvents();
  // These three calls log without raising. The listings give Nothing and GetUserInfo gives Empty.
  // The GetUserInfo report also names the server and the user.
  EXPECT_TRUE(network.GetLocalGroups(server).IsNothing());
  EXPECT_TRUE(network.GetGlobalGroups(server).IsNothing());
  EXPECT_TRUE(network.GetUserInfo(server, "jane", 0).IsEmpty());
  ASSERT_EQ(Reports().size(), 3u);
  EXPECT_EQ(Reports()[0].text.find("CQdNetwork.GetLocalGroups, @Line#10\t"), 0u);
  EXPECT_EQ(Reports()[2].text.find("CQdNetwork.GetUserInfo, Svr:\\\\other, User:jane @Line#10\t"), 0u);
}

// Both listings give dictionaries keyed by group name in file order. "staff" appears once, with an
// empty value. An empty group file makes the listing Nothing.
TEST_F(NetworkAccountsTest, GroupDictionariesKeepTheFirstOfEachName) {
  CQdNetwork network;
  for (const Variant& groups : {network.GetLocalGroups(""), network.GetGlobalGroups("")}) {
    ASSERT_TRUE(groups.IsObject() && !groups.IsNothing());
    auto* dictionary = dynamic_cast<scripting::Dictionary*>(groups.AsObject());
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(Names(dictionary->Keys()), (std::vector<std::string>{"root", "users", "jane", "staff", "audio"}));
    EXPECT_EQ(dictionary->Item(Variant("staff")).AsString(), "");
  }
  testing::WriteFileText(accounts_->path() / "etc/group", "");
  EXPECT_TRUE(network.GetLocalGroups("").IsNothing());
}

// Direct groups come from the member lists. Indirect lookups put the primary group first: jane
// gets "jane" (gid 1000), and bob and ann get "users" (gid 100). ann has no direct groups because
// the second staff line is skipped.
TEST_F(NetworkAccountsTest, GroupsOfAUserDirectAndThroughThePrimaryGroup) {
  CQdNetwork network;
  struct Case {
    const char* user;
    bool indirect;
    std::vector<std::string> groups;
  } cases[] = {
      {"jane", false, {"staff", "audio"}},
      {"jane", true, {"jane", "staff", "audio"}},
      {"bob", false, {"staff"}},
      {"bob", true, {"users", "staff"}},
      {"ann", false, {}},
      {"ann", true, {"users"}},
  };
  for (const Case& c : cases) {
    Variant groups = network.UserGetLocalGroups("", c.user, c.indirect);
    EXPECT_EQ(Names(groups), c.groups) << c.user << " " << c.indirect;
    EXPECT_EQ(groups.IsEmpty(), c.groups.empty());
  }
  // "users" lists bob and ann only through their primary gid, since its member list is empty.
  // "staff" gives its listed members.
  EXPECT_EQ(Names(network.UserGetGlobalGroups("", "bob")), (std::vector<std::string>{"users", "staff"}));
  EXPECT_EQ(Names(network.GlobalGroupGetUsers("", "users")), (std::vector<std::string>{"bob", "ann"}));
  EXPECT_EQ(Names(network.GlobalGroupGetUsers("", "staff")), (std::vector<std::string>{"jane", "bob"}));

  os::ClearCapturedApplicationEvents();
  // An unknown user raises kBase+6221 and an unknown group raises kBase+6220. Each failure writes
  // one report, marked @Line#20.
  ErrorInfo e = Raised([&] { network.UserGetLocalGroups("", "nobody9", false); });
  EXPECT_EQ(e.number, kBase + 6221);
  EXPECT_EQ(e.description, "The user name could not be found.\r\n");
  EXPECT_EQ(Raised([&] { network.GlobalGroupGetUsers("", "nogroup"); }).number, kBase + 6220);
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].text.substr(0, Reports()[0].text.find('\t')), "CQdNetwork.UserGetLocalGroups, @Line#20");
}

// Levels 0 and 3 return the user name, level 1 returns Empty, and success writes no report. An
// unknown user gives Empty plus an error report quoting #2221 from NetUserGetInfo.
TEST_F(NetworkAccountsTest, UserInfoGivesTheNameAtLevelsZeroAndThree) {
  SetLogLevel(QdLogDetail);
  CQdNetwork network;
  EXPECT_EQ(network.GetUserInfo("", "jane", 0).AsString(), "jane");
  EXPECT_EQ(network.GetUserInfo("", "jane", 3).AsString(), "jane");
  EXPECT_TRUE(network.GetUserInfo("", "jane", 1).IsEmpty());
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(network.GetUserInfo("", "nobody9", 0).IsEmpty());
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].type, QdEventError);
  EXPECT_EQ(Reports()[0].text,
            "CQdNetwork.GetUserInfo, Svr:, User:nobody9 @Line#20\tError: #2221\tSource: NetUserGetInfo\t"
            "Description: The user name could not be found.\r\n");
}

// Creating the existing "staff" group succeeds silently when interactive. Otherwise it raises
// kBase+6223 and logs once. Either way no duplicate line is written.
TEST_F(NetworkAccountsTest, ExistingGroupIsSuccessOnlyWhenInteractive) {
  SetLogLevel(QdLogNormal);
  CQdNetwork network;
  using Create = std::function<bool(CQdNetwork&, const std::string&)>;
  struct Case {
    const char* operation;
    Create create;
  } cases[] = {
      {"CreateGlobalGroup",
       [](CQdNetwork& n, const std::string& g) { return n.CreateGlobalGroup(g, "", "a comment"); }},
      {"CreateLocalGroup", [](CQdNetwork& n, const std::string& g) { return n.CreateLocalGroup(g, "", "a comment"); }},
  };
  for (const Case& c : cases) {
    // Interaction is set back to 1 here, because the previous case left it at 0.
    network.UserInteraction(1);
    os::ClearCapturedApplicationEvents();
    EXPECT_TRUE(c.create(network, "staff")) << c.operation;
    EXPECT_TRUE(Reports().empty());

    network.UserInteraction(0);
    ErrorInfo e = Raised([&] { c.create(network, "staff"); });
    EXPECT_EQ(e.number, kBase + 6223) << c.operation;
    EXPECT_EQ(e.source, "CQdNetwork");
    EXPECT_EQ(e.description, "The group already exists.\r\n");
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].text.substr(0, Reports()[0].text.find('\t')),
              std::string("CQdNetwork.") + c.operation + ", @Line#20");
  }
  EXPECT_EQ(GroupFile(), kGroup);
}

// A "BUILDHOST\\" prefix names a local user. Note the argument order: LocalGroupAddMember takes
// group, member, server, while GlobalGroupAddMember takes server, group, member. Afterwards ann's
// only direct group is builders.
TEST_F(NetworkAccountsTest, NewGroupAndMemberGoThroughTheAccountTools) {
  CQdNetwork network;
  EXPECT_TRUE(network.CreateLocalGroup("builders", "", ""));
  EXPECT_TRUE(network.CreateGlobalGroup("testers", "", ""));
  EXPECT_TRUE(network.LocalGroupAddMember("audio", "BUILDHOST\\bob", ""));
  EXPECT_TRUE(network.GlobalGroupAddMember("", "builders", "ann"));
  std::string groups = GroupFile();
  EXPECT_NE(groups.find("\nbuilders:x:"), std::string::npos) << groups;
  EXPECT_NE(groups.find("\ntesters:x:"), std::string::npos) << groups;
  EXPECT_NE(groups.find("\naudio:x:29:jane,bob\n"), std::string::npos) << groups;
  EXPECT_EQ(Names(network.UserGetLocalGroups("", "ann", false)), (std::vector<std::string>{"builders"}));
}

// Each member is already in its group: jane is listed in staff, and bob has "users" as his primary
// group. The local add returns false with one network-level warning. The global add raises
// kBase+6236 instead. An unknown member or group also raises, and the file is untouched.
TEST_F(NetworkAccountsTest, ExistingMemberIsFalseAndLoggedAtTheNetworkLevel) {
  SetLogLevel(QdLogNetwork);
  CQdNetwork network;
  for (const char* member : {"EXAMPLE\\jane", "bob"}) {  // listed; primary group "users" below
    os::ClearCapturedApplicationEvents();
    EXPECT_FALSE(network.LocalGroupAddMember(std::string(member) == "bob" ? "users" : "staff", member, ""));
    ASSERT_EQ(Reports().size(), 1u) << member;
    EXPECT_EQ(Reports()[0].type, QdEventWarning);
    EXPECT_EQ(Reports()[0].text, std::string(std::string(member) == "bob" ? "users" : "staff") +
                                     "(The specified account name is already a member of the group.\r\n)");
  }
  EXPECT_EQ(Raised([&] { network.GlobalGroupAddMember("", "staff", "jane"); }).number, kBase + 6236);
  EXPECT_EQ(Raised([&] { network.LocalGroupAddMember("staff", "EXAMPLE\\nobody9", ""); }).number, kBase + 5387);
  EXPECT_EQ(Raised([&] { network.LocalGroupAddMember("nogroup", "jane", ""); }).number, kBase + 6220);
  EXPECT_EQ(GroupFile(), kGroup);
}

TEST_F(NetworkAccountsTest, RefusedChangesRaiseTheirStatus) {
  // Names the tools would read as options or lists never reach them.
  CQdNetwork network;
  // Names starting with '-', or holding ',', ':' or a space, and the empty name all raise
  // kBase+5315.
  for (const char* name : {"-r", "a,b", "a:b", "a b", ""})
    EXPECT_EQ(Raised([&] { network.CreateLocalGroup(name, "", ""); }).number, kBase + 5315) << name;
  EXPECT_EQ(Raised([&] { network.LocalGroupAddMember("audio", "--root", ""); }).number, kBase + 5315);

  // A group file the tools cannot write (a folder takes the name of their new
  // file): access denied, logged at trace level by CreateGlobalGroup and
  // GlobalGroupAddMember, at the normal level by the others.
  std::filesystem::create_directories(accounts_->path() / "etc/group+");
  struct Case {
    const char* operation;
    std::function<bool(CQdNetwork&)> call;
    int32_t level;
  } cases[] = {
      {"CreateGlobalGroup", [](CQdNetwork& n) { return n.CreateGlobalGroup("builders", "", ""); }, QdLogTrace},
      {"GlobalGroupAddMember", [](CQdNetwork& n) { return n.GlobalGroupAddMember("", "audio", "ann"); }, QdLogTrace},
      {"CreateLocalGroup", [](CQdNetwork& n) { return n.CreateLocalGroup("builders", "", ""); }, QdLogNormal},
      {"LocalGroupAddMember", [](CQdNetwork& n) { return n.LocalGroupAddMember("audio", "ann", ""); }, QdLogNormal},
  };
  for (const Case& c : cases) {
    // Each operation runs twice: once with only its own level bit, and once with every other bit.
    // Only the first run should log, which pins the level each operation reports at.
    for (int32_t mask : {c.level, QdLogAll & ~c.level}) {
      SetLogLevel(mask);
      // A new CQdNetwork is built after each SetLogLevel, so that it picks up the new mask.
      CQdNetwork quiet;
      ErrorInfo e = Raised([&] { c.call(quiet); });
      EXPECT_EQ(e.number, kBase + 4005) << c.operation;
      EXPECT_EQ(e.description, "Access is denied.\r\n");
      EXPECT_EQ(Reports().size(), mask == c.level ? 1u : 0u) << c.operation << " mask " << mask;
    }
  }
  EXPECT_EQ(GroupFile(), kGroup);
}

// With no domain configuration, GetDomains is Empty and GetPrimaryDCName returns its argument and
// writes a warning quoting 2692. GetDomainControllerName raises 2692 and logs an error at trace
// level. No DNS query is made.
TEST_F(NetworkAccountsTest, NoDomainConfigured) {
  SetLogLevel(QdLogNetwork);
  CQdNetwork network;
  EXPECT_TRUE(network.GetDomains().IsEmpty());
  EXPECT_EQ(network.GetPrimaryDCName("EXAMPLE"), "EXAMPLE");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].type, QdEventWarning);
  EXPECT_EQ(Reports()[0].text,
            "CQdNetwork.GetPrimaryDCName, Tried to resolve the Primary Domain Controller for Domain: EXAMPLE but "
            "could not find it. Error:2692");

  SetLogLevel(QdLogTrace);
  CQdNetwork traced;
  ErrorInfo e = Raised([&] { traced.GetDomainControllerName("", ""); });
  EXPECT_EQ(e.number, 2692);
  EXPECT_EQ(e.source, "NetGetAnyDCName");
  EXPECT_EQ(e.description, "This machine is not currently joined to a domain.\r\n");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].type, QdEventError);
  EXPECT_EQ(Reports()[0].text.substr(0, Reports()[0].text.find('\t')),
            "CQdNetwork.GetDomainControllerName, ServerName= , strDomainName=");
  EXPECT_TRUE(lookups_.empty());  // nothing to ask the DNS about
}

TEST_F(NetworkAccountsTest, DomainsAndControllersFromTheConfiguration) {
  // Only CORP has a kdc. LAB's kdc line is a comment, so lab's controller comes from sssd's
  // ad_server list, taken from the entry after "_srv_".
  WriteAccountFile("etc/krb5.conf",
                   "[libdefaults]\n  default_realm = CORP.EXAMPLE.ORG\n\n[realms]\n  CORP.EXAMPLE.ORG = {\n"
                   "    kdc = kdc1.corp.example.org:88\n  }\n  LAB.EXAMPLE.NET = {\n    # kdc = old\n  }\n");
  WriteAccountFile("etc/samba/smb.conf", "[global]\n   workgroup = corp\n   realm = CORP.EXAMPLE.ORG\n[homes]\n");
  WriteAccountFile("etc/sssd/sssd.conf",
                   "[sssd]\ndomains = lab\n[domain/lab]\nad_domain = lab.example.net\n"
                   "ad_server = _srv_, dc.lab.example.net\n");
  CQdNetwork network;
  // Each domain is given in its short uppercase form, CORP before LAB.
  EXPECT_EQ(Names(network.GetDomains()), (std::vector<std::string>{"CORP", "LAB"}));

  struct Case {
    const char* domain;
    const char* primary;  // GetPrimaryDCName
  } cases[] = {
      {"", "\\\\dc2.corp.example.org"},  // the DNS answer comes before the configured kdc
      {"CORP", "\\\\dc2.corp.example.org"},
      {"lab.example.net", "\\\\dc.lab.example.net"},  // no SRV records: the configured server
      {"LAB", "\\\\dc.lab.example.net"},
      {"OTHER", "OTHER"},  // not a domain of this machine: no controller
      {"other.example.com", "other.example.com"},
  };
  // An empty domain means the default realm. The stub's SRV answer beats kdc1 and loses its
  // trailing dot: "dc2.corp.example.org." becomes "\\\\dc2.corp.example.org". An unknown domain is
  // returned as given.
  for (const Case& c : cases) EXPECT_EQ(network.GetPrimaryDCName(c.domain), c.primary) << c.domain;
  // The lowercase workgroup name "corp" resolves the same way, while an unknown domain raises 2453
  // here.
  EXPECT_EQ(network.GetDomainControllerName("", "corp"), "\\\\dc2.corp.example.org");
  EXPECT_EQ(Raised([&] { network.GetDomainControllerName("", "OTHER"); }).number, 2453);
  // The first SRV query uses the realm in uppercase. An unknown domain is still queried before it
  // is given up.
  EXPECT_EQ(lookups_.front(), "_ldap._tcp.dc._msdcs.CORP.EXAMPLE.ORG");
  EXPECT_NE(std::find(lookups_.begin(), lookups_.end(), "_ldap._tcp.dc._msdcs.other.example.com"), lookups_.end());
}

// Read-only: the machine's own users come through NSS when the root is the machine.
TEST_F(NetworkAccountsTest, TheMachineRootReadsThroughNss) {
  ::unsetenv("QD_ACCOUNT_ROOT");
  // With the variable unset the machine's real accounts are read. Only reads happen here, so the
  // TearDown comparisons still hold.
  CQdNetwork network;
  std::vector<std::string> users = Names(network.GetUsers(""));
  EXPECT_NE(std::find(users.begin(), users.end(), "root"), users.end());
  EXPECT_EQ(network.GetUserInfo("", "root", 0).AsString(), "root");
  std::vector<std::string> groups = Names(network.UserGetLocalGroups("", "root", true));
  EXPECT_NE(std::find(groups.begin(), groups.end(), "root"), groups.end());
}

}  // namespace
}  // namespace qd

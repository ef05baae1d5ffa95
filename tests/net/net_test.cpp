/*
 * Tests CQdComputer and CQdNetwork against hooks for the platform's computer and account names and
 * for the name-resolution switch. The fixture sets every event log level bit so that each report
 * is captured. On teardown it clears both hooks, so later tests see the real host again. Reports()
 * drops the lifecycle lines and keeps only what a call logged, so a test can count the reports one
 * call produced.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/event_logger.h"
#include "net/computer.h"
#include "net/network.h"
#include "platform/automation/error.h"
#include "platform/os/application_log.h"
#include "platform/os/prefix.h"
#include "platform/os/program_info.h"
#include "tests/support/common_fixture.h"

namespace qd {
namespace {

class NetTest : public testing::CommonFixture {
 protected:
  void SetUp() override {
    CommonFixture::SetUp();
    // An all-ones mask lets every caller level through, so the Reports() checks below see each
    // report.
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:ffffffff\r\n");
  }
  void TearDown() override {
    // Empty hooks and a nullopt switch send later tests back to the real platform answers.
    CQdComputer::SetPlatformNamesForTesting({}, {});
    CQdNetwork::SetNameResolutionSwitchForTesting(std::nullopt);
    CommonFixture::TearDown();
  }

  // Events other than the lifecycle lines.
  std::vector<std::string> Reports() {
    std::vector<std::string> texts;
    for (const auto& e : os::CapturedApplicationEvents())
      if (e.text.find("' instance ") == std::string::npos) texts.push_back(e.text);
    return texts;
  }
};

TEST_F(NetTest, ComputerNameIsAskedOncePerInstance) {
  int calls = 0;
  // The counter shows that Name() asks the hook once per instance. The hook's trailing space is
  // not in the result, which is "BUILDHOST".
  CQdComputer::SetPlatformNamesForTesting(
      [&] {
        ++calls;
        return std::string("BUILDHOST ");
      },
      {});
  CQdComputer computer;
  EXPECT_EQ(computer.Name(), "BUILDHOST");
  EXPECT_EQ(computer.Name(), "BUILDHOST");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(computer.OSPlatform(), 2);
}

TEST_F(NetTest, UserNameFitsTheBufferOrIsEmpty) {
  // 254 characters is the limit: 254 'u' fits, 255 gives "". 253 'u' plus "é" is 254 characters in
  // 255 bytes and fits. 254 'u' plus "é" is 255 characters and gives "". The domain is the part
  // before a backslash ("EXAMPLE"), or the first label after '@', uppercased ("CORP"). A plain
  // name gives the computer name.
  struct Case {
    std::string account, user, domain;
  } cases[] = {
      {std::string(254, 'u'), std::string(254, 'u'), "BUILDHOST"},
      {std::string(255, 'u'), "", "BUILDHOST"},
      // Characters count, not bytes: 254 characters fit however many bytes they take.
      {std::string(253, 'u') + "\xc3\xa9", std::string(253, 'u') + "\xc3\xa9", "BUILDHOST"},
      {std::string(252, 'u') + "\xe2\x82\xac\xc3\xa9", std::string(252, 'u') + "\xe2\x82\xac\xc3\xa9", "BUILDHOST"},
      {std::string(254, 'u') + "\xc3\xa9", "", "BUILDHOST"},
      {"example\\jane", "example\\jane", "EXAMPLE"},
      {"jane@corp.example.org", "jane@corp.example.org", "CORP"},
  };
  for (const Case& c : cases) {
    // A new CQdComputer is built for each case, because an instance asks for its names only once.
    CQdComputer::SetPlatformNamesForTesting([] { return std::string("BUILDHOST"); }, [&] { return c.account; });
    CQdComputer computer;
    EXPECT_EQ(computer.UserName(), c.user);
    EXPECT_EQ(computer.DomainName(), c.domain) << c.account;
  }
}

// No hooks are set here, so these answers come from the host running the test.
TEST_F(NetTest, TheRealAccountIsAnsweredFromTheHost) {
  CQdComputer computer;
  EXPECT_FALSE(computer.UserName().empty());
  EXPECT_FALSE(computer.Name().empty());
  EXPECT_LE(computer.Name().size(), 15u);
  EXPECT_FALSE(computer.DomainName().empty());
}

TEST_F(NetTest, ValidateServerNameAddsTheBackslashes) {
  // The "\\\\" prefix is added only when it is missing, and an empty name stays empty.
  EXPECT_EQ(CQdNetwork::ValidateServerName("srv"), "\\\\srv");
  EXPECT_EQ(CQdNetwork::ValidateServerName("\\\\srv"), "\\\\srv");
  EXPECT_EQ(CQdNetwork::ValidateServerName(""), "");
}

TEST_F(NetTest, WithoutTheSwitchTextQuietResolutionIsEmptyAndSilent) {
  CQdNetwork network;
  // UserInteraction starts at 1. At 0 a failed lookup returns "" and writes no report. At 1 it
  // raises error 326 and logs one report.
  EXPECT_EQ(network.UserInteraction(), 1);
  network.UserInteraction(0);
  // Events are cleared after construction, so only the lookup's own reports are counted.
  os::ClearCapturedApplicationEvents();
  EXPECT_EQ(network.GetIPAddress("127.0.0.1"), "");
  EXPECT_TRUE(Reports().empty());

  network.UserInteraction(1);
  try {
    network.GetIPAddress("127.0.0.1");
    ADD_FAILURE() << "no error raised";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), 326);
  }
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("CQdNetwork.GetIPAddress, @Line#1"), std::string::npos);
}

TEST_F(NetTest, SwitchedResolutionAnswersAndFailures) {
  CQdNetwork network;
  // With the switch at "0", GetIPAddress gives "" and GetComputerNameByAddr hands back its
  // argument unchanged, spaces included.
  CQdNetwork::SetNameResolutionSwitchForTesting("0");
  EXPECT_EQ(network.GetIPAddress("127.0.0.1"), "");
  EXPECT_EQ(network.GetComputerNameByAddr(" 10.1.2.3 "), " 10.1.2.3 ");

  CQdNetwork::SetNameResolutionSwitchForTesting("1");
  EXPECT_EQ(network.GetIPAddress("127.0.0.1"), "127.0.0.1");  // a numeric host needs no lookup
  os::ClearCapturedApplicationEvents();
  // With the switch at "1", "1.2.3" yields "" and a report marked @Line#2.
  EXPECT_EQ(network.GetComputerNameByAddr("1.2.3"), "");
  ASSERT_FALSE(Reports().empty());
  EXPECT_NE(Reports()[0].find("CQdNetwork.GetComputerNameByAddr, @Line#2"), std::string::npos);
}

}  // namespace
}  // namespace qd

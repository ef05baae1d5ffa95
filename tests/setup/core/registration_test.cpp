#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/os/prefix_setup.h"
#include "platform/os/registry.h"
#include "platform/os/win32_errors.h"
#include "platform/scripting/file_objects.h"
#include "setup/core/file_list.h"
#include "setup/core/px_setup.h"
#include "setup/core/registered_file.h"
#include "setup/core/run_summary.h"
#include "tests/setup/core/setup_fixture.h"

namespace qd::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kRegSvr32 = "C:\\Windows\\System32\\regsvr32.exe /s ";
const std::string kRegAsm = "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\regasm.exe ";
const std::string kInstallUtil = "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\InstallUtil.exe ";
const std::string kRegTlb = "C:\\Tools\\Support\\regtlb.exe /s ";
const std::string kRegTlbU = "C:\\Tools\\Support\\regtlb.exe /u /s ";
const std::string kRunning = "RegisteredFile.RegUnreg, Running:";

// A payload folder C:\app\Common and its installed counterpart C:\Srv (files of both
// names), walked by a FileList.
class RegistrationTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    setup::ResetRecordedProblems();
  }
  void TearDown() override {
    setup::ResetRecordedProblems();
    SetupFixture::TearDown();
  }

  void Payload(const Lines& names) {
    for (const std::string& name : names) {
      WriteWindowsFile("C:\\app\\Common\\" + name, "new");
      WriteWindowsFile("C:\\Srv\\" + name, "old");
    }
  }

  // The commands the walk logged, sorted (the file system lists files in its own order).
  Lines Walk(const std::string& comList, const std::string& netList, bool reg) {
    os::ClearCapturedApplicationEvents();
    FileList list;
    list.SetCOMFilesList(comList);
    list.SetNetFilesList(netList);
    scripting::Folder source("C:\\app\\Common");
    list.RegUnreg(source, "C:\\app\\Common", "C:\\Srv", "C:\\Tools", reg);
    Lines commands;
    for (const std::string& line : LoggedFrom(kRunning)) commands.push_back(line.substr(kRunning.size()));
    std::sort(commands.begin(), commands.end());
    return commands;
  }

  static Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

TEST_F(RegistrationTest, TheListsDecideTheToolOfEachFile) {
  Payload({"QdRules.dll", "Other.dll", "Net.dll", "Tool.exe", "types.tlb", "notes.txt"});
  const std::string rules = kRegSvr32 + "\"C:\\Srv\\qdrules.dll\"";
  const std::string other = kRegAsm + "\"C:\\Srv\\other.dll\" /codebase /s /tlb C:\\Srv\\other.dll.tlb";
  const std::string net = kRegAsm + "\"C:\\Srv\\net.dll\" /codebase /s /tlb C:\\Srv\\net.dll.tlb";
  const std::string tool = kInstallUtil + " \"C:\\Srv\\tool.exe\"";
  const std::string types = kRegTlb + "\"C:\\Srv\\types.tlb\"";
  struct Case {
    const char* what;
    std::string comList, netList;
    Lines commands;  // "" for a file no tool handles
  } cases[] = {
      {"both lists empty", "", "", {"", net, other, rules, tool, types}},
      {"only RegisterFiles: .NET still takes every unknown file",
       "QdRules.dll;Other.dll",
       "",
       {"", net, other, rules, tool, types}},
      {"only RegisterFilesNET", "", "Net.dll", {net, rules}},
      {"a lower-case entry does not match", "qdrules.dll", "X.dll", {}},
      {"an entry after a space does not match",
       "Other.dll; QdRules.dll",
       "X.dll",
       {kRegSvr32 + "\"C:\\Srv\\other.dll\""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.comList, c.netList, true), Sorted(c.commands)) << c.what;
}

TEST_F(RegistrationTest, UnregisterCommands) {
  Payload({"QdRules.dll", "Lib.dll", "Lib.tlb", "A.DLL", "Tool.exe", "Com.exe", "libqdsql10.so"});
  // Lib.tlb and Lib.dll: the .NET rule takes both; Com.exe is on the COM list.
  Lines commands = Walk("Com.exe;QdRules.dll", "Lib.dll;Lib.tlb;A.DLL;Tool.exe;libqdsql10.so", false);
  EXPECT_EQ(commands, Sorted({
                          kRegSvr32 + " /u \"C:\\Srv\\qdrules.dll\"",
                          kRegTlbU + "\"C:\\Srv\\lib.tlb\"",  // its own file
                          kRegTlbU + "\"C:\\Srv\\lib.tlb\"",  // before Lib.dll
                          kRegAsm + "\"C:\\Srv\\lib.dll\" /u /s",
                          kRegAsm + "\"C:\\Srv\\a.dll\" /u /s",
                          kInstallUtil + "/u \"C:\\Srv\\tool.exe\"",
                          "\"C:\\Srv\\com.exe\" /unregserver",
                          kRegSvr32 + " /u \"C:\\Srv\\libqdsql10.so\"",
                      }));
  // A.DLL is found under its lower-case name; its type library a.tlb does not exist.
  EXPECT_TRUE(Logged("Not unregistering C:\\Srv\\a.tlb because it doesn't exist"));
  // The type library of a .NET library goes right before the library.
  Lines order = LoggedFrom(kRunning);
  auto library = std::find(order.begin(), order.end(), kRunning + kRegAsm + "\"C:\\Srv\\lib.dll\" /u /s");
  ASSERT_NE(library, order.end());
  ASSERT_NE(library, order.begin());
  EXPECT_EQ(*(library - 1), kRunning + kRegTlbU + "\"C:\\Srv\\lib.tlb\"");
}

TEST_F(RegistrationTest, CommandsRunTheToolsWithTheirArguments) {
  Payload({"QdRules.dll", "Other.dll", "Tool.exe", "types.tlb", "libqdsql10.so"});
  WriteWindowsFile("C:\\app\\Common\\sub\\QdWVD.dll", "new");
  WriteWindowsFile("C:\\Srv\\sub\\QdWVD.dll", "old");
  WriteWindowsFile("C:\\app\\Common\\sub\\Missing.dll", "new");  // not installed: skipped
  Walk("", "", true);
  Lines calls = AwaitRecordedCalls(record_, 6);
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, Sorted({
                       "regsvr32.exe|/s|C:\\Srv\\qdrules.dll",
                       "regsvr32.exe|/s|C:\\Srv\\sub\\qdwvd.dll",
                       "regsvr32.exe|/s|C:\\Srv\\libqdsql10.so",
                       "regasm.exe|C:\\Srv\\other.dll|/codebase|/s|/tlb|C:\\Srv\\other.dll.tlb",
                       "InstallUtil.exe|C:\\Srv\\tool.exe",
                       "regtlb.exe|/s|C:\\Srv\\types.tlb",
                   }));
  EXPECT_TRUE(
      Logged("FileList.RegUnreg, Replacing path from:C:\\app\\Common\\sub\\Missing.dll, Source "
             "Path:C:\\app\\Common, Target Path:C:\\Srv, Result:C:\\Srv\\sub\\missing.dll"));
  EXPECT_TRUE(setup::RecordedProblems().empty());
}

TEST_F(RegistrationTest, AMissingFileIsLoggedAndSkipped) {
  RegisteredFile file;
  file.Init("C:\\Srv\\gone.dll", false, "C:\\Tools");
  EXPECT_TRUE(file.Register());
  EXPECT_TRUE(file.Unregister());
  EXPECT_TRUE(Logged("Not registering C:\\Srv\\gone.dll because it doesn't exist"));
  EXPECT_TRUE(Logged("Not unregistering C:\\Srv\\gone.dll because it doesn't exist"));
  EXPECT_FALSE(Logged(kRunning));
}

TEST_F(RegistrationTest, ACommandThatCannotStartIsRecordedAndTheWalkGoesOn) {
  std::filesystem::remove(os::ToHostPath("C:\\Windows\\System32\\regsvr32.exe"));
  Payload({"QdRules.dll", "QdWVD.dll", "Other.dll"});
  Walk("", "", true);
  EXPECT_EQ(LoggedFrom("RegisteredFile.RegUnreg, @Line#5").size(), 2u);
  EXPECT_TRUE(Logged("RegisteredFile.RegUnreg, @Line#5\r\n" + kRegSvr32 + "\"C:\\Srv\\qdrules.dll\""));
  Lines problems = setup::RecordedProblems();
  std::sort(problems.begin(), problems.end());
  EXPECT_EQ(problems,
            Sorted({"Registration command not started: " + kRegSvr32 + "\"C:\\Srv\\qdrules.dll\" (File not found)",
                    "Registration command not started: " + kRegSvr32 + "\"C:\\Srv\\qdwvd.dll\" (File not found)"}));
  EXPECT_EQ(AwaitRecordedCalls(record_, 1),
            Lines{"regasm.exe|C:\\Srv\\other.dll|/codebase|/s|/tlb|C:\\Srv\\other.dll.tlb"});
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace qd::testing

namespace qd::testing {
namespace {

// The copy steps register through the walk: over an existing folder the settings' lists
// decide, into a folder the step creates the built-in rules do.
TEST_F(RegistrationTest, CopyStepsUnregisterBeforeAndRegisterAfterTheCopy) {
  const std::string common = "C:\\Program Files\\Common Files\\Halvorn";
  WriteOptions("RegisterFiles=QdRules.dll\r\nRegisterFilesNET=Net.dll\r\n");
  for (const char* name : {"QdRules.dll", "Other.dll", "Net.dll"}) {
    WriteWindowsFile("C:\\app\\Common Files\\" + std::string(name), "new");
    WriteWindowsFile(common + "\\" + name, "old");
  }
  PxSetup setup;
  setup.Init();
  ASSERT_TRUE(setup.SetupCommonFiles("C:\\app", common, "C:\\Tools"));
  EXPECT_EQ(ReadWindowsFile(common + "\\Other.dll"), "new");
  Lines calls = AwaitRecordedCalls(record_, 4);
  std::sort(calls.begin(), calls.end());
  const std::string folder = common;
  EXPECT_EQ(calls, Sorted({
                       // The type library's path is written unquoted, as the command is built: in a
                       // folder with blanks it reaches the tool in pieces.
                       "regasm.exe|" + folder +
                           "\\net.dll|/codebase|/s|/tlb|C:\\Program|Files\\Common|Files\\Halvorn\\"
                           "net.dll.tlb",
                       "regasm.exe|" + folder + "\\net.dll|/u|/s",
                       "regsvr32.exe|/s|" + folder + "\\qdrules.dll",
                       "regsvr32.exe|/s|/u|" + folder + "\\qdrules.dll",
                   }));  // Other.dll is on neither list: left alone
}

TEST_F(RegistrationTest, ACreatedTargetUsesTheBuiltInRules) {
  WriteOptions("RegisterFiles=QdRules.dll\r\nRegisterFilesNET=Net.dll\r\n");
  for (const char* name : {"QdRules.dll", "Other.dll"})
    WriteWindowsFile("C:\\app\\System\\" + std::string(name), "new");
  std::filesystem::remove_all(os::ToHostPath("C:\\Windows\\System32\\Qd"));
  PxSetup setup;
  setup.Init();
  ASSERT_TRUE(setup.SetupSystemFiles("C:\\app", "C:\\Windows\\System32\\Qd", "C:\\Tools"));
  Lines calls = AwaitRecordedCalls(record_, 2);
  std::sort(calls.begin(), calls.end());
  // With the built-in rules the known COM file goes to regsvr32 and every other file to regasm,
  // although RegisterFilesNET names neither; nothing is unregistered in a new folder.
  EXPECT_EQ(calls, Sorted({
                       "regasm.exe|C:\\Windows\\System32\\Qd\\other.dll|/codebase|/s|/tlb|C:\\Windows\\System32\\Qd\\"
                       "other.dll.tlb",
                       "regsvr32.exe|/s|C:\\Windows\\System32\\Qd\\qdrules.dll",
                   }));
}

}  // namespace
}  // namespace qd::testing

namespace qd::testing {
namespace {

// The command the walk builds for one of our libraries runs the prefix's own registration
// tool (the build's regsvr32), which writes the library's classes into the registry.
TEST_F(RegistrationTest, OurLibraryRegistersThroughThePrefixsRegistrationTool) {
  std::filesystem::remove(os::ToHostPath("C:\\Windows\\System32\\regsvr32.exe"));  // the fixture's stand-in
  ASSERT_EQ(os::InitializeMachinePrefix(), os::ERROR_SUCCESS);
  std::filesystem::create_directories(os::ToHostPath("C:\\Srv"));
  std::error_code ec;
  std::filesystem::create_hard_link(QD_BINARY_DIR "/bin/libqdsql10.so", os::ToHostPath("C:\\Srv\\libqdsql10.so"), ec);
  if (ec) std::filesystem::copy_file(QD_BINARY_DIR "/bin/libqdsql10.so", os::ToHostPath("C:\\Srv\\libqdsql10.so"));

  // The tool is another process: it finds the prefix through the environment.
  const char* saved = std::getenv("QD_PREFIX");
  std::string savedPrefix = saved ? saved : "";
  setenv("QD_PREFIX", root_.c_str(), 1);
  RegisteredFile file;
  file.Init("C:\\Srv\\libqdsql10.so", false, "C:\\Tools");
  EXPECT_TRUE(file.Register());
  bool registered = false;
  for (int i = 0; i < 200 && !registered; ++i) {  // started without waiting: give it up to 20 s
    os::RegistryKey key;
    registered = os::Registry::Machine()->OpenKey("HKCR\\QdSQL10.CQdSQLEngine\\CLSID", key) == os::ERROR_SUCCESS;
    if (!registered) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (saved) setenv("QD_PREFIX", savedPrefix.c_str(), 1);
  else unsetenv("QD_PREFIX");
  EXPECT_TRUE(registered);
  EXPECT_TRUE(Logged("RegisteredFile.RegUnreg, Running:" + kRegSvr32 + "\"C:\\Srv\\libqdsql10.so\""));
  EXPECT_TRUE(setup::RecordedProblems().empty());
}

}  // namespace
}  // namespace qd::testing

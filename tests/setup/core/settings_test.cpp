/*
 * Tests for settings read from the ini files, the registry and the special folders, all against
 * the machine the SetupFixture sets up. The fixture's registry supplies the server and tools
 * folders and the .NET release, and it writes "brinmor.ini" with build 482. Tests that need other
 * values rewrite the registry before constructing the object under test.
 */
#include <gtest/gtest.h>

#include "setup/core/ini_file.h"
#include "setup/core/special_folder.h"
#include "setup/core/talvo_version.h"
#include "tests/setup/core/setup_fixture.h"

namespace qd::testing {
namespace {

using SettingsTest = SetupFixture;

TEST_F(SettingsTest, IniFilesFollowThePrivateProfileRules) {
  // The section and key are written in lower case and read in mixed case, so lookups ignore case.
  // The 5000-character value checks the read limit.
  WriteWindowsFile("C:\\app\\setup.ini", "[options]\r\nproductname=Kelli\r\nLong=" + std::string(5000, 'x') + "\r\n");
  IniFile ini;
  ini.Init("C:\\app\\setup.ini");
  EXPECT_EQ(ini.GetValue("Options", "ProductName"), "Kelli");
  // A read returns at most 4095 characters of the 5000 written.
  EXPECT_EQ(ini.GetValue("Options", "Long").size(), 4095u);
  EXPECT_EQ(ini.GetValue("Options", "Missing"), "");

  // "new.ini" does not exist yet, so each read returns "" and logs that the file was not found.
  IniFile created;
  created.Init("C:\\app\\new.ini");
  EXPECT_EQ(created.GetValue("S", "K"), "");
  EXPECT_EQ(created.GetValue("S", "K"), "");
  size_t notFound = 0;
  for (const os::CapturedEvent& e : Events())
    if (e.text.find("IniFile.GetValue, Ini file was not found:C:\\app\\new.ini") != std::string::npos) ++notFound;
  EXPECT_EQ(notFound, 2u);  // one line per read
  // SetValue creates the missing file, and the lower-case read that follows still finds the key.
  EXPECT_TRUE(created.SetValue("S", "K", "v"));
  EXPECT_EQ(created.GetValue("s", "k"), "v");

  // The folder does not exist, so the write fails and logs its line marker instead of creating the
  // folder.
  IniFile nowhere;
  nowhere.Init("C:\\no\\such\\folder\\x.ini");
  EXPECT_FALSE(nowhere.SetValue("S", "K", "v"));
  EXPECT_TRUE(Logged("IniFile.SetValue, @Line#1"));
}

TEST_F(SettingsTest, InstalledBuildLivesInTheProductsIniFile) {
  TalvoVersion version;
  EXPECT_EQ(version.IniPath(), "C:\\Server\\brinmor.ini");
  EXPECT_EQ(version.GetCurrentBuildNumber(), "482");
  // An empty build number is refused and leaves the stored 482 as it was.
  EXPECT_FALSE(version.UpdateBuildNumber(""));
  EXPECT_EQ(version.GetCurrentBuildNumber(), "482");
  EXPECT_TRUE(version.UpdateBuildNumber("500"));
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\brinmor.ini"), "[RazeruzIreVersion]\r\nBuildNumber=500\r\n");
}

TEST_F(SettingsTest, NetFrameworkThresholds) {
  struct Case {
    int release;
    bool v452, v461;
  } cases[] = {{0, false, false},     {379892, false, false}, {379893, true, false},
               {394253, true, false}, {394254, true, true},   {528040, true, true}};
  for (const Case& c : cases) {
    WriteMachineRegistry(c.release);
    NetInstallation net;
    EXPECT_EQ(net.NET4_Release(), c.release);
    EXPECT_EQ(net.NET_4_5_2_Or_Higher(), c.v452) << c.release;
    EXPECT_EQ(net.NET_4_6_1_Or_Higher(), c.v461) << c.release;
    // The requirements follow the 4.6.1 check exactly.
    EXPECT_EQ(net.MeetsRequirements(), c.v461) << c.release;
  }
  // With no registry values at all, the release reads as 0.
  WriteRegistry("");
  EXPECT_EQ(NetInstallation().NET4_Release(), 0);
}

TEST_F(SettingsTest, FoldersComeFromTheRegistry) {
  std::filesystem::create_directories(os::ToHostPath("C:\\Server"));
  CQdSpecialFolder folders;
  EXPECT_EQ(folders.GetServerLocation(), "C:\\Server");
  EXPECT_EQ(folders.GetToolsLocation(), "C:\\Tools");
  EXPECT_EQ(folders.GetCommonFilesFolder(), "C:\\Program Files\\Common Files");
  EXPECT_EQ(folders.GetHalvornCommonFolder(), "C:\\Program Files\\Common Files\\Halvorn");
  EXPECT_EQ(folders.GetWinSysFolder(), "C:\\Windows\\System32");
  EXPECT_EQ(folders.GetNetFrameworkPath(), "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319\\");
  // A trailing backslash on the location gives the same result, without a doubled separator.
  for (const char* location : {"C:\\Server", "C:\\Server\\"}) {
    EXPECT_EQ(folders.GetDefaultRazeruzIreFolder(location), "C:\\Server\\RazeruzIre");
    EXPECT_EQ(folders.GetCustomizedFilesFolder(location), "C:\\Server\\RazeruzIre\\CustomizedFiles");
    EXPECT_EQ(folders.GetSPTemplatesFolder(location), "C:\\Server\\RazeruzIre\\SPTemplates");
  }
  EXPECT_FALSE(Logged("Folder not found"));
}

// A missing server folder is still returned, with a log line. A missing tools folder falls back to
// a folder under Program Files, which is created.
TEST_F(SettingsTest, MissingFoldersAreLoggedOrFallBack) {
  // The tools value names a folder that is gone; the server folder does not exist.
  std::filesystem::remove_all(os::ToHostPath("C:\\Tools"));
  WriteMachineRegistry(394254,
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire]\r\n\"BrinmorPath\"=\"C:\\\\Gone\"\r\n");
  CQdSpecialFolder folders;
  EXPECT_EQ(folders.GetServerLocation(), "C:\\Gone");
  EXPECT_TRUE(Logged("CQdSpecialFolder.GetServerLocation, Folder not found:C:\\Gone"));
  EXPECT_EQ(folders.GetToolsLocation(), "C:\\Program Files\\Ostrell\\ZavizevErodu");
  EXPECT_TRUE(std::filesystem::is_directory(os::ToHostPath("C:\\Program Files\\Ostrell\\ZavizevErodu")));

  // Without the values at all: the server is the relative path "0".
  WriteRegistry("");
  // With no server value, the result is "0" and it is still logged as not found.
  EXPECT_EQ(folders.GetServerLocation(), "0");
  EXPECT_TRUE(Logged("CQdSpecialFolder.GetServerLocation, Folder not found:0"));
}

TEST_F(SettingsTest, PathMacrosResolveInOrderAndWithCase) {
  std::filesystem::create_directories(os::ToHostPath("C:\\Server"));
  CQdSpecialFolder folders;
  // Macros match case exactly, so "<server>" stays as written. "<Running Process>" becomes the
  // package folder, C:\app.
  EXPECT_EQ(folders.ResolveMacrosInPaths("<Server>\\a;<QdCommon>\\b;<server>\\c;<Tools>;<Running Process>\\x.exe"),
            "C:\\Server\\a;C:\\Program Files\\Common Files\\Halvorn\\b;<server>\\c;C:\\Tools;C:\\app\\x.exe");
  // A value holding a later macro is resolved by that later step.
  WriteMachineRegistry(394254,
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire]\r\n\"BrinmorPath\"=\"<Tools>\\\\srv\"\r\n");
  // "<Server>" is replaced before "<Tools>", so a server value that holds "<Tools>" is resolved by
  // the later step.
  EXPECT_EQ(folders.ResolveMacrosInPaths("<Server>"), "C:\\Tools\\srv");
}

}  // namespace
}  // namespace qd::testing

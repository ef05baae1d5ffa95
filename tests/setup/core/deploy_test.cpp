// The copy steps on a temporary installation: backups of replaced files, the
// customization folder, deletion lists, files that cannot be copied, and the undo
// journal taking a run back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "fs/file_access.h"
#include "platform/automation/ole_date.h"
#include "platform/os/dos_attributes.h"
#include "setup/core/bas_main.h"
#include "setup/core/px_setup.h"
#include "setup/core/talvo_version.h"
#include "tests/setup/core/setup_fixture.h"

namespace qd::testing {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kOld = 1700000000;  // an installed file's time
constexpr int64_t kNew = 1750000000;  // the package's time
const char* kPostfix = "_2026-12-13_14.05.09.bak";

class DeployTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    SetClockForTesting([] { return MakeOleDate({2026, 12, 13, 14, 5, 9}); });
    fs::create_directories(Host("C:\\Server\\RazeruzIre\\SPTemplates"));  // migrated already
    WriteOptions("");
  }
  void TearDown() override {
    SetClockForTesting({});
    SetupFixture::TearDown();
  }

  static fs::path Host(const std::string& windowsPath) { return os::ToHostPath(windowsPath); }

  // The names in a folder as the file system spells them.
  static std::vector<std::string> Names(const std::string& windowsFolder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(Host(windowsFolder)))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  bool ServerFiles() {
    PxSetup setup;
    setup.Init();
    return setup.SetupServerFiles("C:\\app", "C:\\Server", "C:\\Tools");
  }
};

// Which installed files get a backup, under which name, and what each ends as.
TEST_F(DeployTest, ReplacedFilesOfAnotherTimeAreBackedUpUnderLowerCaseDatedNames) {
  struct Case {
    const char* file;     // below the server folder and the payload's "Server"
    int64_t installedAt;  // 0: not installed
    const char* backup;   // "" when no backup is expected
  } cases[] = {
      {"same.dll", kNew, ""},
      {"A.DLL", kOld, "a.dll"},
      {"Later.dll", kNew + 100, "later.dll"},
      {"new.dll", 0, ""},
      {"Bin\\Deep.Dll", kOld, "Bin\\deep.dll"},
  };
  for (const Case& c : cases) {
    WriteWindowsFile(std::string("C:\\app\\Server\\") + c.file, std::string("package ") + c.file, kNew);
    if (c.installedAt) WriteWindowsFile(std::string("C:\\Server\\") + c.file, "installed", c.installedAt);
  }
  ASSERT_TRUE(ServerFiles());
  for (const Case& c : cases) {
    EXPECT_EQ(ReadWindowsFile(std::string("C:\\Server\\") + c.file), std::string("package ") + c.file) << c.file;
    if (*c.backup) {
      EXPECT_EQ(ReadWindowsFile(std::string("C:\\Server\\") + c.backup + kPostfix), "installed") << c.file;
    }
  }
  EXPECT_EQ(Names("C:\\Server"),
            (std::vector<std::string>{"A.DLL", "Bin", "Later.dll", "RazeruzIre", std::string("a.dll") + kPostfix,
                                      "brinmor.ini", std::string("later.dll") + kPostfix, "new.dll", "same.dll"}));
  EXPECT_EQ(Names("C:\\Server\\Bin"), (std::vector<std::string>{"Deep.Dll", std::string("deep.dll") + kPostfix}));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(setup::RecordedProblems().empty());
}

// The second run within the same second finds the dated name taken: its backup takes the
// next number, and the first backup stays as it was.
TEST_F(DeployTest, TwoRunsWithinOneSecondKeepBothBackups) {
  WriteWindowsFile("C:\\Server\\a.dll", "original", kOld);
  WriteWindowsFile("C:\\app\\Server\\a.dll", "first package", kNew);
  ASSERT_TRUE(ServerFiles());
  WriteWindowsFile("C:\\app\\Server\\a.dll", "second package", kNew + 60);
  ASSERT_TRUE(ServerFiles());

  EXPECT_EQ(ReadWindowsFile("C:\\Server\\a.dll"), "second package");
  EXPECT_EQ(ReadWindowsFile(std::string("C:\\Server\\a.dll") + kPostfix), "original");
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\a.dll_2026-12-13_14.05.09_2.bak"), "first package");
  EXPECT_TRUE(Logged("PxSetup.BackupFolderFiles, Backup name taken: C:\\Server\\a.dll" + std::string(kPostfix)));
  EXPECT_TRUE(setup::RecordedProblems().empty());
}

// An installed file marked read-only refuses the rename: its backup is a copy instead,
// and the package's file still replaces it.
TEST_F(DeployTest, ReadOnlyInstalledFileIsBackedUpAndReplaced) {
  WriteWindowsFile("C:\\Server\\locked.dll", "installed", kOld);
  fileaccess::SetAttributes("C:\\Server\\locked.dll", os::FILE_ATTRIBUTE_READONLY);
  WriteWindowsFile("C:\\app\\Server\\locked.dll", "package", kNew);
  ASSERT_TRUE(ServerFiles());
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\locked.dll"), "package");
  EXPECT_EQ(ReadWindowsFile(std::string("C:\\Server\\locked.dll") + kPostfix), "installed");
  EXPECT_TRUE(setup::RecordedProblems().empty());
}

TEST_F(DeployTest, CustomizationFolderMigration) {
  const std::string kMessage =
      "Error migrating CustomizedFiles to SPTemplates. Source: C:\\Server\\RazeruzIre\\CustomizedFiles\r\n"
      "Please move all files manually from: C:\\Server\\RazeruzIre\\CustomizedFiles to: "
      "C:\\Server\\RazeruzIre\\SPTemplates";
  struct Case {
    const char* what;
    bool customized;  // "CustomizedFiles" exists
    bool templates;   // "SPTemplates" exists
    bool copied;
    bool migrated;
  } cases[] = {
      {"neither folder", false, false, false, false},
      {"migrated already", true, true, true, false},
      {"to migrate", true, false, true, true},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    fs::remove_all(Host("C:\\Server\\RazeruzIre"));
    if (c.customized) WriteWindowsFile("C:\\Server\\RazeruzIre\\CustomizedFiles\\mine.htm", "mine");
    if (c.templates) fs::create_directories(Host("C:\\Server\\RazeruzIre\\SPTemplates"));
    WriteWindowsFile("C:\\app\\Server\\web.config", "package", kNew);
    ASSERT_TRUE(ServerFiles()) << c.what;
    EXPECT_EQ(fs::exists(Host("C:\\Server\\web.config")), c.copied) << c.what;
    EXPECT_EQ(MessageTexts(), c.copied ? std::vector<std::string>{} : std::vector<std::string>{kMessage}) << c.what;
    if (!c.copied) {
      EXPECT_EQ(Messages()[0].title, "Setup");
    }
    EXPECT_EQ(Logged("PxSetup.PrepareCustomizedFiles, Successfully migrated CustomizedFiles to SPTemplates."),
              c.migrated)
        << c.what;
    if (c.migrated) {
      EXPECT_EQ(ReadWindowsFile("C:\\Server\\RazeruzIre\\SPTemplates\\mine.htm"), "mine");
    }
  }
}

TEST_F(DeployTest, MissingServerPayloadIsSkippedWithALogLine) {
  ASSERT_TRUE(ServerFiles());
  EXPECT_TRUE(
      Logged("PxSetup.SetupServerFiles, Server source folder does not exist: C:\\app\\Server, so skipping "
             "server files."));
  EXPECT_EQ(setup::CurrentJournalPath(), "");  // nothing changed, no journal
}

// Empty entries and entries naming nothing are skipped; the rest is removed into the
// journal's .removed folder, and a rollback brings it back.
TEST_F(DeployTest, DeletionListsSkipEmptyAndMissingEntries) {
  WriteOptions(
      "FilesToDelete=<Server>\\old1.txt;;<Server>\\missing.txt;C:\\Server\\old2.txt\r\n"
      "FoldersToDelete=<Server>\\OldFolder;;C:\\Server\\NoFolder\r\n");
  WriteWindowsFile("C:\\Server\\old1.txt", "x");
  WriteWindowsFile("C:\\Server\\old2.txt", "x");
  WriteWindowsFile("C:\\Server\\keep.txt", "x");
  WriteWindowsFile("C:\\Server\\OldFolder\\inside.txt", "x");
  PxSetup setup;
  setup.Init();
  setup.DeleteFolders();
  EXPECT_TRUE(setup.DeleteFiles());
  EXPECT_FALSE(fs::exists(Host("C:\\Server\\old1.txt")));
  EXPECT_FALSE(fs::exists(Host("C:\\Server\\old2.txt")));
  EXPECT_FALSE(fs::exists(Host("C:\\Server\\OldFolder")));
  EXPECT_TRUE(fs::exists(Host("C:\\Server\\keep.txt")));
  EXPECT_TRUE(MessageTexts().empty());

  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(setup::CurrentJournalPath(), report), setup::kRollbackComplete);
  EXPECT_EQ(report.str(), "Restored: " + Host("C:\\Server\\old2.txt").string() +
                              "\nRestored: " + Host("C:\\Server\\old1.txt").string() +
                              "\nRestored: " + Host("C:\\Server\\OldFolder").string() + "\nThe run was undone.\n");
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\OldFolder\\inside.txt"), "x");
}

// A file that cannot be written ends the copying of its folder, the walk goes on with the
// next folder, and every file left uncopied is in the closing summary: the run fails.
TEST_F(DeployTest, FilesLeftUncopiedEndTheRunWithTheSummary) {
  setup::SetProgramArguments({"/mode", "0"});
  fs::create_directories(Host("C:\\Server\\A\\blocked.dll"));  // a folder where the file goes
  WriteWindowsFile("C:\\app\\Server\\A\\blocked.dll", "package", kNew);
  WriteWindowsFile("C:\\app\\Server\\A\\zz.dll", "package", kNew);
  WriteWindowsFile("C:\\app\\Server\\B\\ok.dll", "package", kNew);
  EXPECT_EQ(basMain::Main(), basMain::kCompletedWithFailures);
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\B\\ok.dll"), "package");
  EXPECT_FALSE(fs::exists(Host("C:\\Server\\A\\zz.dll")));
  EXPECT_EQ(setup::RecordedProblems(),
            (std::vector<std::string>{"File not copied: C:\\Server\\A\\blocked.dll (see the log)",
                                      "File not copied: C:\\Server\\A\\zz.dll (see the log)"}));
  ASSERT_FALSE(MessageTexts().empty());
  EXPECT_EQ(MessageTexts().back().rfind("The update could not do everything (2 problems):", 0), 0u);
}

TEST_F(DeployTest, ConsoleFilesGoToTheRegisteredFolderOnlyWhenItExists) {
  struct Case {
    const char* what;
    const char* location;  // nullptr: not registered
    bool folderExists;
    bool copied;
  } cases[] = {
      {"registered and present", "C:\\\\Console", true, true},
      {"registered, folder gone", "C:\\\\Console", false, false},
      {"not registered", nullptr, true, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    WriteMachineRegistry(394254, c.location ? std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrell Networks\\Tandry "
                                                          "Enterprise\\Enterprise Console]\r\n\"InstallLocation\"=\"") +
                                                  c.location + "\"\r\n"
                                            : std::string());
    if (c.folderExists) fs::create_directories(Host("C:\\Console"));
    WriteWindowsFile("C:\\app\\KLD\\plugin.kld", "package", kNew);
    PxSetup setup;
    setup.Init();
    ASSERT_TRUE(setup.CopyKLDFiles("C:\\app", "C:\\Tools")) << c.what;
    EXPECT_EQ(fs::exists(Host("C:\\Console\\plugin.kld")), c.copied) << c.what;
    EXPECT_TRUE(MessageTexts().empty()) << c.what;
  }
}

// --- the undo journal ---------------------------------------------------------------

// Every file below the drive with its bytes and modification time, and every folder; not the package.
std::map<std::string, std::string> Snapshot(const fs::path& drive) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(drive); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), drive).string();
    if (rel == "app") {
      it.disable_recursion_pending();
      continue;
    }
    out[rel] = it->is_directory() ? "(folder)"
                                  : ReadFileText(it->path()) + " @" +
                                        std::to_string(fs::last_write_time(it->path()).time_since_epoch().count());
  }
  return out;
}

TEST_F(DeployTest, RollbackRestoresTheInstallationByteForByte) {
  WriteWindowsFile("C:\\Server\\a.dll", "installed a", kOld);
  WriteWindowsFile("C:\\Server\\B.DLL", "installed B", kOld);
  WriteWindowsFile("C:\\Server\\same.txt", "same", kNew);
  WriteWindowsFile("C:\\Server\\keep.txt", "not in the package", kOld);
  WriteWindowsFile("C:\\Server\\Sub\\c.dll", "installed c", kOld + 5);
  WriteWindowsFile("C:\\Tools\\t.exe", "installed t", kOld);
  WriteWindowsFile("C:\\app\\Server\\a.dll", "package a", kNew);
  WriteWindowsFile("C:\\app\\Server\\b.dll", "package b", kNew);  // another spelling of the installed name
  WriteWindowsFile("C:\\app\\Server\\same.txt", "same", kNew);
  WriteWindowsFile("C:\\app\\Server\\Sub\\c.dll", "package c", kNew);
  WriteWindowsFile("C:\\app\\Server\\NewSub\\Deeper\\n.dll", "package n", kNew);
  WriteWindowsFile("C:\\app\\Tools\\t.exe", "package t", kNew);
  WriteWindowsFile("C:\\app\\Tools\\new.exe", "package new", kNew);
  WriteWindowsFile("C:\\app\\Common Files\\shared.dll", "package shared", kNew);
  const fs::path drive = root_ / "drive_c";
  const std::map<std::string, std::string> before = Snapshot(drive);

  PxSetup setup;
  setup.Init();
  ASSERT_TRUE(setup.SetupServerFiles("C:\\app", "C:\\Server", "C:\\Tools"));
  ASSERT_TRUE(setup.SetupCommonFiles("C:\\app", "C:\\Program Files\\Common Files\\Halvorn", "C:\\Tools"));
  ASSERT_TRUE(setup.SetupToolsFiles("C:\\app", "C:\\Tools"));
  ASSERT_EQ(ReadWindowsFile("C:\\Server\\NewSub\\Deeper\\n.dll"), "package n");
  ASSERT_EQ(ReadWindowsFile("C:\\Program Files\\Common Files\\Halvorn\\shared.dll"), "package shared");
  ASSERT_NE(Snapshot(drive), before);

  const std::string journal = setup::CurrentJournalPath();
  EXPECT_EQ(fs::path(journal).parent_path(), Host("C:\\app"));  // no log file: the package folder
  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(journal, report), setup::kRollbackComplete) << report.str();
  EXPECT_EQ(Snapshot(drive), before);
  EXPECT_NE(report.str().find("Kept: " + Host("C:\\Server\\same.txt").string()), std::string::npos);
}

// Installed names spelled otherwise than the package's: the folder and the file are found
// without regard to case, the backup takes the lower-case name in the installed folder and
// the new file the package's spelling. The journal takes it all back.
TEST_F(DeployTest, InstalledNamesSpelledOtherwiseAreFoundWithoutRegardToCase) {
  WriteWindowsFile("C:\\Server\\WEB\\page.HTM", "installed page", kOld);
  WriteWindowsFile("C:\\Server\\WEB\\keep.txt", "kept", kOld);
  WriteWindowsFile("C:\\app\\Server\\Web\\Page.htm", "package page", kNew);
  WriteWindowsFile("C:\\app\\Server\\Web\\New\\n.htm", "package n", kNew);
  const fs::path drive = root_ / "drive_c";
  const std::map<std::string, std::string> before = Snapshot(drive);

  ASSERT_TRUE(ServerFiles());
  EXPECT_EQ(Names("C:\\Server\\WEB"),
            (std::vector<std::string>{"New", "Page.htm", "keep.txt", std::string("page.htm") + kPostfix}));
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\WEB\\Page.htm"), "package page");
  EXPECT_EQ(ReadWindowsFile(std::string("C:\\Server\\WEB\\page.htm") + kPostfix), "installed page");
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\WEB\\New\\n.htm"), "package n");
  EXPECT_TRUE(setup::RecordedProblems().empty());

  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(setup::CurrentJournalPath(), report), setup::kRollbackComplete) << report.str();
  EXPECT_EQ(Snapshot(drive), before);
}

TEST_F(DeployTest, RollbackRecordsTheBuildInstalledBefore) {
  struct Case {
    std::string before;  // brinmor.ini before the run
  } cases[] = {
      {"[RazeruzIreVersion]\r\nBuildNumber=482\r\n"},
      {"[Server]\r\nName=x\r\n"},  // no build recorded: the key goes again
  };
  for (const Case& c : cases) {
    setup::CloseJournal();
    WriteWindowsFile("C:\\Server\\brinmor.ini", c.before);
    TalvoVersion version;
    ASSERT_TRUE(version.UpdateBuildNumber("500"));
    ASSERT_NE(ReadWindowsFile("C:\\Server\\brinmor.ini"), c.before);
    std::ostringstream report;
    EXPECT_EQ(setup::RollBack(setup::CurrentJournalPath(), report), setup::kRollbackComplete) << report.str();
    std::string after = ReadWindowsFile("C:\\Server\\brinmor.ini");
    if (c.before.find("BuildNumber") != std::string::npos) EXPECT_EQ(after, c.before);
    else EXPECT_EQ(after.find("BuildNumber"), std::string::npos) << after;
  }
}

TEST_F(DeployTest, RollbackRefusesAFileThatIsNoJournal) {
  WriteWindowsFile("C:\\Server\\notes.txt", "backup\t/etc\n");
  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(Host("C:\\Server\\notes.txt").string(), report), setup::kRollbackBadJournal);
  EXPECT_EQ(setup::RollBack(Host("C:\\Server\\none").string(), report), setup::kRollbackBadJournal);
}

}  // namespace
}  // namespace qd::testing

// The copy steps on a temporary installation: backups of replaced files, the
// customization folder, deletion lists, files that cannot be copied, and the undo
// journal taking a run back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "fs/file_access.h"
#include "platform/automation/ole_date.h"
#include "platform/os/dos_attributes.h"
#include "setup/core/bas_main.h"
#include "setup/core/px_setup.h"
#include "setup/core/run_summary.h"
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
  std::error_code ignoredError_;

  // Runs `body` as a user without privileges: root looks into and changes every folder, so a
  // test run as root opens the prefix to "nobody" and runs `body` in a child that is that
  // user. `restrict` runs first (in the parent) to take permissions away. Returns "" when
  // `body` ran to its end, otherwise why not.
  std::string RunUnprivileged(const std::function<void()>& restrict, const std::function<void()>& body) {
    if (::geteuid() != 0) {
      restrict();
      body();
      return {};
    }
    for (fs::path up = root_.parent_path(); up != up.parent_path(); up = up.parent_path()) {
      struct stat st {};
      if (::stat(up.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0)
        return "the unprivileged user cannot reach " + up.string();
    }
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root_))
      fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms::owner_all | fs::perms::others_all);
    fs::permissions(root_, fs::perms::all);
    restrict();
    pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
      try {
        body();
      } catch (...) {
        ::_exit(101);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ""
                                                         : "the unprivileged run ended with " + std::to_string(status);
  }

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
    const std::string package = std::string("package ") + c.file;
    WriteWindowsFile(std::string("C:\\app\\Server\\") + c.file, package, kNew);
    // A file of the package's time is of its size too (another size is another version).
    const std::string installed = c.installedAt == kNew ? std::string(package.size(), 'i') : "installed";
    if (c.installedAt) WriteWindowsFile(std::string("C:\\Server\\") + c.file, installed, c.installedAt);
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
  // Mode 0 shows no closing message: the summary of the problems is logged.
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(Logged("The update could not do everything (2 problems):"));
  EXPECT_EQ(setup::RunCountOf(setup::RunCount::FilesNotCopied), 2);
  EXPECT_EQ(setup::RunCountOf(setup::RunCount::FilesAdded), 1);
}

// --- what the exit status counts --------------------------------------------------------

// Each of these leaves something undone: the run ends with status 3 and a line of the
// closing summary saying what. Nothing is written outside the installation ("0" is no folder).
TEST_F(DeployTest, WhatARunCouldNotDoEndsItWithFailures) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* problem;  // the beginning of the summary line
  } cases[] = {
      {"customization folder not migrated", [] { fs::remove_all(Host("C:\\Server\\RazeruzIre")); },
       "Server files not copied: C:\\Server\\RazeruzIre\\CustomizedFiles could not be moved to "
       "C:\\Server\\RazeruzIre\\SPTemplates"},
      {"build not recorded",
       [] {
         WriteOptions("BuildNumber=500\r\n");
         fs::permissions(Host("C:\\Server\\brinmor.ini"), fs::perms::owner_read | fs::perms::group_read);
       },
       "Build not recorded: 500 in C:\\Server\\brinmor.ini"},
      {"server folder not registered (\"0\")",
       [this] {
         WriteOptions("BuildNumber=500\r\n");
         WriteRegistry(
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire\\plenora\\1.0]\r\n\"InstallDir\"=\"C:"
             "\\\\Tools\"\r\n\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full]\r\n"
             "\"Release\"=dword:0006040e\r\n");
         // No console registered either: its folder reads "0" too, and one is there in the
         // current folder.
         WriteWindowsFile("C:\\app\\KLD\\plugin.kld", "package", kNew);
         fs::create_directories(root_ / "work" / "0");
       },
       "Server files not copied: the server folder \"0\" is not a full path"},
      {"a control character in BuildNumber", [] { WriteOptions(std::string("BuildNumber=50\x01 1\r\n")); },
       "Settings error: BuildNumber in setup.ini holds a control character"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    setup::SetProgramArguments({"/mode", "0"});
    WriteWindowsFile("C:\\app\\Server\\server.txt", "package server", kNew);
    c.prepare();
    const std::string iniBefore = ReadWindowsFile("C:\\Server\\brinmor.ini");
    const fs::path work = root_ / "work";
    fs::create_directories(work);
    const fs::path cwd = fs::current_path();
    fs::current_path(work);
    const int status = basMain::Main();
    fs::current_path(cwd);
    EXPECT_EQ(status, basMain::kCompletedWithFailures) << c.what;
    const auto problems = setup::RecordedProblems();
    bool found = false;
    for (const std::string& problem : problems) found = found || problem.rfind(c.problem, 0) == 0;
    EXPECT_TRUE(found) << c.what << ": " << (problems.empty() ? "(no problem)" : problems.front());
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(work))  // nothing went to "./0"
      EXPECT_TRUE(e.is_directory()) << c.what << ": " << e.path();
    if (std::string(c.what) != "customization folder not migrated") {
      EXPECT_EQ(ReadWindowsFile("C:\\Server\\brinmor.ini"), iniBefore) << c.what;
    }
    fs::permissions(Host("C:\\Server\\brinmor.ini"), fs::perms::owner_all, ignoredError_);
  }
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
    if (it->is_symlink()) out[rel] = "(link) " + fs::read_symlink(it->path()).string();
    else
      out[rel] = it->is_directory() ? "(folder)"
                                    : ReadFileText(it->path()) + " @" +
                                          std::to_string(fs::last_write_time(it->path()).time_since_epoch().count());
  }
  return out;
}

// Sets a file's modification time to the nanosecond.
void SetTime(const fs::path& file, int64_t seconds, long nanoseconds) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

std::string JournalText() { return ReadFileText(setup::CurrentJournalPath()); }

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// --- what the copy never does -------------------------------------------------------

// An installed link is saved as a link and replaced by the package's file; the file it names
// is never written, whatever its time. Rollback puts the link back.
TEST_F(DeployTest, AnInstalledLinkIsReplacedNeverWrittenThrough) {
  for (int64_t outsideTime : {kNew, kOld}) {  // the package's time, another time
    TearDown();
    SetUp();
    const fs::path outside = root_ / "outside.txt";  // not below any drive
    WriteFileText(outside, "outside text");
    SetTime(outside, outsideTime, 0);
    fs::create_symlink(outside, Host("C:\\Server") / "cfg.txt");
    WriteWindowsFile("C:\\app\\Server\\cfg.txt", "package cfg!", kNew);
    const fs::path drive = root_ / "drive_c";
    const auto before = Snapshot(drive);

    ASSERT_TRUE(ServerFiles());
    EXPECT_EQ(ReadFileText(outside), "outside text") << outsideTime;
    const fs::path installed = Host("C:\\Server") / "cfg.txt";
    EXPECT_FALSE(fs::is_symlink(installed));
    EXPECT_EQ(ReadFileText(installed), "package cfg!");
    const fs::path backup = Host("C:\\Server") / (std::string("cfg.txt") + kPostfix);
    ASSERT_TRUE(fs::is_symlink(backup)) << outsideTime;
    EXPECT_EQ(fs::read_symlink(backup), outside);
    EXPECT_TRUE(setup::RecordedProblems().empty());

    std::ostringstream report;
    EXPECT_EQ(setup::RollBack(setup::CurrentJournalPath(), report), setup::kRollbackComplete) << report.str();
    EXPECT_EQ(Snapshot(drive), before);
    EXPECT_EQ(ReadFileText(outside), "outside text");
  }
}

// Payload entries the copy never takes: a link (to a file outside the package) and a name
// holding backslashes that would lead out of its folder. Both are listed; the rest is copied.
TEST_F(DeployTest, PayloadLinksAndNamesLeavingTheirFolderAreRefused) {
  const fs::path secret = root_ / "secret.txt";
  WriteFileText(secret, "secret");
  WriteWindowsFile("C:\\app\\Server\\ok.txt", "package ok", kNew);
  fs::create_symlink(secret, Host("C:\\app\\Server") / "passwd");
  WriteFileText(Host("C:\\app\\Server") / "..\\..\\evil.txt", "evil");
  fs::create_directories(Host("C:\\app\\Server") / "Sub");
  fs::create_directory_symlink(root_, Host("C:\\app\\Server") / "Sub" / "up");

  ASSERT_TRUE(ServerFiles());
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\ok.txt"), "package ok");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("C:\\Server") / "passwd")));
  EXPECT_FALSE(fs::exists(Host("C:\\Server") / "Sub" / "up"));
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root_ / "drive_c")) {
    if (e.path().string().find(Host("C:\\app").string()) == 0) continue;
    EXPECT_EQ(e.path().filename().string().find("evil"), std::string::npos) << e.path();
  }
  const auto problems = setup::RecordedProblems();
  EXPECT_TRUE(Contains(problems, "Payload entry refused: C:\\app\\Server\\passwd (a symbolic link)"))
      << problems.size();
  EXPECT_TRUE(Contains(problems, "Payload entry refused: C:\\app\\Server\\..\\..\\evil.txt (a name holding \\)"));
  EXPECT_TRUE(Contains(problems, "Payload entry refused: C:\\app\\Server\\Sub\\up (a symbolic link)"));
}

// --- a copy that stops, a payload that cannot be read --------------------------------------

// The copy stops at a file it cannot write (an installed folder of that name): the file after
// it gets its backup renamed back, so nothing installed goes missing; both are listed.
TEST_F(DeployTest, AStoppedCopyRenamesTheBackupsOfFilesItDidNotCopyBack) {
  fs::create_directories(Host("C:\\Server\\clash.txt"));
  WriteWindowsFile("C:\\Server\\server.txt", "installed server", kOld);
  WriteWindowsFile("C:\\app\\Server\\clash.txt", "package clash", kNew);
  WriteWindowsFile("C:\\app\\Server\\server.txt", "package server", kNew);
  const fs::path drive = root_ / "drive_c";
  const auto before = Snapshot(drive);

  ASSERT_TRUE(ServerFiles());
  EXPECT_EQ(Snapshot(drive), before);  // server.txt in place, no backup left beside it
  EXPECT_EQ(setup::RecordedProblems(),
            (std::vector<std::string>{"File not copied: C:\\Server\\clash.txt (see the log)",
                                      "File not copied: C:\\Server\\server.txt (see the log)"}));
  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(setup::CurrentJournalPath(), report), setup::kRollbackComplete) << report.str();
  EXPECT_EQ(Snapshot(drive), before);
}

// A payload that cannot be read whole is not deployed at all: nothing installed changes,
// and the run says so and fails. The run is unprivileged (root reads every folder).
TEST_F(DeployTest, APayloadThatCannotBeReadWholeIsNotDeployed) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::function<void()> restrict;
  } cases[] = {
      {"folders nested too deep",
       [] {
         fs::path deep = Host("C:\\app\\Server");
         for (int i = 0; i < 70; ++i) deep /= "d";
         fs::create_directories(deep);
         WriteFileText(deep / "x.txt", "deep");
       },
       [] {}},
      {"a subfolder without read permission",
       [] { WriteWindowsFile("C:\\app\\Server\\Locked\\l.txt", "locked", kNew); },
       [] { fs::permissions(Host("C:\\app\\Server\\Locked"), fs::perms::none); }},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    setup::SetProgramArguments({"/mode", "0"});
    WriteWindowsFile("C:\\Server\\server.txt", "installed server", kOld);
    WriteWindowsFile("C:\\app\\Server\\server.txt", "package server", kNew);
    WriteWindowsFile("C:\\app\\Server\\zz.txt", "package zz", kNew);
    c.prepare();
    const fs::path server = Host("C:\\Server");
    const auto before = Snapshot(server);
    const fs::path results = root_ / "results.txt";
    const std::string failed = RunUnprivileged(c.restrict, [&] {
      std::string text = std::to_string(basMain::Main()) + "\n";
      for (const std::string& problem : setup::RecordedProblems()) text += problem + "\n";
      WriteFileText(results, text);
    });
    fs::permissions(Host("C:\\app\\Server\\Locked"), fs::perms::owner_all, ignoredError_);
    if (failed.rfind("the unprivileged user cannot reach", 0) == 0) GTEST_SKIP() << failed;
    ASSERT_EQ(failed, "") << c.what;
    EXPECT_EQ(Snapshot(server), before) << c.what;
    const std::string text = ReadFileText(results);
    EXPECT_EQ(text.rfind(std::to_string(basMain::kCompletedWithFailures) + "\n", 0), 0u) << c.what << ":\n" << text;
    EXPECT_NE(text.find("\nFiles not copied: C:\\app\\Server (the payload cannot be read: "), std::string::npos)
        << c.what << ":\n"
        << text;
  }
}

// --- which installed files are saved -----------------------------------------------------

// One comparison, to the nanosecond and with the size, decides the backup; every file the
// copy replaces is journalled, and rollback restores each byte for byte.
TEST_F(DeployTest, EveryChangedFileIsBackedUpAndJournalled) {
  struct Case {
    const char* name;
    int64_t installedSeconds;
    long installedNanoseconds;
    const char* installed;
    bool backedUp;
  } cases[] = {
      {"subsecond.txt", kNew, 200000000, "installed!", true},  // package at kNew + 0.7 s
      {"othersize.txt", kNew, 700000000, "installed, longer", true},
      {"same.txt", kNew, 700000000, "package...", false},
  };
  for (const Case& c : cases) {
    WriteWindowsFile(std::string("C:\\app\\Server\\") + c.name, "package...", kNew);
    SetTime(Host(std::string("C:\\app\\Server\\") + c.name), kNew, 700000000);
    WriteWindowsFile(std::string("C:\\Server\\") + c.name, c.installed, kNew);
    SetTime(Host(std::string("C:\\Server\\") + c.name), c.installedSeconds, c.installedNanoseconds);
  }
  const fs::path drive = root_ / "drive_c";
  const auto before = Snapshot(drive);
  ASSERT_TRUE(ServerFiles());
  const std::string journal = JournalText();
  for (const Case& c : cases) {
    const std::string file = std::string("C:\\Server\\") + c.name;
    EXPECT_EQ(ReadWindowsFile(file), "package...") << c.name;
    EXPECT_EQ(fs::exists(Host(file + kPostfix)), c.backedUp) << c.name;
    const std::string line = (c.backedUp ? "backup\t" : "overwrite\t") + Host(file).string();
    EXPECT_NE(journal.find(line), std::string::npos) << c.name << "\n" << journal;
  }
  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(setup::CurrentJournalPath(), report), setup::kRollbackComplete) << report.str();
  EXPECT_EQ(Snapshot(drive), before);
}

// Installed folders the run may not change, for a run that is unprivileged (as "nobody" in a
// child when the tests run as root). A folder it cannot look into: its files are unknown, so
// they are neither replaced nor journalled as the run's, and the summary gives the real
// reason. A read-only folder: nothing can be saved or replaced, so nothing is reported as
// "overwritten without a backup". Either way a rollback run as root leaves them as they were.
TEST_F(DeployTest, FoldersTheRunMayNotChangeAreLeftAsTheyWere) {
  struct Case {
    const char* folder;
    fs::perms perms;
    const char* problem;       // expected in the summary
    const char* notInJournal;  // a text the journal must not hold
  } cases[] = {
      {"Locked", fs::perms::none, "File not copied: C:\\Server\\Locked\\a.txt (Permission denied)", "Locked"},
      {"ReadOnly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec,
       "File not copied: C:\\Server\\ReadOnly\\a.txt (Access is denied.)", "unsaved"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    const std::string installedFile = std::string("C:\\Server\\") + c.folder + "\\a.txt";
    WriteWindowsFile(installedFile, "installed a", kOld);
    WriteWindowsFile(std::string("C:\\app\\Server\\") + c.folder + "\\a.txt", "package a", kNew);
    WriteWindowsFile("C:\\app\\Server\\free.txt", "package free", kNew);
    const fs::path folder = Host(std::string("C:\\Server\\") + c.folder);
    const fs::path results = root_ / "results.txt";
    WriteFileText(results, "");
    const std::string failed = RunUnprivileged([&] { fs::permissions(folder, c.perms); },
                                               [&] {
                                                 bool ok = ServerFiles();
                                                 std::string text = ok ? "ok\n" : "failed\n";
                                                 for (const std::string& problem : setup::RecordedProblems())
                                                   text += problem + "\n";
                                                 WriteFileText(results, text);
                                               });
    fs::permissions(folder, fs::perms::owner_all);
    if (failed.rfind("the unprivileged user cannot reach", 0) == 0) GTEST_SKIP() << failed;
    ASSERT_EQ(failed, "") << c.folder;
    const std::string text = ReadFileText(results);
    EXPECT_NE(text.find(c.problem), std::string::npos) << c.folder << ":\n" << text;
    EXPECT_EQ(text.find("File not backed up"), std::string::npos) << c.folder << ":\n" << text;
    EXPECT_EQ(ReadWindowsFile(installedFile), "installed a") << c.folder;
    EXPECT_EQ(ReadWindowsFile("C:\\Server\\free.txt"), "package free") << c.folder;

    // Nothing in the run's journal may make rollback remove or misreport the file.
    std::string journal;
    for (const fs::directory_entry& e : fs::directory_iterator(Host("C:\\app")))
      if (e.path().extension() == ".journal") journal = e.path().string();
    ASSERT_FALSE(journal.empty()) << c.folder;
    EXPECT_EQ(ReadFileText(journal).find(c.notInJournal), std::string::npos) << ReadFileText(journal);
    // The administrator takes over the journal of the unprivileged run before rolling it back
    // (rollback trusts only journals of root or the user running it).
    std::ostringstream report;
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(journal.c_str(), 0, 0), 0);
    }
    EXPECT_EQ(setup::RollBack(journal, report), setup::kRollbackComplete) << report.str();
    EXPECT_EQ(ReadWindowsFile(installedFile), "installed a") << c.folder;
    EXPECT_EQ(Names(std::string("C:\\Server\\") + c.folder), std::vector<std::string>{"a.txt"}) << c.folder;
    EXPECT_FALSE(fs::exists(Host("C:\\Server\\free.txt"))) << c.folder;
  }
}

// The backup's name holds the current second, truncated: 14:05:09.6 is 14.05.09.
TEST_F(DeployTest, TheBackupNameTruncatesTheTime) {
  SetClockForTesting([] { return MakeOleDate({2026, 12, 13, 14, 5, 9}) + 0.6 / 86400; });
  WriteWindowsFile("C:\\Server\\a.dll", "installed", kOld);
  WriteWindowsFile("C:\\app\\Server\\a.dll", "package", kNew);
  ASSERT_TRUE(ServerFiles());
  EXPECT_EQ(ReadWindowsFile(std::string("C:\\Server\\a.dll") + kPostfix), "installed");
}

// Two installed names that differ only in case: the package's file may replace either, so
// both are saved (each under its own backup) before the copy.
TEST_F(DeployTest, InstalledNamesDifferingOnlyInCaseAreAllBackedUp) {
  WriteWindowsFile("C:\\Server\\a.dll", "lower", kOld);
  WriteFileText(Host("C:\\Server") / "A.DLL", "upper");  // a Windows path would find a.dll
  WriteWindowsFile("C:\\app\\Server\\a.dll", "package", kNew);
  ASSERT_TRUE(ServerFiles());
  std::vector<std::string> saved;
  for (const fs::directory_entry& e : fs::directory_iterator(Host("C:\\Server")))
    if (e.path().filename().string().rfind("a.dll_", 0) == 0) saved.push_back(ReadFileText(e.path()));
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"lower", "upper"}));
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\a.dll"), "package");
  EXPECT_FALSE(fs::exists(Host("C:\\Server") / "A.DLL"));
  const std::string journal = JournalText();
  EXPECT_NE(journal.find("backup\t" + (Host("C:\\Server") / "a.dll").string() + "\t"), std::string::npos) << journal;
  EXPECT_NE(journal.find("backup\t" + (Host("C:\\Server") / "A.DLL").string() + "\t"), std::string::npos) << journal;
  EXPECT_TRUE(setup::RecordedProblems().empty());
}

// The same in a folder whose own name is shared without regard to case (the copy then looks
// each name up on the disk): every entry the package's name finds is saved first.
TEST_F(DeployTest, NamesDifferingOnlyInCaseAreSavedInFoldersLookedUpOnTheDisk) {
  WriteWindowsFile("C:\\Server\\Web\\page.htm", "lower", kOld);
  WriteFileText(Host("C:\\Server\\Web") / "PAGE.HTM", "upper");
  fs::create_directories(Host("C:\\Server") / "WEB");
  WriteWindowsFile("C:\\app\\Server\\Web\\page.htm", "package", kNew);
  ASSERT_TRUE(ServerFiles());
  std::vector<std::string> saved;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(Host("C:\\Server")))
    if (e.path().filename().string().rfind("page.htm_", 0) == 0) saved.push_back(ReadFileText(e.path()));
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"lower", "upper"}));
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

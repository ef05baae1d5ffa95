/*
 * Tests how setup starts outside programs: the numbered ExtApp options, the additional and app
 * setup tasks, the generation ini picked by mode and switches, the deletion of scheduled tasks,
 * and ProcessLauncher's own waiting, exit codes and variable expansion. SetUp swaps the launcher's
 * wait duration for a hook that records each limit asked for and turns its seconds into
 * milliseconds, so Limits() shows the limits with no real wait. Tools installed with InstallTool
 * record their calls, which Calls() and AwaitRecordedCalls read back; Messages() and the log
 * helpers show what the user would have seen. Setup() writes the options first and only then
 * builds and initialises a fresh PxSetup.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/os/environment.h"
#include "setup/core/bas_main.h"
#include "setup/core/process_launcher.h"
#include "setup/core/px_setup.h"
#include "tests/setup/core/setup_fixture.h"

namespace qd::testing {
namespace {

using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

// Limits asked for are recorded; each second of a limit lasts a millisecond, so a program
// that does not end holds a test up for a moment only.
class ExternalProgramsTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    // Every limit goes into limits_ under mutex_, and Limits() takes the same lock, so recording
    // and reading never overlap; a 600-second limit lasts 600 ms.
    ProcessLauncher::SetWaitDurationForTesting([this](int32_t seconds) {
      std::lock_guard<std::mutex> lock(mutex_);
      limits_.push_back(seconds);
      return milliseconds(seconds);
    });
  }
  void TearDown() override {
    // Both hooks are static on ProcessLauncher, so they are cleared before the base teardown or
    // the next test would inherit them.
    ProcessLauncher::SetWaitDurationForTesting(nullptr);
    ProcessLauncher::SetExitCodeForTesting(std::nullopt);
    SetupFixture::TearDown();
  }
  // Hands back a copy taken under the lock, so the caller compares a list that cannot change under
  // it.
  std::vector<int32_t> Limits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return limits_;
  }
  // The options file is written before Init so the new PxSetup reads these options and nothing
  // from an earlier Setup call.
  void Setup(const std::string& options) {
    WriteOptions(options);
    setup_ = std::make_unique<PxSetup>();
    setup_->Init();
  }

  std::unique_ptr<PxSetup> setup_;
  std::mutex mutex_;
  std::vector<int32_t> limits_;
};

// A relative ExtApp path is joined to the package folder C:\app, so ExtApp1 becomes C:\app\bin\Run
// Me.exe, blank and all.
TEST_F(ExternalProgramsTest, ExtAppRunsAProgramOfThePackageAndWaitsUpTo600Seconds) {
  InstallTool("C:\\app\\bin\\Run Me.exe");
  Setup("ExtApp1=bin\\Run Me.exe\r\nExtApp=C:\\Other\\run.exe\r\nExtAppEnd1=missing.exe\r\n");
  InstallTool("C:\\Other\\run.exe");  // a full path: joined to the package folder, it names nothing

  EXPECT_FALSE(setup_->RunExtApp(false, "1"));
  EXPECT_EQ(Calls(), Lines{"Run Me.exe"});
  EXPECT_EQ(LoggedFrom("PxSetup.RunExtApp, Running:"),
            Lines{"PxSetup.RunExtApp, Running:C:\\app\\bin\\Run Me.exe, End:False"});
  // One program started means one 600-second limit asked for.
  EXPECT_EQ(Limits(), std::vector<int32_t>{600});

  // The unnumbered ExtApp and ExtAppEnd1 (missing.exe, never installed) both name no file, so
  // nothing starts, no box is shown and no failure is counted.
  EXPECT_FALSE(setup_->RunExtApp(false, ""));
  EXPECT_FALSE(setup_->RunExtApp(true, "1"));
  EXPECT_EQ(Calls(), Lines{"Run Me.exe"});  // skipped without a message
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(setup::ReportedFailures(), 0);
}

// The shell form is trimmed, <Tools> becomes C:\Tools, %temp% is expanded without regard to case,
// and the unset variable stays literal; in the recorded call the quotes are gone and the blanks
// split the arguments.
TEST_F(ExternalProgramsTest, ExtAppShellIsTrimmedExpandedAndRunsAtTheEnd) {
  InstallTool("C:\\Tools\\echo.exe");
  WriteOptions("BuildNumber=500\r\nExtAppShellEnd2=  <Tools>\\echo.exe %temp%\\out \"%Unset_Name_X%\" /s  \r\n");
  setup::SetProgramArguments({"/mode", "0"});
  ASSERT_EQ(basMain::Main(), basMain::kCompleted);
  std::string temp = os::GetEnvironmentVariable("TEMP").value_or("?");
  Lines calls = Calls();
  // A count of exactly one shows that the End entry ran once during the full run, not also at the
  // start.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "echo.exe|" + temp + "\\out|%Unset_Name_X%|/s"), 1) << calls[0];
  EXPECT_EQ(LoggedFrom("PxSetup.RunExtApp, Running:"),
            Lines{"PxSetup.RunExtApp, Running:C:\\Tools\\echo.exe " + temp + "\\out \"%Unset_Name_X%\" /s, End:True"});
}

// A limit of 600 seconds ends the wait after 600 ms while the program goes on sleeping for 30 s.
TEST_F(ExternalProgramsTest, AProgramStillRunningAtTheLimitKeepsRunning) {
  const std::filesystem::path pidFile = root_ / "pid.txt";
  InstallTool("C:\\app\\sleeper.exe", "echo $$ > '" + pidFile.string() + "'; exec sleep 30");
  Setup("ExtApp2=sleeper.exe\r\n");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(setup_->RunExtApp(false, "2"));
  // At least 600 ms have passed, so the call returned at the limit and not because the program
  // ended.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(600));
  ASSERT_EQ(AwaitRecordedCalls(record_, 1).size(), 1u);
  // On a loaded machine the shell may write its pid only after the wait has ended.
  std::string pidText;
  // Polls for up to 200 × 50 ms = 10 s until the pid line, ending in a newline, has been written
  // in full.
  for (int i = 0; i < 200 && pidText.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
    pidText = ReadFileText(pidFile);
  }
  ASSERT_NE(pidText.find('\n'), std::string::npos) << "the program never started";
  pid_t pid = std::stoi(pidText);
  // Signal 0 sends nothing; a result of 0 only shows that the process still exists.
  EXPECT_EQ(::kill(pid, 0), 0);  // still there
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ExternalProgramsTest, ExitCode259CountsAsStillRunningUntilTheLimit) {
  InstallTool("C:\\app\\quick.exe");
  ProcessLauncher launcher;
  // A program's exit code here has eight bits: the launcher is told the program reported 259.
  ProcessLauncher::SetExitCodeForTesting(259);
  auto start = std::chrono::steady_clock::now();
  // With 259 reported the program counts as running, so the wait lasts the full 300 ms limit and
  // returns 259.
  EXPECT_EQ(launcher.WaitOnProgram(StartProgram("C:\\app\\quick.exe", true), false, 300, false), 259);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));

  ProcessLauncher::SetExitCodeForTesting(std::nullopt);
  InstallTool("C:\\app\\three.exe", "exit 3");
  // A real exit code of 3 comes back both with a long limit and with the second argument true and
  // a limit of 0.
  EXPECT_EQ(launcher.WaitOnProgram(StartProgram("C:\\app\\three.exe", true), false, 60000, false), 3);
  EXPECT_EQ(launcher.WaitOnProgram(StartProgram("C:\\app\\three.exe", true), true, 0, false), 3);

  InstallTool("C:\\app\\slow.exe", "exec sleep 30");
  int32_t pid = StartProgram("C:\\app\\slow.exe", true);
  // With the last argument true, a program still running at the 50 ms limit is ended, and 259 is
  // returned.
  EXPECT_EQ(launcher.WaitOnProgram(pid, false, 50, true), 259);
  EXPECT_NE(::kill(pid, 0), 0);  // ended at the limit
}

// An empty text stays empty, names match without regard to case, and unset names or a % with no
// partner are left as written.
TEST_F(ExternalProgramsTest, ResolveEnvironmentVariables) {
  ProcessLauncher launcher;
  std::string temp = os::GetEnvironmentVariable("TEMP").value_or("?");
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"%TEMP%\\a", temp + "\\a"},
      {"%tEmP%", temp},
      {"%NOT_SET_ANYWHERE% %TEMP", "%NOT_SET_ANYWHERE% %TEMP"},
      {"100% sure", "100% sure"},
  };
  for (const Case& c : cases) EXPECT_EQ(launcher.ResolveEnvironmentVariables(c.text), c.expected) << c.text;
}

// The blank in "My Tasks.ini" is not quoted, so the tool gets it as two arguments; the two
// programs ask for limits of 1800 and then 1200.
TEST_F(ExternalProgramsTest, AdditionalTasksAndAppSetupTasks) {
  Setup("AdditionalIni=My Tasks.ini\r\nRunAppSetupTasks=1\r\n");
  EXPECT_FALSE(setup_->RunAdditionalTasks());
  EXPECT_TRUE(setup_->RunAppSetupTasks());
  EXPECT_EQ(Calls(), (Lines{"VeDazev.exe|/IniFile|My|Tasks.ini", "VuVirozAdu.exe"}));
  EXPECT_EQ(Limits(), (std::vector<int32_t>{1800, 1200}));

  // Removing the call record makes the second half start from no calls.
  std::filesystem::remove(record_);
  Setup("AdditionalIni=\r\nRunAppSetupTasks=0\r\n");
  EXPECT_FALSE(setup_->RunAdditionalTasks());
  EXPECT_TRUE(setup_->RunAppSetupTasks());
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(Messages().empty());
}

// In mode 4 the switches choose the ini (admin only, views only with value 2, or both); mode 3
// always uses GenerateAll.ini; modes 1 and 0 run nothing.
TEST_F(ExternalProgramsTest, GenerationIniFollowsTheModeAndTheSwitches) {
  struct Case {
    const char* mode;
    const char* switches;
    Lines calls;
  } cases[] = {
      {"4", "GenerateWebAdmin=1\r\nGenerateWebViews=0\r\n", {"VeDazev.exe|/IniFile|GenerateWebAdmin.ini"}},
      {"4", "GenerateWebAdmin=0\r\nGenerateWebViews=2\r\n", {"VeDazev.exe|/IniFile|GenerateViews.ini"}},
      {"4", "GenerateWebAdmin=1\r\nGenerateWebViews=1\r\n", {"VeDazev.exe|/IniFile|GenerateAll.ini"}},
      {"4", "GenerateWebAdmin=0\r\nGenerateWebViews=0\r\n", {}},
      {"4", "", {}},
      {"3", "GenerateWebAdmin=0\r\nGenerateWebViews=0\r\n", {"VeDazev.exe|/IniFile|GenerateAll.ini"}},
      {"1", "GenerateWebAdmin=1\r\nGenerateWebViews=1\r\n", {}},
      {"0", "GenerateWebAdmin=1\r\nGenerateWebViews=1\r\n", {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(record_);
    setup::SetProgramArguments({"/mode", c.mode});
    Setup(c.switches);
    EXPECT_FALSE(setup_->GenerateAdminAndViews());
    EXPECT_EQ(Calls(), c.calls) << c.mode << " " << c.switches;
  }
  // Four cases in the table start a program, and each asks for a limit of 6000.
  EXPECT_EQ(Limits(), (std::vector<int32_t>{6000, 6000, 6000, 6000}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ExternalProgramsTest, AProgramThatCannotStartIsShownWithTheErrorBox) {
  // With both tools removed, RunAppSetupTasks and GenerateAdminAndViews cannot start their
  // programs.
  std::filesystem::remove(os::ToHostPath("C:\\Program Files\\Common Files\\Halvorn\\VuVirozAdu.exe"));
  std::filesystem::remove(os::ToHostPath("C:\\Program Files\\Common Files\\Halvorn\\VeDazev.exe"));
  // A Windows program without a runner does not start either.
  WriteWindowsFile("C:\\Tools\\win.exe", std::string("MZ\x90\0", 4));
  // With no runner named, the MZ file cannot start either.
  unsetenv("QD_WINDOWS_RUNNER");
  setup::SetProgramArguments({"/mode", "3"});
  Setup("RunAppSetupTasks=1\r\nExtAppShell=C:\\Tools\\win.exe /x\r\n");
  EXPECT_FALSE(setup_->RunAppSetupTasks());
  EXPECT_FALSE(setup_->GenerateAdminAndViews());
  EXPECT_FALSE(setup_->RunExtApp(false, ""));
  // Each failing step shows its own box: error 53 for the two missing files, error 5 for the
  // Windows program.
  EXPECT_EQ(MessageTexts(), (Lines{"Error (RunAppSetupTasks): File not found\r\nError Number: 53",
                                   "Error (GenerateAdminAndViews): File not found\r\nError Number: 53",
                                   "Error (RunExtApp): Invalid procedure call or argument\r\nError Number: 5"}));
  EXPECT_TRUE(Logged("PxSetup.RunAppSetupTasks, @Line#3"));
  EXPECT_TRUE(Logged("PxSetup.GenerateAdminAndViews, @Line#4\r\nGenerateAll.ini"));
  EXPECT_TRUE(Logged("PxSetup.RunExtApp, @Line#5\r\nC:\\Tools\\win.exe /x, End:False"));
  // Three boxes are counted as three reported failures.
  EXPECT_EQ(setup::ReportedFailures(), 3);
}

const Lines kTasks = {
    "Talvo Import - SCCM Computers (2)",
    "Talvo Import - SCCM Laptops (1)",
    "Talvo Import - SCCM Servers (5)",
    "Talvo Import - SCCM Printers (6)",
    "Talvo Import - SCCM Installed Software Catalog (7)",
    "Talvo Import - SCCM Installed Software (8)",
    "Talvo SCCM Exporter",
    "Talvo Import - KLD Computers (3)",
    "Talvo Import - KLD Installed Software (10)",
    "Talvo Import - KLD Installed Software Catalog (9)",
    "Talvo Import - KLD Servers (11)",
    "Talvo KLD Exporter",
};

// The log keeps the order of kTasks, twelve entries, each with the quoted full tool path.
TEST_F(ExternalProgramsTest, TwelveScheduledTasksAreDeletedInOrder) {
  Setup("");
  setup_->DeleteWinScheduledTasks();
  Lines logged, expectedCalls;
  for (const std::string& task : kTasks) {
    logged.push_back(
        "WinScheduledTask.Delete, Deleting task with: \"C:\\Windows\\System32\\schtasks.exe\" /Delete /F "
        "/TN \"" +
        task + "\"");
    expectedCalls.push_back("schtasks.exe|/Delete|/F|/TN|" + task);
  }
  EXPECT_EQ(LoggedFrom("WinScheduledTask.Delete, Deleting"), logged);
  // Started without waiting: they may record in any order.
  Lines calls = AwaitRecordedCalls(record_, 12);
  std::sort(calls.begin(), calls.end());
  std::sort(expectedCalls.begin(), expectedCalls.end());
  EXPECT_EQ(calls, expectedCalls);

  // Without the tool each start failure is logged and the next task is tried; nothing is shown.
  os::ClearCapturedApplicationEvents();
  // With schtasks.exe gone, all twelve tasks fail to start; each is logged and the loop goes on.
  std::filesystem::remove(os::ToHostPath("C:\\Windows\\System32\\schtasks.exe"));
  setup_->DeleteWinScheduledTasks();
  EXPECT_EQ(LoggedFrom("WinScheduledTask.Delete, @Line#").size(), 12u);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace qd::testing

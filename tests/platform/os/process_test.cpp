/*
 * Tests command-line splitting, finding the program named by a command line, and starting, waiting
 * for, ending and releasing processes. The ProcessTest fixture gives each test a TempPrefix, a
 * record file and an unset runner variable, restoring that variable afterwards. Tool writes a fake
 * recording program at the host form of a Windows path; RecordedCalls reads the record back as one
 * string per call, with the program's file name and arguments separated by "|". Processes are
 * started with StartProcess, awaited with WaitForProcess and, for those nobody waits on, watched
 * through /proc.
 */
#include "platform/os/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/os/paths.h"
#include "platform/os/win32_errors.h"
#include "tests/support/fake_program.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

using qd::testing::AwaitRecordedCalls;
using qd::testing::RecordedCalls;
using qd::testing::WriteRecordingProgram;
using Args = std::vector<std::string>;

TEST(CommandLineSplit, FollowsThePlatformRules) {
  // Backslashes count only before a quote: an even run gives half as many backslashes and the
  // quote toggles quoting, an odd run gives half rounded down plus a literal quote. So a\\"b c"
  // gives a\b c, and a doubled quote inside quotes gives one literal quote.
  struct Case {
    const char* line;
    Args expected;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"a\tb", {"a", "b"}},
      {R"("C:\Program Files\x.exe" /s)", {R"(C:\Program Files\x.exe)", "/s"}},
      // The program name ends at the next quote, backslashes or not.
      {R"("C:\dir\"x y)", {R"(C:\dir\)", "x", "y"}},
      {R"(p "a b" c)", {"p", "a b", "c"}},
      {R"(p a"b c"d)", {"p", "ab cd"}},
      {R"(p \"a\")", {"p", R"("a")"}},
      {R"(p a\\"b c")", {"p", R"(a\b c)"}},
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},
      {R"(p "C:\x\" next)", {"p", R"(C:\x" next)"}},
      {R"(p "" x)", {"p", "", "x"}},
      {R"(p "a""b")", {"p", R"(a"b)"}},
      {R"(p """a)", {"p", R"("a)"}},
      {R"(p /tlb C:\x\a.dll.tlb)", {"p", "/tlb", R"(C:\x\a.dll.tlb)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = prefix_.path() / "calls.txt";
    // Saves any runner set in the environment and unsets it, so Windows executables are refused
    // unless a test sets one.
    if (const char* runner = std::getenv(kWindowsRunnerVariable)) savedRunner_ = runner;
    unsetenv(kWindowsRunnerVariable);
  }
  void TearDown() override {
    // An empty saved value is restored as unset.
    if (savedRunner_.empty()) unsetenv(kWindowsRunnerVariable);
    else setenv(kWindowsRunnerVariable, savedRunner_.c_str(), 1);
  }

  // The extra text is passed to WriteRecordingProgram; the tests use it, as in "exit 7" or "exec
  // sleep 30", to set how the program ends.
  std::filesystem::path Tool(const std::string& windowsPath, const std::string& then = {}) {
    std::filesystem::path host = ToHostPath(windowsPath);
    WriteRecordingProgram(host, record_, then);
    return host;
  }

  // Starts an awaited command line and waits for it to end.
  ProcessWait Run(const std::string& line) {
    // The second argument true marks the process as one that will be awaited.
    ProcessStart start = StartProcess(line, true);
    EXPECT_EQ(start.error, ERROR_SUCCESS) << line;
    // On a failed start an empty ProcessWait is returned, which the callers' checks then reject.
    if (start.error != ERROR_SUCCESS) return {};
    return WaitForProcess(start.pid, std::chrono::seconds(20));
  }

  qd::testing::TempPrefix prefix_{"qd-process"};
  std::filesystem::path record_;
  std::string savedRunner_;
};

TEST_F(ProcessTest, ProgramIsFoundAsThePlatformFindsIt) {
  Tool("C:\\Program Files\\Common Files\\Halvorn\\VeDazev.exe");
  Tool("C:\\tools\\plain.exe");
  struct Case {
    const char* line;
    const char* program;
    const char* arguments;
    bool found;
  } cases[] = {
      {R"(C:\Program Files\Common Files\Halvorn\VeDazev.exe /IniFile a b.ini)",
       R"(C:\Program Files\Common Files\Halvorn\VeDazev.exe)", "/IniFile a b.ini", true},
      {R"("c:\program files\common files\halvorn\vedazev.exe"  /x)",
       R"(c:\program files\common files\halvorn\vedazev.exe)", "/x", true},
      {R"(C:\tools\plain /s)", R"(C:\tools\plain)", "/s", true},  // ".exe" added
      {R"(C:\tools\none.exe /s)", R"(C:\tools\none.exe)", "/s", false},
      {R"(C:\Program Files\none.exe /s)", R"(C:\Program)", R"(Files\none.exe /s)", false},
  };
  for (const Case& c : cases) {
    CommandLineProgram found = FindProgram(c.line);
    EXPECT_EQ(found.program, c.program) << c.line;
    EXPECT_EQ(found.arguments, c.arguments) << c.line;
    // An empty host path means no program was found.
    EXPECT_EQ(!found.hostPath.empty(), c.found) << c.line;
  }
}

TEST_F(ProcessTest, ArgumentsReachTheProgramWithoutAShell) {
  Tool("C:\\Program Files\\x\\tool.exe");
  const std::string line =
      R"(C:\Program Files\x\tool.exe /s "a b" $(touch injected) `id` ; > out * "C:\q\" "x""y" 100%)";
  ProcessWait wait = Run(line);
  EXPECT_TRUE(wait.ended);
  EXPECT_EQ(wait.exitCode, 0u);
  // Shell characters arrive as plain arguments. The escaped quote after C:\q leaves the quoted run
  // open, so everything from there to the end forms one argument, C:\q" xy 100%.
  EXPECT_EQ(RecordedCalls(record_), Args{R"(tool.exe|/s|a b|$(touch|injected)|`id`|;|>|out|*|C:\q" xy 100%)"});
  // No shell ran the line, so $(touch injected) made no file.
  EXPECT_FALSE(std::filesystem::exists(prefix_.path() / "injected"));
}

TEST_F(ProcessTest, StartFailures) {
  std::filesystem::path text = ToHostPath("C:\\x\\notes.exe");
  qd::testing::WriteFileText(text, "just text\n");
  // A text file with the owner's execute bit set, so only its content can make it fail.
  std::filesystem::permissions(text, std::filesystem::perms::owner_all);
  std::filesystem::path locked = Tool("C:\\x\\locked.exe");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
  struct Case {
    const char* line;
    std::uint32_t error;
  } cases[] = {
      {"", ERROR_INVALID_PARAMETER},
      {"C:\\x\\missing.exe /s", ERROR_FILE_NOT_FOUND},
      {"C:\\x\\notes.exe", ERROR_BAD_EXE_FORMAT},  // not a program, and never handed to a shell
      {"C:\\x\\locked.exe", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    ProcessStart start = StartProcess(c.line, false);
    EXPECT_EQ(start.error, c.error) << c.line;
    // Every failed start gives a pid of -1.
    EXPECT_EQ(start.pid, -1) << c.line;
  }
}

TEST_F(ProcessTest, WindowsExecutablesRunThroughTheRunner) {
  std::filesystem::path exe = ToHostPath("C:\\win\\app.exe");
  qd::testing::WriteFileText(exe, std::string("MZ\x90\0\x03", 5));
  EXPECT_TRUE(IsWindowsExecutable(exe.string()));
  // With no runner set, a Windows executable cannot start and gives ERROR_BAD_EXE_FORMAT.
  EXPECT_EQ(StartProcess("C:\\win\\app.exe /a", true).error, ERROR_BAD_EXE_FORMAT);

  std::filesystem::path runner = prefix_.path() / "runner";
  WriteRecordingProgram(runner, record_);
  // The runner value is split into a program and its own arguments, then the executable's host
  // path and the line's arguments follow, as the record below shows.
  setenv(kWindowsRunnerVariable, (runner.string() + " --quiet").c_str(), 1);
  ProcessWait wait = Run("C:\\win\\app.exe /a \"b c\"");
  EXPECT_TRUE(wait.ended);
  EXPECT_EQ(RecordedCalls(record_), Args{"runner|--quiet|" + exe.string() + "|/a|b c"});
}

TEST_F(ProcessTest, WaitGivesTheExitCodeOrStillActiveAtTheTimeout) {
  Tool("C:\\t\\seven.exe", "exit 7");
  ProcessWait seven = Run("C:\\t\\seven.exe");
  EXPECT_TRUE(seven.ended);
  EXPECT_EQ(seven.exitCode, 7u);

  Tool("C:\\t\\slow.exe", "exec sleep 30");
  ProcessStart slow = StartProcess("C:\\t\\slow.exe", true);
  ASSERT_EQ(slow.error, ERROR_SUCCESS);
  // A wait that times out still succeeds, with ended false and the exit code STILL_ACTIVE.
  ProcessWait wait = WaitForProcess(slow.pid, std::chrono::milliseconds(100));
  EXPECT_EQ(wait.error, ERROR_SUCCESS);
  EXPECT_FALSE(wait.ended);
  EXPECT_EQ(wait.exitCode, STILL_ACTIVE);
  EXPECT_EQ(::kill(slow.pid, 0), 0);  // still there
  EXPECT_TRUE(TerminateProcess(slow.pid));
  // After TerminateProcess the pid can no longer be waited on and gives ERROR_INVALID_PARAMETER.
  EXPECT_EQ(WaitForProcess(slow.pid, std::chrono::milliseconds(0)).error, ERROR_INVALID_PARAMETER);
}

// Whether a process exists and is not a zombie.
bool Running(pid_t pid) {
  // An empty read, such as for a missing entry, counts as not running.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.empty()) return false;
  // The state letter follows the command name's closing parenthesis and a space; rfind copes with
  // names that contain ')'. For "123 (sleep) S", close is 10 and text[12] is 'S'.
  size_t close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

// A zombie still has a /proc entry, so a missing entry means the process has been reaped.
bool Exists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST_F(ProcessTest, ProgramsNobodyWaitsForRunInTheirOwnSessionAndLeaveNoZombie) {
  Tool("C:\\t\\quick.exe");
  ProcessStart quick = StartProcess("C:\\t\\quick.exe", false);
  ASSERT_EQ(quick.error, ERROR_SUCCESS);
  // Once it has ended it is reaped: its process entry goes away.
  for (int i = 0; i < 500 && Exists(quick.pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Exists(quick.pid));

  Tool("C:\\t\\slow.exe", "exec sleep 30");
  ProcessStart slow = StartProcess("C:\\t\\slow.exe", false);
  ASSERT_EQ(slow.error, ERROR_SUCCESS);
  // A session id equal to its own pid shows that it leads a new session.
  EXPECT_EQ(::getsid(slow.pid), slow.pid);  // a session of its own
  EXPECT_TRUE(Running(slow.pid));
  ::kill(slow.pid, SIGKILL);
  for (int i = 0; i < 500 && Exists(slow.pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Exists(slow.pid));
}

TEST_F(ProcessTest, AProgramAbandonedAtItsLimitIsReapedWhenItEnds) {
  Tool("C:\\t\\nap.exe", "exec sleep 0.3");
  ProcessStart nap = StartProcess("C:\\t\\nap.exe", true);
  ASSERT_EQ(nap.error, ERROR_SUCCESS);
  EXPECT_FALSE(WaitForProcess(nap.pid, std::chrono::milliseconds(10)).ended);
  // Releasing after a timed-out wait gives up waiting on the process, yet it is reaped once it
  // ends.
  ReleaseProcess(nap.pid);
  for (int i = 0; i < 500 && Exists(nap.pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Exists(nap.pid));
}

}  // namespace
}  // namespace qd::os

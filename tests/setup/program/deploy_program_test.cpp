// The built setup program copying a payload when things go wrong: a file it cannot
// write (a file-size limit on the process), a kill in the middle of the copy, and
// `setup --rollback` taking the installation back to what it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace qd::testing {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kOld = 1700000000;
constexpr int64_t kNew = 1750000000;

void WriteFileAt(const fs::path& file, const std::string& bytes, int64_t modified) {
  WriteFileText(file, bytes);
  fs::last_write_time(file,
                      fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(modified))));
}

// Every file below the folder with its bytes and time, every folder by name.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
    out[fs::relative(e.path(), folder).string()] =
        e.is_directory()
            ? "(folder)"
            : ReadFileText(e.path()) + " @" + std::to_string(e.last_write_time().time_since_epoch().count());
  return out;
}

class DeployProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = root_.path() / "prefix";
    package_ = prefix_ / "drive_c" / "Updates" / "Build 500";
    server_ = prefix_ / "drive_c" / "Server";
    fs::create_directories(package_);
    fs::create_directories(prefix_ / "drive_c" / "Tools");
    fs::create_directories(server_ / "RazeruzIre" / "SPTemplates");
    WriteFileText(prefix_ / "system.reg",
                  "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire]\r\n"
                  "\"BrinmorPath\"=\"C:\\\\Server\"\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire\\plenora\\1.0]\r\n"
                  "\"InstallDir\"=\"C:\\\\Tools\"\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full]\r\n"
                  "\"Release\"=dword:0006040e\r\n");
    WriteFileText(server_ / "brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=482\r\n");
    WriteFileText(package_ / "setup.ini", "[Options]\r\nProductName=Kelli\r\n");
    std::error_code ec;
    fs::create_hard_link(QD_SETUP_PROGRAM, package_ / "setup", ec);
    if (ec) fs::copy_file(QD_SETUP_PROGRAM, package_ / "setup");
  }

  // Starts the package's setup silently (or with other arguments); a file-size limit in
  // bytes when given, with the signal for it ignored so that writes fail instead.
  pid_t Start(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("QD_", 0) != 0) env.push_back(*e);
    env.push_back("QD_PREFIX=" + prefix_.string());
    env.push_back("QD_UI=unattended");
    env.push_back("QD_UI_ANSWERS=" + answers_);
    env.push_back("QD_UI_TRANSCRIPT=" + (root_.path() / "transcript.txt").string());
    env.push_back("QD_EVENTLOG_FILE=" + (root_.path() / "setup.log").string());
    std::vector<std::string> args = {(package_ / "setup").string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string output = (root_.path() / "stdout.txt").string();
    const std::string errors = (root_.path() / "stderr.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      if (fileSizeLimit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    return pid;
  }

  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  int Run(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
    return Wait(Start(arguments, fileSizeLimit));
  }

  // The run's undo journal, beside the log file.
  fs::path Journal() {
    for (const fs::directory_entry& e : fs::directory_iterator(root_.path()))
      if (e.path().extension() == ".journal") return e.path();
    return {};
  }

  TempFolder root_{"qd-setup-deploy"};
  fs::path prefix_, package_, server_;
  std::string answers_ = "/dev/null";
};

// A file the process may not write is not replaced: its backup is renamed back, so the
// installation keeps every file it had; the run ends with the summary naming it and status 3,
// and the rollback leaves the installation as it was.
TEST_F(DeployProgramTest, AFileThatCannotBeWrittenIsReportedAndRolledBack) {
  WriteFileAt(server_ / "big.dll", std::string(100000, 'o'), kOld);
  WriteFileAt(package_ / "Server" / "big.dll", std::string(300000, 'n'), kNew);
  WriteFileAt(package_ / "Server" / "small.txt", "small", kNew);
  const auto before = Snapshot(server_);

  EXPECT_EQ(Run({"/mode", "0"}, 200000), 3);
  // Mode 0 shows no closing message: the problems are in the log and the summary's count.
  std::string log = ReadFileText(root_.path() / "setup.log");
  EXPECT_NE(log.find("File not copied: C:\\Server\\big.dll"), std::string::npos) << log;
  // The failure ends the copying of its folder: the file after it is not copied either.
  EXPECT_NE(log.find("File not copied: C:\\Server\\small.txt"), std::string::npos);
  EXPECT_NE(ReadFileText(root_.path() / "stdout.txt").find("  files not copied: 2\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(server_ / "small.txt"));
  // big.dll is back under its name (no backup, no partial copy left beside it).
  EXPECT_EQ(Snapshot(server_), before);

  ASSERT_FALSE(Journal().empty());
  EXPECT_EQ(Run({"--rollback", Journal().string()}), 0) << ReadFileText(root_.path() / "stdout.txt");
  EXPECT_EQ(Snapshot(server_), before);
  // The rollback's actions are in the log too.
  log = ReadFileText(root_.path() / "setup.log");
  EXPECT_NE(log.find("PxSetup.RollBack, The run was undone."), std::string::npos) << log;
}

// Killed in the middle of the copy, every installed file is its old or its new version,
// never part of one; the rollback restores the installation byte for byte.
TEST_F(DeployProgramTest, AKillInTheMiddleOfTheCopyLeavesWholeFilesAndRollsBack) {
  constexpr int kFiles = 60;
  auto Old = [](int i) { return std::string(1 << 20, static_cast<char>('a' + i % 26)); };
  auto New = [](int i) { return std::string(2 << 20, static_cast<char>('A' + i % 26)); };
  auto Name = [](int i) { return "Part" + std::to_string(i / 10) + "/file" + std::to_string(i) + ".dll"; };
  for (int i = 0; i < kFiles; ++i) {
    if (i % 2 == 0) WriteFileAt(server_ / Name(i), Old(i), kOld);
    WriteFileAt(package_ / "Server" / Name(i), New(i), kNew);
  }
  const auto before = Snapshot(server_);

  pid_t pid = Start({"/mode", "0"});
  // Wait for the first file of the package to arrive, then kill the run.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(server_ / Name(1)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(pid, SIGKILL);
  ASSERT_EQ(Wait(pid), -SIGKILL) << "the run ended before it could be killed";

  int copied = 0;
  for (int i = 0; i < kFiles; ++i) {
    fs::path file = server_ / Name(i);
    if (!fs::exists(file)) continue;  // not written yet, or renamed to its backup
    std::string bytes = ReadFileText(file);
    EXPECT_TRUE(bytes == New(i) || (i % 2 == 0 && bytes == Old(i))) << Name(i) << ": " << bytes.size() << " bytes";
    copied += bytes == New(i);
  }
  EXPECT_GT(copied, 0);
  EXPECT_LT(copied, kFiles);

  ASSERT_FALSE(Journal().empty());
  EXPECT_EQ(Run({"--rollback", Journal().string()}), 0) << ReadFileText(root_.path() / "stdout.txt");
  EXPECT_EQ(Snapshot(server_), before);
}

// The answers file may hold the SQL password: the run warns on its error output (never in
// the log) when other users can read it, and says nothing when only its owner can.
TEST_F(DeployProgramTest, AnAnswersFileOthersCanReadIsWarnedAbout) {
  struct Case {
    fs::perms perms;
    bool warned;
  } cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write, false},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, true},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, true},
  };
  for (const Case& c : cases) {
    answers_ = (root_.path() / "answers.txt").string();
    WriteFileText(answers_, "the-sql-password\n");
    fs::permissions(answers_, c.perms);
    EXPECT_EQ(Run({"/mode", "0"}), 0);
    const std::string errors = ReadFileText(root_.path() / "stderr.txt");
    EXPECT_EQ(errors.find("the answers file " + answers_ + " can be read by other users") != std::string::npos,
              c.warned)
        << errors;
    EXPECT_EQ(ReadFileText(root_.path() / "setup.log").find("answers file"), std::string::npos);
  }
}

// The SQL password (an answer given to the login prompt) reaches no other process: a program
// the setup starts afterwards finds it neither in its own command line and environment nor
// in the setup's.
TEST_F(DeployProgramTest, TheSqlPasswordIsInNoStartedProgramsCommandLineOrEnvironment) {
  const std::string password = "Pw-4f1c9e-secret";
  answers_ = (root_.path() / "answers.txt").string();
  WriteFileText(answers_, "/Please enter the password*/ = " + password + "\n");
  fs::permissions(answers_, fs::perms::owner_read | fs::perms::owner_write);
  WriteFileText(package_ / "Scripts" / "pre" / "a.sql", "USE [Alpha01_Dat]\r\nSELECT 1\r\n");
  const fs::path seen = root_.path() / "seen.txt";
  WriteFileText(package_ / "dump.sh",
                "#!/bin/sh\ncat /proc/$$/cmdline /proc/$$/environ /proc/$PPID/cmdline "
                "/proc/$PPID/environ > '" +
                    seen.string() + "'\necho done >> '" + seen.string() + "'\n");
  fs::permissions(package_ / "dump.sh", fs::perms::owner_all);
  WriteFileText(package_ / "setup.ini", "[Options]\r\nProductName=Kelli\r\nExtAppEnd=dump.sh\r\n");

  EXPECT_EQ(Run({"/mode", "0"}), 3);  // the login fails: there is no SQL Server here
  const std::string transcript = ReadFileText(root_.path() / "transcript.txt");
  ASSERT_NE(transcript.find("Please enter the password"), std::string::npos) << transcript;
  const std::string text = ReadFileText(seen);
  ASSERT_NE(text.find("done"), std::string::npos) << "the program did not run";
  EXPECT_NE(text.find("QD_PREFIX="), std::string::npos);  // it did read the environments
  EXPECT_EQ(text.find(password), std::string::npos);
}

TEST_F(DeployProgramTest, RollbackOfAFileThatIsNoJournalChangesNothing) {
  WriteFileText(root_.path() / "other.txt", "new\t/etc/passwd\n");
  EXPECT_EQ(Run({"--rollback", (root_.path() / "other.txt").string()}), 64);
  EXPECT_NE(ReadFileText(root_.path() / "stdout.txt").find("Not a setup undo journal"), std::string::npos);
}

}  // namespace
}  // namespace qd::testing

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
    env.push_back("QD_UI_ANSWERS=/dev/null");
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
    pid_t pid = fork();
    if (pid == 0) {
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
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
};

// A file the process may not write is not replaced (its old version stays in the backup),
// the run ends with the summary naming it and status 3, and the rollback puts it back.
TEST_F(DeployProgramTest, AFileThatCannotBeWrittenIsReportedAndRolledBack) {
  WriteFileAt(server_ / "big.dll", std::string(100000, 'o'), kOld);
  WriteFileAt(package_ / "Server" / "big.dll", std::string(300000, 'n'), kNew);
  WriteFileAt(package_ / "Server" / "small.txt", "small", kNew);
  const auto before = Snapshot(server_);

  EXPECT_EQ(Run({"/mode", "0"}, 200000), 3);
  std::string transcript = ReadFileText(root_.path() / "transcript.txt");
  EXPECT_NE(transcript.find("File not copied: C:\\\\Server\\\\big.dll"), std::string::npos) << transcript;
  // The failure ends the copying of its folder: the file after it is not copied either.
  EXPECT_NE(transcript.find("File not copied: C:\\\\Server\\\\small.txt"), std::string::npos);
  EXPECT_FALSE(fs::exists(server_ / "small.txt"));
  EXPECT_FALSE(fs::exists(server_ / "big.dll"));  // renamed to its backup, then not copied
  bool backedUp = false;
  for (const fs::directory_entry& e : fs::directory_iterator(server_)) {
    std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".copy-"), std::string::npos) << name;  // no partial copy left behind
    if (name.rfind("big.dll_", 0) == 0) backedUp = ReadFileText(e.path()) == std::string(100000, 'o');
  }
  EXPECT_TRUE(backedUp);

  ASSERT_FALSE(Journal().empty());
  EXPECT_EQ(Run({"--rollback", Journal().string()}), 0) << ReadFileText(root_.path() / "stdout.txt");
  EXPECT_EQ(Snapshot(server_), before);
  // The rollback's actions are in the log too.
  std::string log = ReadFileText(root_.path() / "setup.log");
  EXPECT_NE(log.find("PxSetup.RollBack, Restored: " + (server_ / "big.dll").string()), std::string::npos) << log;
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

TEST_F(DeployProgramTest, RollbackOfAFileThatIsNoJournalChangesNothing) {
  WriteFileText(root_.path() / "other.txt", "new\t/etc/passwd\n");
  EXPECT_EQ(Run({"--rollback", (root_.path() / "other.txt").string()}), 64);
  EXPECT_NE(ReadFileText(root_.path() / "stdout.txt").find("Not a setup undo journal"), std::string::npos);
}

}  // namespace
}  // namespace qd::testing

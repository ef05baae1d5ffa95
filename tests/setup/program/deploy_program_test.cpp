// The built setup program copying a payload when things go wrong: a file it cannot
// write (a file-size limit on the process), a kill in the middle of the copy, and
// `setup --rollback` taking the installation back to what it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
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

// Every file and folder below the folder as lstat sees it: a file's bytes, mode and
// modification time to the nanosecond, a folder's mode, a link's target.
std::map<std::string, std::string> ExactSnapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    std::string state = std::string("mode ") + mode;
    if (S_ISDIR(st.st_mode)) state = "folder, " + state;
    else if (S_ISLNK(st.st_mode)) state = "link to " + fs::read_symlink(e.path()).string();
    else
      state += ", time " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ", " +
               std::to_string(st.st_size) + " bytes: " + ReadFileText(e.path());
    out[fs::relative(e.path(), folder).string()] = state;
  }
  return out;
}

// The entries in which two snapshots differ, one line each (short enough for a failure message).
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  auto Cut = [](const std::string& text) { return text.size() > 80 ? text.substr(0, 80) + "..." : text; };
  std::string out;
  for (const auto& [name, state] : before) {
    auto it = after.find(name);
    if (it == after.end()) out += "  missing: " + name + "\n";
    else if (it->second != state) out += "  changed: " + name + " (" + Cut(state) + " -> " + Cut(it->second) + ")\n";
  }
  for (const auto& [name, state] : after)
    if (!before.contains(name)) out += "  added: " + name + " (" + Cut(state) + ")\n";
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
    env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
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
  std::vector<std::string> extraEnv_;  // NAME=VALUE for the next runs

  // Back to a fresh fixture: nothing of an earlier run (journals, logs) is left.
  void Reset() {
    for (const fs::directory_entry& e : fs::directory_iterator(root_.path())) fs::remove_all(e.path());
    SetUp();
  }

  fs::path Tools() const { return prefix_ / "drive_c" / "Tools"; }

  // An update that does each kind of change: an installed file replaced with its backup, one
  // overwritten as the same version, new files in new folders, the customization folder moved
  // to its new name with a file replaced in it, an obsolete file and an obsolete folder
  // removed, the tools replaced, the build recorded. Modes and times differ from file to file.
  void WriteRealisticUpdate() {
    const fs::path payload = package_ / "Server";
    WriteFileAt(server_ / "a.dll", "installed a", kOld);
    fs::permissions(server_ / "a.dll", fs::perms(0755));
    WriteFileAt(payload / "a.dll", "package a, longer", kNew);
    WriteFileAt(server_ / "same.txt", "same", kNew);
    WriteFileAt(payload / "same.txt", "same", kNew);
    WriteFileAt(server_ / "Bin" / "b.dll", "installed b", kOld + 1);
    fs::permissions(server_ / "Bin" / "b.dll", fs::perms(0600));
    WriteFileAt(payload / "Bin" / "b.dll", "package b", kNew);
    WriteFileAt(server_ / "Bin" / "keep.cfg", "the operator's", kOld + 2);
    WriteFileAt(payload / "new.txt", "new", kNew);
    WriteFileAt(payload / "NewDir" / "n2.txt", "new 2", kNew);
    WriteFileAt(payload / "NewDir" / "Sub" / "n1.txt", "new 1", kNew);
    fs::remove_all(server_ / "RazeruzIre" / "SPTemplates");
    WriteFileAt(server_ / "RazeruzIre" / "CustomizedFiles" / "page.htm", "customized page", kOld + 3);
    WriteFileAt(server_ / "RazeruzIre" / "CustomizedFiles" / "mine.htm", "the customer's own", kOld + 4);
    WriteFileAt(payload / "RazeruzIre" / "SPTemplates" / "page.htm", "package page", kNew);
    WriteFileAt(server_ / "obsolete.txt", "obsolete", kOld + 5);
    WriteFileAt(server_ / "OldStuff" / "x.txt", "old x", kOld + 6);
    WriteFileAt(server_ / "OldStuff" / "Deep" / "y.txt", "old y", kOld + 7);
    fs::permissions(server_ / "OldStuff" / "Deep", fs::perms(0750));
    WriteFileAt(Tools() / "tool.exe", "installed tool", kOld + 8);
    WriteFileAt(package_ / "Tools" / "tool.exe", "package tool", kNew);
    WriteFileAt(package_ / "Tools" / "NewTool" / "t.dat", "tool data", kNew);
    WriteFileAt(server_ / "brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=482\r\n", kOld + 9);
    WriteFileText(package_ / "setup.ini",
                  "[Options]\r\nProductName=Kelli\r\nBuildNumber=500\r\n"
                  "FilesToDelete=<Server>\\obsolete.txt\r\nFoldersToDelete=<Server>\\OldStuff\r\n");
  }

  // The installation's folders as they are on the disk.
  std::map<std::string, std::string> Installation() {
    std::map<std::string, std::string> all;
    for (const auto& [name, state] : ExactSnapshot(server_)) all["Server/" + name] = state;
    for (const auto& [name, state] : ExactSnapshot(Tools())) all["Tools/" + name] = state;
    return all;
  }

  std::string Output() { return ReadFileText(root_.path() / "stdout.txt"); }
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
  // The rollback's lines are in the log too. The run renamed big.dll's backup back itself,
  // so the rollback finds nothing of it to restore.
  log = ReadFileText(root_.path() / "setup.log");
  EXPECT_EQ(log.find("PxSetup.RollBack, Restored: " + (server_ / "big.dll").string()), std::string::npos) << log;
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

// The run is stopped right after each of its file operations in turn (a journal write, a
// rename, a copy, a folder made, a delete) by the test seam of the file layer, as a kill
// would stop it; `setup --rollback` then brings back every installed file with its bytes,
// mode and modification time, and takes away everything the run added.
TEST_F(DeployProgramTest, AStopAfterAnyFileOperationIsRolledBackToTheInstallationBefore) {
  int operations = 0;
  for (int k = 1; k <= 300 && operations == 0; ++k) {
    SCOPED_TRACE("stopped after file operation " + std::to_string(k));
    Reset();
    WriteRealisticUpdate();
    const auto before = Installation();
    extraEnv_ = {"QD_TEST_STOP_AFTER_FILE_OPS=" + std::to_string(k)};
    const int status = Run({"/mode", "0"});
    extraEnv_.clear();
    if (status != -SIGKILL) {
      // The run has fewer operations than k: it ran to its end, and is rolled back whole.
      ASSERT_EQ(status, 0) << Output();
      ASSERT_NE(Installation(), before) << "the update changed nothing";
      operations = k - 1;
    }
    const fs::path journal = Journal();
    if (!journal.empty()) {
      EXPECT_EQ(Run({"--rollback", journal.string()}), 0) << Output();
    }
    EXPECT_EQ(Differences(before, Installation()), "") << "rollback:\n" << Output();
    if (HasFailure()) break;
  }
  // Each kind of change takes at least one operation and its journal line another.
  EXPECT_GT(operations, 20);
  std::printf("the update was stopped after each of its %d file operations\n", operations);
}

// A real kill from outside while a large file is being copied: the partial copy beside it is
// no installed file, and the rollback removes it with the rest of the run.
TEST_F(DeployProgramTest, AKillWhileALargeFileIsCopiedLeavesNoPartAfterTheRollback) {
  WriteRealisticUpdate();
  const std::string large(64 << 20, 'L');
  WriteFileAt(server_ / "a.dll", std::string(1 << 20, 'o'), kOld);
  WriteFileAt(package_ / "Server" / "a.dll", large, kNew);
  for (int i = 0; i < 8; ++i)
    WriteFileAt(package_ / "Server" / ("z" + std::to_string(i) + ".dll"), std::string(8 << 20, 'z'), kNew);
  const auto before = Installation();

  pid_t pid = Start({"/mode", "0"});
  // Waits for the partial copy of a.dll beside it, then kills the run.
  auto partial = [&] {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(server_, ec))
      if (e.path().filename().string().rfind(".a.dll.copy-", 0) == 0) return true;
    return false;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!partial() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  kill(pid, SIGKILL);
  ASSERT_EQ(Wait(pid), -SIGKILL) << "the run ended before it could be killed";
  std::printf("killed %s\n", partial() ? "with a partial copy of a.dll left beside it" : "after the copy of a.dll");

  // The installed a.dll is its old version, renamed to its backup, or the whole new one.
  if (fs::exists(server_ / "a.dll")) {
    const std::string bytes = ReadFileText(server_ / "a.dll");
    EXPECT_TRUE(bytes == large) << bytes.size() << " bytes";
  }
  ASSERT_FALSE(Journal().empty());
  EXPECT_EQ(Run({"--rollback", Journal().string()}), 0) << Output();
  EXPECT_EQ(Differences(before, Installation()), "") << Output();
}

// Mounts a small tmpfs on a folder for the life of the object; Mounted() says whether it could.
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& folder, const std::string& size) : folder_(folder) {
    fs::create_directories(folder);
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) mounted_ = true;
    else error_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string error_;
};

// The server folder is a file system of 4 MB that fills in the middle of the copy: no file is
// torn, the installed files not replaced are the old ones, the summary lists the files not
// copied, the exit status is 3, and the rollback restores the rest.
TEST_F(DeployProgramTest, AFileSystemThatFillsInTheMiddleOfTheCopy) {
  fs::remove_all(server_);
  SmallFileSystem small(server_, "4m");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs on the server folder (" << small.Error() << ")";
  fs::create_directories(server_ / "RazeruzIre" / "SPTemplates");
  WriteFileAt(server_ / "brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=482\r\n", kOld);
  WriteFileText(package_ / "setup.ini", "[Options]\r\nProductName=Kelli\r\nBuildNumber=500\r\n");
  const fs::path payload = package_ / "Server";
  // In the order of the copy: a.dll fits, big.dll does not, c.dll and d.dll are never reached.
  WriteFileAt(server_ / "a.dll", std::string(1 << 20, 'a'), kOld);
  WriteFileAt(payload / "a.dll", std::string(1 << 20, 'A'), kNew);
  WriteFileAt(server_ / "big.dll", std::string(1 << 20, 'b'), kOld);
  WriteFileAt(payload / "big.dll", std::string(3 << 20, 'B'), kNew);
  WriteFileAt(server_ / "c.dll", std::string(100000, 'c'), kOld);
  WriteFileAt(payload / "c.dll", std::string(100000, 'C'), kNew);
  WriteFileAt(payload / "d.dll", std::string(1000, 'D'), kNew);
  const auto before = Installation();

  EXPECT_EQ(Run({"/mode", "0"}), 3) << Output();
  const std::string log = ReadFileText(root_.path() / "setup.log");
  // The closing summary in the log names each of them.
  const size_t summary = log.find("The update could not do everything (3 problems):");
  ASSERT_NE(summary, std::string::npos) << log;
  for (const char* name : {"big.dll", "c.dll", "d.dll"})
    EXPECT_NE(log.find(std::string("- File not copied: C:\\Server\\") + name, summary), std::string::npos) << name;
  // with the reason, not only a pointer to the log
  EXPECT_NE(log.find("- File not copied: C:\\Server\\big.dll (There is not enough space on the disk.)", summary),
            std::string::npos)
      << log.substr(summary);
  EXPECT_NE(Output().find("  files not copied: 3\n"), std::string::npos) << Output();
  // Whole files only: the new a.dll, the old big.dll and c.dll under their names, nothing else.
  const auto after = ExactSnapshot(server_);
  EXPECT_EQ(ReadFileText(server_ / "a.dll"), std::string(1 << 20, 'A'));
  EXPECT_EQ(Installation().at("Server/big.dll"), before.at("Server/big.dll"));
  EXPECT_EQ(Installation().at("Server/c.dll"), before.at("Server/c.dll"));
  EXPECT_FALSE(fs::exists(server_ / "d.dll"));
  for (const auto& [name, state] : after) EXPECT_EQ(name.find(".copy-"), std::string::npos) << name;

  ASSERT_FALSE(Journal().empty());
  EXPECT_EQ(Run({"--rollback", Journal().string()}), 0) << Output();
  EXPECT_EQ(Differences(before, Installation()), "") << Output();
}

TEST_F(DeployProgramTest, RollbackOfAFileThatIsNoJournalChangesNothing) {
  WriteFileText(root_.path() / "other.txt", "new\t/etc/passwd\n");
  EXPECT_EQ(Run({"--rollback", (root_.path() / "other.txt").string()}), 64);
  EXPECT_NE(ReadFileText(root_.path() / "stdout.txt").find("Not a setup undo journal"), std::string::npos);
}

}  // namespace
}  // namespace qd::testing

// Rollback and the removal of obsolete items on a temporary installation: the journal
// taken back once and only once, only inside the installation's folders, only what the
// run wrote; obsolete items kept for the rollback; deletion entries that would reach
// beyond the installation refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "fs/file_access.h"
#include "platform/os/prefix.h"
#include "setup/core/px_setup.h"
#include "tests/setup/core/setup_fixture.h"
#include "tests/support/temp_folder.h"

namespace qd::testing {
namespace {

namespace fs = std::filesystem;

// Snapshot records modification times down to the nanosecond, so a restored file matches only if
// it gets its old time back.
constexpr int64_t kOld = 1700000000;  // an installed file's time
constexpr int64_t kNew = 1750000000;  // the package's time

// Builds an installation under the machine prefix and a folder beyond the prefix (beyond_),
// snapshots both trees, runs setup steps that write a journal, rolls back, and compares the
// snapshots.
class RollbackTest : public SetupFixture {
 public:  // the cases below reach the fixture through a reference
  using CommonFixture::root_;
  using SetupFixture::ReadWindowsFile;
  using SetupFixture::WriteWindowsFile;

  // The current folder is saved here because one test changes it and TearDown must put it back.
  void SetUp() override {
    SetupFixture::SetUp();
    saved_ = fs::current_path();
    fs::create_directories(Host("C:\\Server\\RazeruzIre\\SPTemplates"));  // migrated already
    fs::create_directories(root_ / "outside");
    // A folder outside the prefix, where refused journal lines would do harm if they were carried
    // out.
    beyond_ = std::make_unique<TempFolder>("qd-beyond");
    // An empty options file, so each case starts with no deletion lists unless it writes its own.
    WriteOptions("");
  }
  // Puts the current folder back first, so the base teardown does not run from a folder one case
  // picked.
  void TearDown() override {
    fs::current_path(saved_);
    beyond_.reset();
    SetupFixture::TearDown();
  }

  // A file with the host name given (no lookup without regard to case) and a time.
  static void HostFile(const fs::path& file, const std::string& text, int64_t modified) {
    // Sets whole seconds through from_sys, so the file's time is exactly the given count of
    // seconds.
    WriteFileText(file, text);
    fs::last_write_time(file,
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(modified))));
  }

  static fs::path Host(const std::string& windowsPath) { return os::ToHostPath(windowsPath); }

  // Every entry of the prefix outside the package folder and of the folder beyond the
  // prefix: content, mode and modification time of files, the target of links, the mode of folders.
  std::map<std::string, std::string> Snapshot() const {
    // Paths from beyond_ get the "beyond/" mark so both trees fit in one map without clashing
    // keys.
    std::map<std::string, std::string> out;
    Snapshot(root_, "", out);
    Snapshot(beyond_->path(), "beyond/", out);
    return out;
  }
  static void Snapshot(const fs::path& top, const std::string& mark, std::map<std::string, std::string>& out) {
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
      std::string rel = mark + fs::relative(it->path(), top).string();
      // The package folder, the registry file and the call record are left out, and
      // disable_recursion_pending keeps the walk out of drive_c/app, so only the installation's
      // own entries are compared.
      if (rel == "drive_c/app" || rel == "system.reg" || rel == "calls.txt") {
        it.disable_recursion_pending();
        continue;
      }
      // lstat describes a link itself rather than its target, so a link that becomes a folder
      // shows up as a change.
      struct stat st {};
      ::lstat(it->path().c_str(), &st);
      std::string mode = " mode " + std::to_string(st.st_mode);
      // A link is described by its target only; folders by their mode; files by text, mode and
      // time.
      if (S_ISLNK(st.st_mode)) out[rel] = "-> " + fs::read_symlink(it->path()).string();
      else if (S_ISDIR(st.st_mode)) out[rel] = "(folder)" + mode;
      else
        out[rel] = ReadFileText(it->path()) + mode + " @" + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec);
    }
  }

  // An update of the server and tools folders: a backup, a new file, a new folder, a file
  // with the package's time, and obsolete items.
  void PrepareUpdate() {
    // a.dll is older than the package's copy and same.txt carries the package's time, so the two
    // take different paths through the copy step.
    WriteWindowsFile("C:\\Server\\a.dll", "installed a", kOld);
    WriteWindowsFile("C:\\Server\\same.txt", "same", kNew);
    WriteWindowsFile("C:\\Server\\old.txt", "obsolete file", kOld);
    WriteWindowsFile("C:\\Server\\OldFolder\\inside.txt", "obsolete folder", kOld);
    // A mode of 0640 on the obsolete file lets the snapshot check that the rollback restores its
    // mode too.
    fs::permissions(Host("C:\\Server\\old.txt"), fs::perms(0640));
    WriteWindowsFile("C:\\Tools\\t.exe", "installed t", kOld);
    WriteWindowsFile("C:\\app\\Server\\a.dll", "package a", kNew);
    WriteWindowsFile("C:\\app\\Server\\same.txt", "same", kNew);
    WriteWindowsFile("C:\\app\\Server\\New\\n.dll", "package n", kNew);
    WriteWindowsFile("C:\\app\\Tools\\t.exe", "package t", kNew);
    WriteOptions("FilesToDelete=<Server>\\old.txt\r\nFoldersToDelete=<Server>\\OldFolder\r\n");
  }

  // Deletions run before the copies; the asserts at the end prove the run changed the tree, so a
  // later equal snapshot can only come from the rollback.
  void RunUpdate() {
    setup::ResetRecordedProblems();
    PxSetup setup;
    setup.Init();
    setup.DeleteFolders();
    ASSERT_TRUE(setup.DeleteFiles());
    ASSERT_TRUE(setup.SetupServerFiles("C:\\app", "C:\\Server", "C:\\Tools"));
    ASSERT_TRUE(setup.SetupToolsFiles("C:\\app", "C:\\Tools"));
    ASSERT_EQ(ReadWindowsFile("C:\\Server\\New\\n.dll"), "package n");
    ASSERT_FALSE(fs::exists(Host("C:\\Server\\old.txt")));
    ASSERT_FALSE(fs::exists(Host("C:\\Server\\OldFolder")));
  }

  // Appends raw lines to the closed journal, entries a run never wrote.
  static void AppendToJournal(const std::string& journal, const std::string& lines) {
    std::ofstream(journal, std::ios::app) << lines;
  }

  // Builds a size, a tab and seconds.nanoseconds padded to nine digits: a 6-byte file at second 10
  // plus 5 ns gives "6\t10.000000005".
  static std::string Stamp(const fs::path& file) {
    struct stat st {};
    ::lstat(file.c_str(), &st);
    char ns[16];
    std::snprintf(ns, sizeof ns, "%09ld", static_cast<long>(st.st_mtim.tv_nsec));
    return std::to_string(st.st_size) + "\t" + std::to_string(st.st_mtim.tv_sec) + "." + ns;
  }

  fs::path saved_;
  std::unique_ptr<TempFolder> beyond_;
  // Filled by a case's before step, so its expected step can say that the tree must stay exactly
  // as the run left it.
  std::map<std::string, std::string> after_run_;
  std::map<std::string, std::string> expected_;
};

// Each case: an installation, a run (real or written through the journal's writer), what
// happens before the rollback, and the tree, status and report lines the rollback ends with.
TEST_F(RollbackTest, RollbackCases) {
  using Step = std::function<void(RollbackTest&)>;
  // status is the value RollBack must return, compared as it stands.
  struct Case {
    const char* what;
    Step install;
    Step run;                                                               // the journal is the run's current one
    std::function<void(RollbackTest&, const std::string& journal)> before;  // after the run
    int status;
    std::vector<std::string> reported;  // "<C>": C:\Server's host path, "<O>": the folder beyond the prefix
    Step expected;                      // changes the rollback keeps, into expected_
    // When set, a second rollback must report "rolled back already", remove nothing and leave the
    // tree unchanged.
    bool twice = false;
  };
  const Step update = [](RollbackTest& t) { t.RunUpdate(); };
  const std::vector<Case> cases = {
      {"an update with obsolete items, rolled back twice",
       [](RollbackTest& t) { t.PrepareUpdate(); },
       update,
       {},
       0,
       {"Restored: <C>/a.dll", "Restored: <C>/old.txt", "Restored: <C>/OldFolder", "Removed: <C>/New/n.dll",
        "Removed: <C>/New", "The run was undone."},
       {},
       true},
      {"case twins restored to their own names",
       [](RollbackTest& t) {
         // Two host files whose names differ only in case; a lookup that folds case would merge
         // them.
         const fs::path folder = t.Host("C:\\Server") / "Twins";
         HostFile(folder / "a.dll", "lower twin", kOld);
         HostFile(folder / "A.DLL", "upper twin, longer", kOld + 1);
         t.WriteWindowsFile("C:\\app\\Server\\Twins\\a.dll", "package", kNew);
       },
       [](RollbackTest& t) {
         // Both twins backed up, then the package's file written under the one name.
         const std::string folder = (t.Host("C:\\Server") / "Twins").string();
         // Writes the journal as a run would: the installation folder, then a backup of each twin
         // under its own name, the second with _2.
         setup::JournalInstallationFolder(folder);
         for (std::string name : {"a.dll", "A.DLL"}) {
           std::string backup = folder + "/a.dll_2026-12-13_14.05.09" + (name == "a.dll" ? "" : "_2") + ".bak";
           setup::JournalBackup(folder + "/" + name, backup);
           fs::rename(folder + "/" + name, backup);
         }
         const fs::path package = t.Host("C:\\app\\Server\\Twins\\a.dll");
         // The created file is journaled before the copy, and the copy takes the package's time,
         // as a copy step would.
         setup::JournalCreatedFile(folder + "/a.dll", package.string());
         fs::copy_file(package, folder + "/a.dll");
         fs::last_write_time(folder + "/a.dll", fs::last_write_time(package));
       },
       {},
       0,
       {"Removed: <C>/Twins/a.dll", "Restored: <C>/Twins/A.DLL", "Restored: <C>/Twins/a.dll"},
       {}},
      {"a new file changed after the run is left and reported",
       [](RollbackTest& t) { t.PrepareUpdate(); },
       update,
       [](RollbackTest& t, const std::string&) { t.WriteWindowsFile("C:\\Server\\New\\n.dll", "edited", kNew); },
       3,
       {"Not restored: <C>/New/n.dll (changed since the run wrote it; left as it is)",
        "Not restored: <C>/New (the folder holds files this run did not create)", "Restored: <C>/a.dll"},
       [](RollbackTest& t) {
         // The edited n.dll and its folder stay, so expected_ takes their live mode and time in
         // place of the removal.
         struct stat st {};
         ::lstat(t.Host("C:\\Server\\New").c_str(), &st);
         t.expected_["drive_c/Server/New"] = "(folder) mode " + std::to_string(st.st_mode);
         ::lstat(t.Host("C:\\Server\\New\\n.dll").c_str(), &st);
         t.expected_["drive_c/Server/New/n.dll"] = "edited mode " + std::to_string(st.st_mode) + " @" +
                                                   std::to_string(st.st_mtim.tv_sec) + "." +
                                                   std::to_string(st.st_mtim.tv_nsec);
       }},
      {"lines naming paths outside the installation are refused",
       [](RollbackTest& t) {
         t.PrepareUpdate();
         WriteFileText(t.beyond_->path() / "victim.txt", "victim");
         WriteFileText(t.beyond_->path() / "evil.txt", "evil");
         fs::create_directories(t.beyond_->path() / "tree");
       },
       update,
       [](RollbackTest& t, const std::string& journal) {
         // Forged lines: a backup that would put evil.txt over victim.txt, new entries for both
         // outside files with their true stamps so only the path check can refuse them, an outside
         // folder and root, and a folder name with control characters.
         const std::string out = t.beyond_->path().string();
         AppendToJournal(journal, "backup\t" + out + "/victim.txt\t" + out + "/evil.txt\n" + "new\t" + out +
                                      "/victim.txt\t" + Stamp(out + "/victim.txt") + "\n" + "folder\t" + out +
                                      "/tree\n" + "root\t" + out + "\n" + "new\t" + out + "/evil.txt\t" +
                                      Stamp(out + "/evil.txt") + "\n" + "folder\t" + out + "/\x1b]2;title\a\n");
       },
       3,
       {"Refused: new <O>/evil.txt", "Refused: folder <O>/\\x1b]2;title\\x07 (outside",
        "Refused: folder <O>/tree (outside the installation's folders named in the journal)",
        "Refused: backup <O>/victim.txt <O>/evil.txt", "Not restored: <O> (refused: an installation folder must be",
        "Restored: <C>/a.dll", "Restored: <C>/old.txt"},
       {}},
      {"lines holding .. or passing a link are refused",
       [](RollbackTest& t) {
         // C:\Server\lnk is a link to a folder inside the prefix but outside the installation.
         t.PrepareUpdate();
         WriteFileText(t.root_ / "outside" / "victim.txt", "victim");
         fs::create_directory_symlink(t.root_ / "outside", t.Host("C:\\Server\\lnk"));
       },
       update,
       [](RollbackTest& t, const std::string& journal) {
         // One forged entry climbs out with "..", the other goes through the link; both carry the
         // victim's true stamp.
         const std::string server = t.Host("C:\\Server").string();
         const std::string stamp = Stamp(t.root_ / "outside" / "victim.txt");
         AppendToJournal(journal, "new\t" + server + "/../../outside/victim.txt\t" + stamp + "\nnew\t" + server +
                                      "/lnk/victim.txt\t" + stamp + "\n");
       },
       3,
       {"Refused: new <C>/../../outside/victim.txt", "Refused: new <C>/lnk/victim.txt", "Restored: <C>/a.dll"},
       {}},
      {"a journal others may write is refused",
       [](RollbackTest& t) { t.PrepareUpdate(); },
       update,
       [](RollbackTest& t, const std::string& journal) {
         ::chmod(journal.c_str(), 0666);
         // The snapshot is taken after the chmod, so the expected tree is the one the run left;
         // the rollback must change nothing.
         t.after_run_ = t.Snapshot();
       },
       64,
       {"(others may write it)"},
       [](RollbackTest& t) { t.expected_ = t.after_run_; }},
  };
  // TearDown and SetUp between cases rebuild the prefix, so no case sees another's files or
  // journal.
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    c.install(*this);
    const std::map<std::string, std::string> before = Snapshot();
    c.run(*this);
    // The journal path is taken before CloseJournal, while the run still has it open.
    const std::string journal = setup::CurrentJournalPath();
    ASSERT_FALSE(journal.empty()) << c.what;
    setup::CloseJournal();
    // The run must have changed the tree, or getting the before snapshot back would prove nothing.
    ASSERT_NE(Snapshot(), before) << c.what;
    if (c.before) c.before(*this, journal);
    std::ostringstream report;
    EXPECT_EQ(setup::RollBack(journal, report), c.status) << c.what << "\n" << report.str();
    // Expected starts as the tree before the run; a case's expected step then adds the changes the
    // rollback keeps.
    expected_ = before;
    if (c.expected) c.expected(*this);
    EXPECT_EQ(Snapshot(), expected_) << c.what << "\n" << report.str();
    // Both marks are three characters long, so replace(at, 3, …) swaps each mark for its host
    // path.
    for (std::string line : c.reported) {
      for (auto [mark, path] : {std::pair{"<C>", Host("C:\\Server").string()}, {"<O>", beyond_->path().string()}})
        for (size_t at; (at = line.find(mark)) != std::string::npos;) line.replace(at, 3, path);
      EXPECT_NE(report.str().find(line), std::string::npos) << c.what << ": " << line << "\n" << report.str();
    }
    // Every line of the report is in the log too.
    std::istringstream lines(report.str());
    // Every report line must also appear in the log with the "PxSetup.RollBack, " prefix.
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(Logged("PxSetup.RollBack, " + line)) << line;
    if (c.twice) {
      std::ostringstream again;
      EXPECT_EQ(setup::RollBack(journal, again), setup::kRollbackComplete) << c.what << "\n" << again.str();
      EXPECT_EQ(again.str().find("Removed"), std::string::npos) << again.str();
      EXPECT_NE(again.str().find("rolled back already"), std::string::npos) << again.str();
      EXPECT_EQ(Snapshot(), expected_) << c.what << " (twice)\n" << again.str();
    }
  }
}

// A journal that belongs to another user is refused (checked where the test may give it away).
TEST_F(RollbackTest, AJournalOfAnotherUserIsRefused) {
  // The journal of a real run is handed to another owner; where chown is not allowed, the test is
  // skipped.
  PrepareUpdate();
  RunUpdate();
  const std::string journal = setup::CurrentJournalPath();
  setup::CloseJournal();
  if (::chown(journal.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give the journal to another user";
  const std::map<std::string, std::string> afterRun = Snapshot();
  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(journal, report), setup::kRollbackBadJournal);
  EXPECT_NE(report.str().find("(it belongs to another user)"), std::string::npos) << report.str();
  EXPECT_EQ(Snapshot(), afterRun);
}

// Journals that are not read at all: a FIFO in the journal's place (reading it would block),
// a link (to a device that never ends), a file over 256 MiB (sparse: refused by its size).
TEST_F(RollbackTest, AJournalThatIsNotARegularFileOfBoundedSizeIsRefused) {
  // One real run gives a journal folder; each bad journal is made beside it, tried, and removed
  // before the next.
  PrepareUpdate();
  RunUpdate();
  const std::string journal = setup::CurrentJournalPath();
  setup::CloseJournal();
  const std::map<std::string, std::string> afterRun = Snapshot();
  const fs::path folder = fs::path(journal).parent_path();
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* why;
  } cases[] = {
      {"fifo.journal", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "(not a regular file)"},
      {"zero.journal", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "symbolic links"},
      {"huge.journal",
       [&](const fs::path& p) {
         fs::copy_file(journal, p);
         // (256u << 20) + 1 = 268435457 bytes, one byte over the limit in the message; the resize
         // makes a sparse file, so it uses almost no disk.
         fs::resize_file(p, (256u << 20) + 1);
       },
       "(larger than 268435456 bytes)"},
  };
  for (const Case& c : cases) {
    const fs::path file = folder / c.name;
    c.make(file);
    std::ostringstream report;
    EXPECT_EQ(setup::RollBack(file.string(), report), setup::kRollbackBadJournal) << c.name;
    EXPECT_NE(report.str().find(c.why), std::string::npos) << report.str();
    EXPECT_EQ(Snapshot(), afterRun) << c.name;
    // Removing the file keeps the next case's snapshot equal to afterRun.
    fs::remove(file);
  }
}

// Whatever the umask, the .removed folder is the run's own and a rollback trusts it.
TEST_F(RollbackTest, TheRemovedFolderIsTheRunsOwnWhateverTheUmask) {
  PrepareUpdate();
  const std::map<std::string, std::string> before = Snapshot();
  // With umask 0, new entries would get the full mode asked for, yet the .removed folder must
  // still end up 0700.
  const mode_t saved = ::umask(0);
  RunUpdate();
  ::umask(saved);
  const std::string journal = setup::CurrentJournalPath();
  setup::CloseJournal();
  struct stat st {};
  // The .removed folder sits beside the journal, under the same name with its extension replaced.
  ASSERT_EQ(::lstat(fs::path(journal).replace_extension(".removed").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(journal, report), setup::kRollbackComplete) << report.str();
  EXPECT_EQ(Snapshot(), before) << report.str();
}

// Entries of the deletion lists that are no full path inside the machine prefix are not
// used; a link is removed as the link, whatever its spelling, and comes back by rollback.
TEST_F(RollbackTest, DeletionEntriesStayInsideTheInstallation) {
  // serverPath replaces the BrinmorPath value in system.reg; written in the registry's escaped
  // form, "C:\\Server" stands for C:\Server.
  struct Case {
    const char* what;
    std::string options;     // [Options] lines
    const char* serverPath;  // "BrinmorPath" of the registry
    const char* current;     // the current folder while the lists are handled
    std::vector<std::string> problems;
    bool linkRemoved;
  } cases[] = {
      {"an empty server folder",
       "FoldersToDelete=<Server>\\bin\r\nFilesToDelete=<Server>\\bin\\tool.exe\r\n",
       "",
       "C:\\work\\a\\b",
       {"Obsolete item not deleted: \\bin (not a full path)",
        "Obsolete item not deleted: \\bin\\tool.exe (not a full path)"},
       false},
      {"relative entries",
       "FoldersToDelete=..;..\\..;b\r\n",
       "C:\\\\Server",
       "C:\\work\\a\\b",
       {"Obsolete item not deleted: .. (not a full path)", "Obsolete item not deleted: ..\\.. (not a full path)",
        "Obsolete item not deleted: b (not a full path)"},
       false},
      {"dots in a full path and the host's drive",
       "FoldersToDelete=C:\\Server\\..\\work;Z:<work>\r\n",
       "C:\\\\Server",
       "C:\\",
       {"Obsolete item not deleted: C:\\Server\\..\\work (a full path holds no \".\" or \"..\")",
        "Obsolete item not deleted: Z:<work> (on the host's own file system)"},
       false},
      {"a link with a trailing separator",
       "FoldersToDelete=C:\\Server\\Linked\\\r\n",
       "C:\\\\Server",
       "C:\\",
       {},
       true},
      {"a link spelled otherwise", "FoldersToDelete=c:\\server\\LINKED\r\n", "C:\\\\Server", "C:\\", {}, true},
      {"a link with a slash", "FoldersToDelete=C:\\Server\\Linked/\r\n", "C:\\\\Server", "C:\\", {}, true},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // Rewrites the registry file before PxSetup is built, so Init reads this case's server folder.
    std::string registry = ReadFileText(root_ / "system.reg");
    const std::string server = "\"BrinmorPath\"=\"C:\\\\Server\"";
    registry.replace(registry.find(server), server.size(), std::string("\"BrinmorPath\"=\"") + c.serverPath + "\"");
    WriteFileText(root_ / "system.reg", registry);
    const std::string work = (root_ / "drive_c" / "work").string();
    // Puts the host path of C:\work in place of every <work>, six characters each, in options and
    // expected problems alike.
    auto placed = [&](std::string text) {
      for (size_t at; (at = text.find("<work>")) != std::string::npos;) text.replace(at, 6, work);
      return text;
    };
    WriteOptions(placed(c.options));
    // Decoys: C:\bin\tool.exe would be hit by an empty <Server>, the work file by relative entries
    // read from the current folder, and target.txt through the link.
    WriteWindowsFile("C:\\bin\\tool.exe", "a tool", kOld);
    WriteWindowsFile("C:\\work\\a\\b\\file.txt", "work", kOld);
    WriteFileText(beyond_->path() / "target.txt", "outside");
    fs::create_directory_symlink(beyond_->path(), Host("C:\\Server\\Linked"));
    // Relative entries would resolve against this folder, so its choice decides what a wrongly
    // used entry would reach.
    fs::current_path(Host(c.current));
    const std::map<std::string, std::string> before = Snapshot();

    PxSetup setup;
    setup.Init();
    setup.DeleteFolders();
    EXPECT_TRUE(setup.DeleteFiles()) << c.what;
    fs::current_path(saved_);
    EXPECT_EQ(ReadFileText(beyond_->path() / "target.txt"), "outside") << c.what;
    EXPECT_EQ(ReadWindowsFile("C:\\bin\\tool.exe"), "a tool") << c.what;
    EXPECT_EQ(ReadWindowsFile("C:\\work\\a\\b\\file.txt"), "work") << c.what;
    // A removed link is gone as a link, while target.txt beyond it stays, as checked above.
    EXPECT_EQ(!fs::is_symlink(Host("C:\\Server\\Linked")), c.linkRemoved) << c.what;
    std::vector<std::string> problems;
    for (const std::string& p : c.problems) problems.push_back(placed(p));
    EXPECT_EQ(setup::RecordedProblems(), problems) << c.what;
    // Each skipped entry is logged by one of the two deletion steps, with the text after the
    // problem's first ": ".
    for (const std::string& p : problems)
      EXPECT_TRUE(Logged("PxSetup.DeleteFolders, Skipped: " + p.substr(p.find(": ") + 2)) ||
                  Logged("PxSetup.DeleteFiles, Skipped: " + p.substr(p.find(": ") + 2)))
          << c.what << ": " << p;
    // Only a case that removed the link has something to roll back; rollback must bring the link
    // back and make the tree equal to before.
    if (!c.linkRemoved) continue;
    std::ostringstream report;
    EXPECT_EQ(setup::RollBack(setup::CurrentJournalPath(), report), setup::kRollbackComplete) << report.str();
    EXPECT_EQ(Snapshot(), before) << c.what << "\n" << report.str();
  }
}

// With the log (and so the journal and its .removed folder) on another file system, the
// obsolete items are copied there and deleted, and a rollback copies them back whole.
TEST_F(RollbackTest, ObsoleteItemsKeptOnAnotherFileSystemComeBackWhole) {
  const fs::path shm = "/dev/shm";
  struct stat prefixStat {
  }, shmStat{};
  // Skipped unless /dev/shm lies on a device other than the prefix's, since the test needs a
  // second file system.
  if (::stat(shm.c_str(), &shmStat) != 0 || ::stat(root_.c_str(), &prefixStat) != 0 ||
      shmStat.st_dev == prefixStat.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm beside " << root_;
  TempFolder logs("qd-logs");
  const fs::path logFolder = shm / logs.path().filename();
  fs::create_directories(logFolder);
  ::setenv("QD_EVENTLOG_FILE", (logFolder / "setup.log").c_str(), 1);
  WriteWindowsFile("C:\\Server\\Old\\inside.txt", "inside", kOld);
  // A distinct time, a relative link and a 0750 folder let the snapshot show that everything comes
  // back whole.
  WriteWindowsFile("C:\\Server\\Old\\Deeper\\deep.txt", "deep", kOld + 7);
  fs::create_symlink("inside.txt", Host("C:\\Server\\Old\\link"));
  fs::permissions(Host("C:\\Server\\Old\\Deeper"), fs::perms(0750));
  WriteWindowsFile("C:\\Server\\old.txt", "old", kOld);
  fs::permissions(Host("C:\\Server\\old.txt"), fs::perms(0600));
  WriteOptions("FoldersToDelete=<Server>\\Old\r\nFilesToDelete=<Server>\\old.txt\r\n");
  const std::map<std::string, std::string> before = Snapshot();
  PxSetup setup;
  setup.Init();
  setup.DeleteFolders();
  EXPECT_TRUE(setup.DeleteFiles());
  const std::string journal = setup::CurrentJournalPath();
  setup::CloseJournal();
  EXPECT_FALSE(fs::exists(Host("C:\\Server\\Old")));
  EXPECT_FALSE(fs::exists(Host("C:\\Server\\old.txt")));
  const fs::path removed = fs::path(journal).replace_extension(".removed");
  // The removed items are kept under .removed by drive letter and path, here C/Server/Old.
  EXPECT_EQ(ReadFileText(removed / "C" / "Server" / "Old" / "Deeper" / "deep.txt"), "deep");
  std::ostringstream report;
  EXPECT_EQ(setup::RollBack(journal, report), setup::kRollbackComplete) << report.str();
  ::unsetenv("QD_EVENTLOG_FILE");
  EXPECT_EQ(Snapshot(), before) << report.str();
  // After the rollback the .removed folder no longer exists.
  EXPECT_FALSE(fs::exists(removed));
  fs::remove_all(logFolder);
}

// A relative prefix is made absolute once: a later change of the current folder moves nothing.
TEST(MachinePrefixTest, RelativePrefixIsMadeAbsoluteWhenFirstRead) {
  const fs::path saved = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / ("qd-relative-prefix-" + std::to_string(::getpid()));
  fs::create_directories(folder / "elsewhere");
  const char* old = std::getenv("QD_PREFIX");
  const std::string previous = old ? old : "";
  // An empty prefix makes the next MachinePrefix read QD_PREFIX afresh.
  os::SetMachinePrefix({});
  fs::current_path(folder);
  ::setenv("QD_PREFIX", "rel/prefix", 1);
  // The first read turns rel/prefix into an absolute path under the current folder.
  const fs::path first = os::MachinePrefix();
  fs::current_path(folder / "elsewhere");
  const fs::path second = os::MachinePrefix();
  // The current folder and QD_PREFIX are restored before the checks, so a failing check leaves
  // neither changed.
  fs::current_path(saved);
  if (old) ::setenv("QD_PREFIX", previous.c_str(), 1);
  else ::unsetenv("QD_PREFIX");
  fs::remove_all(folder);
  EXPECT_EQ(first, folder / "rel" / "prefix");
  EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace qd::testing

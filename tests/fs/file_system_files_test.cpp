/*
 * Exercises CQdFileSystem's file and folder operations on Windows-style paths that FsFixture maps
 * onto a host folder. Host-only setups (symlinks, permission bits, /proc/self/mem) force the
 * failures. Raised errors are captured by RaisedBy and compared as numbers, library ones as kBase
 * plus an offset. Log lines, message boxes (boxes_) and dialog requests are read from fixture
 * captures. Most calls take a silent flag: with it a failure gives false or an empty result
 * instead of raising.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fs/file_system.h"
#include "platform/automation/safe_array.h"
#include "tests/fs/fs_fixture.h"

namespace qd::testing {
namespace {

// Library errors are this base plus an offset, for example kBase + 9005 for a path not found. The
// numbers 53 and 58 seen below are raised without the base.
constexpr int32_t kBase = -2147221504;

using FilesTest = FsFixture;

TEST_F(FilesTest, ExistenceChecksRaiseTheLibraryErrorsOrStayQuiet) {
  Write("C:\\app\\f.txt", "x");
  CQdFileSystem fs;
  // Both checks match names without case: "C:\\APP" and "c:\\app\\F.TXT" find what was written.
  EXPECT_TRUE(fs.CheckFolderExists("C:\\APP", false));
  EXPECT_TRUE(fs.CheckFileExists("c:\\app\\F.TXT", false));
  EXPECT_FALSE(fs.CheckFileExists("C:\\app\\missing.txt", false));
  // A missing file returns false without raising even when silent is false, whether or not its
  // folder exists. Only the folder cases below raise.
  EXPECT_FALSE(fs.CheckFileExists("C:\\nofolder\\missing.txt", false));

  struct Case {
    std::string path;
    bool folder;
    int32_t number;
    std::string text;
  } cases[] = {
      {"C:\\nope", true, kBase + 9005, "The path 'C:\\nope' was not found."},
      {"Q:\\", true, kBase + 9005, "The path 'Q:\\' was not found."},  // no such drive
  };
  for (const Case& c : cases) {
    // Picks the folder or file check by c.folder, so one case can be run both silently and loudly.
    auto call = [&](bool silent) {
      return c.folder ? fs.CheckFolderExists(c.path, silent) : fs.CheckFileExists(c.path, silent);
    };
    // Silent: false and nothing raised. Not silent: the same failure raises kBase + 9005 with the
    // path in the text.
    EXPECT_FALSE(call(true)) << c.path;
    ErrorInfo e = RaisedBy([&] { call(false); });
    EXPECT_EQ(e.number, c.number) << c.path;
    // The description is compared only when the case gives a text.
    if (!c.text.empty()) {
      EXPECT_EQ(e.description, c.text);
    }
  }
  // The raised failure also writes a line under CheckFolderExists.
  EXPECT_TRUE(Logged("CQdFileSystem.CheckFolderExists\t"));

  // A name no file can have does not exist: false without an error, silent or not.
  for (const std::string& name :
       std::vector<std::string>{"C:\\a<b.txt", "C:\\app\\a?.txt", "C:\\app\\*", "C:\\a|b", "C:\\a:b", " C:\\app\\f.txt",
                                "C:\\" + std::string(300, 'x')}) {
    // Reserved characters, wildcards, a leading space and a 300-character name all give false and
    // never raise.
    EXPECT_FALSE(fs.CheckFileExists(name, false)) << name;
    EXPECT_FALSE(fs.CheckFileExists(name, true)) << name;
  }
}

TEST_F(FilesTest, CreateFolderWalksThePath) {
  CQdFileSystem fs;
  // The trailing backslash is accepted and every missing level from C:\a down is created.
  EXPECT_TRUE(fs.CreateFolder("C:\\a\\b\\c\\"));
  EXPECT_TRUE(std::filesystem::is_directory(Host("C:\\a\\b\\c")));
  EXPECT_TRUE(fs.CreateFolder("C:\\a\\b\\c"));  // everything there already
  // A bare drive root, and a path whose leading space makes it unusable, both give false.
  EXPECT_FALSE(fs.CreateFolder("C:\\"));
  EXPECT_FALSE(fs.CreateFolder(" C:"));
  Write("C:\\a\\file", "x");
  EXPECT_FALSE(fs.CreateFolder("C:\\a\\file\\sub"));  // the last folder cannot be made
  // A reserved character fails the call and leaves nothing on disk.
  EXPECT_FALSE(fs.CreateFolder("C:\\a\\b<c"));
  EXPECT_FALSE(std::filesystem::exists(Host("C:\\a\\b<c")));
}

TEST_F(FilesTest, CopyFileOntoItselfCopiesNothing) {
  Write("C:\\app\\f.txt", "source");
  // Makes C:\alias a second path to the same host folder.
  std::filesystem::create_directory_symlink(Host("C:\\app"), Host("C:\\alias"));
  CQdFileSystem fs;
  // A change of case, a trailing backslash and a path through the symlink all name the source file
  // itself. Each copy is refused with false and the contents stay.
  for (std::string same : {"C:\\APP\\f.TXT", "c:\\app\\f.txt\\", "C:\\alias\\f.txt"}) {
    EXPECT_FALSE(fs.CopyFileFSO("C:\\app\\f.txt", same)) << same;
    EXPECT_EQ(Read("C:\\app\\f.txt"), "source") << same;
  }
  // An empty source gives false.
  EXPECT_FALSE(fs.CopyFileFSO("", "C:\\app\\g.txt"));
}

TEST_F(FilesTest, CopyFileReplacesAReadOnlyTargetAndCreatesFolders) {
  Write("C:\\src\\f.txt", "new");
  Write("C:\\dst\\f.txt", "old");
  SetAttributes("C:\\dst\\f.txt", os::FILE_ATTRIBUTE_READONLY);
  SetAttributes("C:\\src\\f.txt", os::FILE_ATTRIBUTE_HIDDEN | os::FILE_ATTRIBUTE_ARCHIVE);
  CQdFileSystem fs;
  // The read-only destination is replaced.
  EXPECT_TRUE(fs.CopyFileFSO("C:\\src\\f.txt", "C:\\dst\\f.txt"));
  EXPECT_EQ(Read("C:\\dst\\f.txt"), "new");
  // The copy takes the source's attributes (hidden and archive here) and does not keep the
  // destination's read-only flag.
  EXPECT_EQ(Attributes("C:\\dst\\f.txt"), os::FILE_ATTRIBUTE_HIDDEN | os::FILE_ATTRIBUTE_ARCHIVE);
  // Missing folders on the destination path are created first.
  EXPECT_TRUE(fs.CopyFileFSO("C:\\src\\f.txt", "C:\\deep\\er\\g.txt"));
  EXPECT_EQ(Read("C:\\deep\\er\\g.txt"), "new");
  // The log line gives the source and destination as "Source:x , Destination:y".
  EXPECT_TRUE(Logged("CQdFileSystem.CopyFileFSO, Source:C:\\src\\f.txt , Destination:C:\\dst\\f.txt"));

  Write("C:\\src\\w1.log", "1");
  Write("C:\\src\\w2.log", "2");
  std::filesystem::create_directories(Host("C:\\logs"));
  EXPECT_FALSE(fs.CopyFileFSO("C:\\src\\*.LOG", "C:\\logs\\"));  // wildcards: copied, reported false
  EXPECT_EQ(Read("C:\\logs\\w2.log"), "2");
}

TEST_F(FilesTest, AFailedCopyRaises9013AndKeepsTheSource) {
  Write("C:\\src\\f.txt", "keep me");
  Write("C:\\blocker", "a file where a folder should be");
  CQdFileSystem fs;
  struct Case {
    std::string source, destination;
  } cases[] = {
      {"C:\\src\\f.txt", "C:\\blocker\\f.txt"},
      {"C:\\src\\missing.txt", "C:\\dst\\missing.txt"},
      {"C:\\src\\f.txt", "C:\\dst\\bad|name.txt"},
  };
  for (const Case& c : cases) {
    // Each case fails for a different reason: the folder is really a file, the source is missing,
    // or the name holds '|'. All three raise kBase + 9013.
    ErrorInfo e = RaisedBy([&] { fs.CopyFileFSO(c.source, c.destination); });
    EXPECT_EQ(e.number, kBase + 9013) << c.destination;
    // rfind at position 0 is a prefix test. The text after ": " depends on the cause, so only the
    // part before it is fixed.
    EXPECT_EQ(e.description.rfind("The file '" + c.source + "' could not be copied to '" + c.destination + "': ", 0),
              0u)
        << e.description;
  }
  EXPECT_EQ(Read("C:\\src\\f.txt"), "keep me");
  // The failure is logged under basFileSystem, not CQdFileSystem, and carries a step number.
  EXPECT_TRUE(Logged("basFileSystem.CopyFileFSO, Source:C:\\src\\f.txt , Destination:C:\\blocker\\f.txt, @Line#"));
}

TEST_F(FilesTest, AFailedCopyKeepsTheFileItWouldReplace) {
  Write("C:\\dst\\f.txt", "old");
  Write("C:\\src\\folder\\x.txt", "x");
  // Opens as a file but fails on the first read.
  std::filesystem::create_symlink("/proc/self/mem", Host("C:\\src\\unreadable.txt"));
  CQdFileSystem fs;
  // A missing source, a folder given as the source, and a file that fails on read each raise 9013.
  for (std::string source : {"C:\\src\\missing.txt", "C:\\src\\folder", "C:\\src\\unreadable.txt"}) {
    ErrorInfo e = RaisedBy([&] { fs.CopyFileFSO(source, "C:\\dst\\f.txt"); });
    EXPECT_EQ(e.number, kBase + 9013) << source;
    EXPECT_EQ(Read("C:\\dst\\f.txt"), "old") << source;
    // Exactly one entry left in C:\dst means the old file survived and no partial or temporary
    // file was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("C:\\dst")), {}), 1) << source;
  }

  // A folder copy or backup over an existing folder keeps the file it failed to copy.
  Write("C:\\tree\\a.txt", "new a");
  std::filesystem::create_symlink("/proc/self/mem", Host("C:\\tree\\b.txt"));
  Write("C:\\copy\\b.txt", "old b");
  // The copy reports false because b.txt could not be read. a.txt is still copied.
  EXPECT_FALSE(fs.CopyFolder("C:\\tree", "C:\\copy", true, true));
  EXPECT_EQ(Read("C:\\copy\\b.txt"), "old b");
  // Two entries: the new a.txt and the untouched old b.txt, with nothing left over from the failed
  // file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("C:\\copy")), {}), 2);
}

TEST_F(FilesTest, BackupsGetATimestampedName) {
  // The clock is fixed so the postfix is known: "_2026-12-13_03.30.35.bak".
  FixClock(2026, 12, 13, 3, 30, 35);
  Write("C:\\app\\x.dll", "dll");
  Write("C:\\app\\data\\sub\\d.txt", "data");
  CQdFileSystem fs;
  EXPECT_EQ(fs.GetBackupPostfix(), "_2026-12-13_03.30.35.bak");

  std::string backup;
  EXPECT_TRUE(fs.BackupFile("C:\\app\\x.dll", backup));
  // A file backup goes into a Backup folder beside the file, with the postfix appended to the full
  // name.
  EXPECT_EQ(backup, "C:\\app\\Backup\\x.dll_2026-12-13_03.30.35.bak");
  EXPECT_EQ(Read(backup), "dll");

  std::string folderBackup;
  EXPECT_TRUE(fs.BackupFolder("C:\\app\\data\\", folderBackup));
  // A folder backup is a sibling of the folder, drops the trailing backslash, and holds its whole
  // subtree.
  EXPECT_EQ(folderBackup, "C:\\app\\data_2026-12-13_03.30.35.bak");
  EXPECT_EQ(Read("C:\\app\\data_2026-12-13_03.30.35.bak\\sub\\d.txt"), "data");

  std::string none;
  // On failure the backup name is left empty. A missing folder also gives false.
  EXPECT_FALSE(fs.BackupFile("C:\\app\\missing.dll", none));
  EXPECT_EQ(none, "");
  EXPECT_FALSE(fs.BackupFolder("C:\\nothing", none));
}

TEST_F(FilesTest, RenameRefusesExactlyReadOnly) {
  CQdFileSystem fs;
  struct Case {
    uint32_t attributes;
    bool renamed;
  } cases[] = {
      {os::FILE_ATTRIBUTE_READONLY, false},
      {os::FILE_ATTRIBUTE_READONLY | os::FILE_ATTRIBUTE_ARCHIVE, true},
      {os::FILE_ATTRIBUTE_ARCHIVE, true},
  };
  for (const Case& c : cases) {
    Write("C:\\r\\old.txt", "x");
    SetAttributes("C:\\r\\old.txt", c.attributes);
    if (c.renamed) {
      EXPECT_TRUE(fs.Rename("C:\\r\\old.txt", "C:\\r\\new.txt", false));
      EXPECT_EQ(Read("C:\\r\\new.txt"), "x");
      EXPECT_FALSE(Exists("C:\\r\\old.txt"));
    } else {
      // Not silent: read-only alone raises kBase + 9012. Silent: the same rename gives false, and
      // the file stays under its old name.
      EXPECT_EQ(RaisedBy([&] { fs.Rename("C:\\r\\old.txt", "C:\\r\\new.txt", false); }).number, kBase + 9012);
      EXPECT_FALSE(fs.Rename("C:\\r\\old.txt", "C:\\r\\new.txt", true));
      EXPECT_TRUE(Exists("C:\\r\\old.txt"));
    }
    // Owner permissions are added back before remove_all so the next case starts from an empty
    // folder. The error code keeps a failure there from throwing.
    std::error_code ec;
    std::filesystem::permissions(Host("C:\\r"), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(Host("C:\\r"));
  }
  // A rename writes lines under both RenameFile and Rename.
  EXPECT_TRUE(Logged("CQdFileSystem.RenameFile, Old: C:\\r\\old.txt New: C:\\r\\new.txt"));
  EXPECT_TRUE(Logged("CQdFileSystem.Rename, Old: C:\\r\\old.txt New: C:\\r\\new.txt"));
}

TEST_F(FilesTest, RenameNeverReplacesAndMovesFolders) {
  Write("C:\\r\\a.txt", "a");
  Write("C:\\r\\b.txt", "b");
  Write("C:\\r\\dir\\in.txt", "in");
  CQdFileSystem fs;
  // An existing target raises 58 and is never replaced; b.txt keeps its text.
  EXPECT_EQ(RaisedBy([&] { fs.Rename("C:\\r\\a.txt", "C:\\r\\b.txt", false); }).number, 58);
  EXPECT_EQ(Read("C:\\r\\b.txt"), "b");
  // A missing source raises 53, while an empty source only gives false.
  EXPECT_EQ(RaisedBy([&] { fs.Rename("C:\\r\\missing.txt", "C:\\r\\c.txt", false); }).number, 53);
  EXPECT_FALSE(fs.Rename("", "C:\\r\\c.txt", false));
  // A folder is moved with its contents.
  EXPECT_TRUE(fs.Rename("C:\\r\\dir", "C:\\r\\moved", false));
  EXPECT_EQ(Read("C:\\r\\moved\\in.txt"), "in");
}

TEST_F(FilesTest, DeletesAreForcedAndPermanent) {
  Write("C:\\d\\ro.txt", "x");
  SetAttributes("C:\\d\\ro.txt", os::FILE_ATTRIBUTE_READONLY);
  Write("C:\\d\\sub\\ro2.txt", "x");
  SetAttributes("C:\\d\\sub\\ro2.txt", os::FILE_ATTRIBUTE_READONLY);
  CQdFileSystem fs;
  // A read-only file is deleted without asking.
  EXPECT_TRUE(fs.DeleteFile("C:\\d\\ro.txt", false));
  EXPECT_FALSE(Exists("C:\\d\\ro.txt"));
  // A second, silent delete of the same file gives false because it is gone.
  EXPECT_FALSE(fs.DeleteFile("C:\\d\\ro.txt", true));
  EXPECT_FALSE(fs.DeleteFile("", false));

  std::string missing = "C:\\gone\\";
  // A missing folder still counts as deleted ("True"), and the name passed in is left as it was.
  EXPECT_EQ(fs.DeleteFolder(missing, false), "True");
  EXPECT_EQ(missing, "C:\\gone\\");
  std::string folder = "C:\\d\\";
  // After a real delete, the trailing backslash is removed from the name passed in.
  EXPECT_EQ(fs.DeleteFolder(folder, false), "True");
  EXPECT_EQ(folder, "C:\\d");
  EXPECT_FALSE(Exists("C:\\d"));
}

TEST_F(FilesTest, ListDeletionsStopAtTheFirstFailureWithAMessageBox) {
  Write("C:\\l\\a.txt", "a");
  Write("C:\\l\\b.txt", "b");
  Write("C:\\l\\f1\\x", "x");
  Write("C:\\l\\f2\\x", "x");
  CQdFileSystem fs;
  // Lists are split on ';'. An empty entry and a missing file are passed over without a box.
  EXPECT_TRUE(fs.DeleteFiles("C:\\l\\a.txt;;C:\\l\\missing.txt"));
  EXPECT_FALSE(Exists("C:\\l\\a.txt"));
  EXPECT_TRUE(fs.DeleteFolders("C:\\l\\f1;C:\\l\\f2\\"));
  EXPECT_FALSE(Exists("C:\\l\\f2"));
  EXPECT_TRUE(boxes_.empty());

  // Entries are not trimmed: a name no file can have is skipped like a missing one and the list goes on.
  Write("C:\\l\\c.txt", "c");
  Write("C:\\keep.txt", "k");
  // The wildcard entry "C:\l\*.txt" is passed over too, so c.txt survives. The second b.txt entry
  // is already gone and is also passed over.
  EXPECT_TRUE(fs.DeleteFiles("C:\\l\\a<b.txt; C:\\l\\b.txt;C:\\l\\*.txt;C:\\l\\b.txt"));
  EXPECT_FALSE(Exists("C:\\l\\b.txt"));
  EXPECT_TRUE(Exists("C:\\l\\c.txt"));
  EXPECT_TRUE(boxes_.empty());

  // A failing entry ends the list with the message box; the items before it stay deleted.
  EXPECT_FALSE(fs.DeleteFiles("C:\\l\\c.txt;C:\\;C:\\keep.txt"));
  EXPECT_FALSE(Exists("C:\\l\\c.txt"));
  EXPECT_TRUE(Exists("C:\\keep.txt"));
  ASSERT_EQ(boxes_.size(), 1u);
  // The box names the list method, the error text and its number, joined by CRLF.
  EXPECT_EQ(boxes_[0], "Error (DeleteFiles): File not found\r\nError Number: 53");
}

// Roots below the test's prefix only: the host root's spellings are covered by the root rule (paths_test).
TEST_F(FilesTest, RootsAreNeverDeleted) {
  Write("C:\\keep.txt", "c");
  Write("C:\\l\\f1\\x", "x");
  Write("C:\\l\\f2\\x", "x");
  Write("C:\\l\\a.txt", "a");
  Write("C:\\l\\b.txt", "b");
  WriteFileText((root_ / "unc/srv/share/keep.txt").string(), "s");
  CQdFileSystem fs;
  for (const std::string root : {"C:\\", "C:", "c:\\l\\..", "\\\\?\\C:\\", "\\\\srv\\share\\", "\\\\srv"}) {
    std::string folder = root;
    // Not silent: 53 is raised and nothing is removed.
    EXPECT_EQ(RaisedBy([&] { fs.DeleteFolder(folder, false); }).number, 53) << root;
    folder = root;
    // Silent: the folder delete gives "" and the file delete gives false.
    EXPECT_EQ(fs.DeleteFolder(folder, true), "") << root;
    EXPECT_FALSE(fs.DeleteFile(root, true)) << root;
  }
  EXPECT_TRUE(Exists("C:\\keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "unc/srv/share/keep.txt"));

  // In a list a root ends it like any failing entry; the entries before it are handled.
  EXPECT_FALSE(fs.DeleteFolders("C:\\l\\f1;C:\\;C:\\l\\f2"));
  EXPECT_FALSE(fs.DeleteFiles("C:\\l\\a.txt;\\\\srv\\share;C:\\l\\b.txt"));
  EXPECT_FALSE(Exists("C:\\l\\f1"));
  EXPECT_TRUE(Exists("C:\\l\\f2"));
  EXPECT_FALSE(Exists("C:\\l\\a.txt"));
  EXPECT_TRUE(Exists("C:\\l\\b.txt"));
  EXPECT_TRUE(Exists("C:\\keep.txt"));
  // One box per list, in call order.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Error (DeleteFolders): File not found\r\nError Number: 53");
  EXPECT_EQ(boxes_[1], "Error (DeleteFiles): File not found\r\nError Number: 53");
}

// Only an existing share gets new folders. A missing share or server is never created, at any
// depth.
TEST_F(FilesTest, CreateFolderNeverMakesAServerOrAShare) {
  std::filesystem::create_directories(root_ / "unc/srv/share");
  CQdFileSystem fs;
  struct Case {
    std::string path;
    bool created;
  } cases[] = {
      {"\\\\srv\\share\\new\\sub\\", true},  // an existing share
      {"\\\\srv\\other\\new\\", false},      // a share that is not there
      {"\\\\nobody\\share\\new\\", false},   // a server that is not there
      {"\\\\nobody\\share\\", false},       {"\\\\nobody\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs.CreateFolder(c.path), c.created) << c.path;
    EXPECT_EQ(std::filesystem::is_directory(Host(c.path)), c.created) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(root_ / "unc/srv/other"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "unc/nobody"));
}

TEST_F(FilesTest, FirstFileWithAttributeSearchesDepthFirst) {
  Write("C:\\t\\plain.txt", "x");
  Write("C:\\t\\a\\plain.txt", "x");
  Write("C:\\t\\a\\deep\\ro.txt", "x");
  Write("C:\\t\\b\\ro.txt", "x");
  SetAttributes("C:\\t\\a\\deep\\ro.txt", os::FILE_ATTRIBUTE_READONLY);
  SetAttributes("C:\\t\\b\\ro.txt", os::FILE_ATTRIBUTE_READONLY);
  CQdFileSystem fs;
  // Files in a folder are checked before its subfolders, and subfolders are searched in order, so
  // a\deep\ro.txt wins over b\ro.txt.
  EXPECT_EQ(fs.GetFirstFileWithAttribute("C:\\t", os::FILE_ATTRIBUTE_READONLY), "C:\\t\\a\\deep\\ro.txt");
  EXPECT_EQ(fs.GetFirstFileWithAttribute("C:\\t", os::FILE_ATTRIBUTE_HIDDEN), "");
  EXPECT_EQ(fs.GetFirstFileWithAttribute("C:\\none", os::FILE_ATTRIBUTE_READONLY), "");
  SetAttributes("C:\\t\\plain.txt", os::FILE_ATTRIBUTE_HIDDEN | os::FILE_ATTRIBUTE_READONLY);
  // The attribute test is a bit test: hidden plus read-only matches read-only. The top-level file
  // now wins, and the trailing backslash is accepted.
  EXPECT_EQ(fs.GetFirstFileWithAttribute("C:\\t\\", os::FILE_ATTRIBUTE_READONLY), "C:\\t\\plain.txt");
}

TEST_F(FilesTest, SortedFileNamesByTimeOrByCharacterCode) {
  struct File {
    const char* name;
    int hour;
  } files[] = {{"b.txt", 10}, {"a.txt", 12}, {"C.txt", 11}};
  for (const File& f : files) {
    Write(std::string("C:\\s\\") + f.name, "x");
    // The times lie 14, 13 and 12 hours back for b, C and a, so a is the newest and b the oldest.
    auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 - f.hour);
    std::filesystem::last_write_time(Host(std::string("C:\\s\\") + f.name), stamp);
  }
  Write("C:\\s\\sub\\ignored.txt", "x");
  CQdFileSystem fs;
  auto names = [](const Variant& v) {
    std::vector<std::string> out;
    const SafeArray& a = *v.AsArray();
    EXPECT_EQ(a.LBound(1), 1);
    for (int32_t i = a.LBound(1); i <= a.UBound(1); ++i) out.push_back(a.At(i).ToString());
    return out;
  };
  // Mode 2 sorts newest first: a.txt, C.txt, b.txt. The file in the subfolder is never listed.
  EXPECT_EQ(names(fs.GetFilesSortedArray("C:\\s", 2)), (std::vector<std::string>{"a.txt", "C.txt", "b.txt"}));
  // Mode 1 sorts by character code, so the upper-case "C.txt" comes before "a.txt".
  EXPECT_EQ(names(fs.GetFilesSortedArray("C:\\s", 1)), (std::vector<std::string>{"C.txt", "a.txt", "b.txt"}));
  // A missing folder gives an empty value and logs a line at step 1.
  EXPECT_TRUE(fs.GetFilesSortedArray("C:\\missing", 2).IsEmpty());
  EXPECT_TRUE(Logged("CQdFileSystem.GetFilesSortedArray, @Line#1"));

  std::vector<std::string> paths;
  EXPECT_TRUE(fs.GetFiles("C:\\s", paths));
  // GetFiles returns full paths in order without case, so C.txt comes last here.
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\s\\a.txt", "C:\\s\\b.txt", "C:\\s\\C.txt"}));
  EXPECT_FALSE(fs.GetFiles("C:\\missing", paths));
}

TEST_F(FilesTest, IsFileOpenSeesHandlesOfThisProcess) {
  Write("C:\\o\\f.txt", "x");
  CQdFileSystem fs;
  // Only open handles in this process are seen; the ifstream's handle lasts until its block ends.
  EXPECT_FALSE(fs.IsFileOpen("C:\\o\\f.txt"));
  {
    std::ifstream held(Host("C:\\o\\f.txt"));
    EXPECT_TRUE(fs.IsFileOpen("C:\\o\\f.txt"));
  }
  EXPECT_FALSE(fs.IsFileOpen("C:\\o\\f.txt"));
  EXPECT_FALSE(fs.IsFileOpen("C:\\o\\missing.txt"));
  // A folder and a missing file both give false.
  EXPECT_FALSE(fs.IsFileOpen("C:\\o"));
}

TEST_F(FilesTest, AreFilesTheSameByLengthOrByBytes) {
  Write("C:\\c\\a", "abc");
  Write("C:\\c\\b", "abd");
  Write("C:\\c\\c", "abc");
  Write("C:\\c\\long", "abcd");
  CQdFileSystem fs;
  // Without the byte check, equal length is enough. With it, "abc" and "abd" differ.
  EXPECT_TRUE(fs.AreFilesTheSame("C:\\c\\a", "C:\\c\\b", false));
  EXPECT_FALSE(fs.AreFilesTheSame("C:\\c\\a", "C:\\c\\b", true));
  EXPECT_TRUE(fs.AreFilesTheSame("C:\\c\\a", "C:\\c\\c", true));
  EXPECT_FALSE(fs.AreFilesTheSame("C:\\c\\a", "C:\\c\\long", false));
  // Different lengths, or a missing file, give false.
  EXPECT_FALSE(fs.AreFilesTheSame("C:\\c\\a", "C:\\c\\missing", false));
}

TEST_F(FilesTest, CopyFolderByFileClearsReadOnlySourcesAndCreatesFolders) {
  Write("C:\\p\\top.txt", "t");
  Write("C:\\p\\sub\\ro.txt", "r");
  SetAttributes("C:\\p\\sub\\ro.txt", os::FILE_ATTRIBUTE_READONLY);
  CQdFileSystem fs;
  fs.CopyFolderByFile("C:\\p", "C:\\q", true);
  EXPECT_EQ(Read("C:\\q\\top.txt"), "t");
  EXPECT_EQ(Read("C:\\q\\sub\\ro.txt"), "r");
  // The copy clears the read-only flag on the source file itself.
  EXPECT_EQ(Attributes("C:\\p\\sub\\ro.txt") & os::FILE_ATTRIBUTE_READONLY, 0u);

  fs.CopyFolderByFile("C:\\absent", "C:\\q", true);
  // A missing source is only logged, with the folder it looked for.
  EXPECT_TRUE(Logged("CQdFileSystem.CopyFolderByFile, Folder doesn't exist:C:\\absent"));
}

TEST_F(FilesTest, CopyFolderCopiesIntoANewFolderOrReportsFalse) {
  Write("C:\\f\\a.txt", "a");
  Write("C:\\f\\s\\b.txt", "b");
  CQdFileSystem fs;
  EXPECT_TRUE(fs.CopyFolder("C:\\f", "C:\\g", false, false));
  EXPECT_EQ(Read("C:\\g\\s\\b.txt"), "b");
  EXPECT_FALSE(fs.CopyFolder("C:\\nothing", "C:\\h", true, true));
  // Copying a folder into its own subfolder gives false.
  EXPECT_FALSE(fs.CopyFolder("C:\\f", "C:\\f\\s\\inside", true, false));  // a folder into itself
}

TEST_F(FilesTest, PermissionDeniedCountsAsExisting) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  Write("C:\\locked\\f.txt", "x");
  // Without the execute bit the folder's entries cannot be reached, yet the file is still reported
  // as existing.
  std::filesystem::permissions(Host("C:\\locked"),
                               std::filesystem::perms::owner_write | std::filesystem::perms::owner_read);
  CQdFileSystem fs;
  EXPECT_TRUE(fs.CheckFileExists("C:\\locked\\f.txt", false));
}

TEST_F(FilesTest, DialogsAskTheHandlerOrTheUnattendedAnswer) {
  std::vector<ui::PathDialogRequest> asked;
  // Answers folder requests with a padded path and cancels every file request.
  ui::SetPathDialogHandler([&](const ui::PathDialogRequest& r) -> std::optional<std::string> {
    asked.push_back(r);
    return r.kind == ui::PathDialogKind::Folder ? std::optional<std::string>(" C:\\chosen ") : std::nullopt;
  });
  CQdFileSystem fs;
  // Kind 3 gives "" without asking the handler.
  EXPECT_EQ(fs.GetFileNameDialog("Text|*.txt", "txt", 3, 0, "Title", "C:\\"), "");
  EXPECT_TRUE(asked.empty());
  // Kind 1 asks for a SaveFile dialog starting in the given folder. The handler's cancel gives "".
  EXPECT_EQ(fs.GetFileNameDialog("Text|*.txt", "txt", 1, 0, "Save as", "C:\\app"), "");  // cancelled
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, ui::PathDialogKind::SaveFile);
  EXPECT_EQ(asked[0].initialFolder, "C:\\app");
  // The folder answer comes back without its surrounding spaces.
  EXPECT_EQ(fs.GetFolderDialogEx(0, "Pick", "C:\\start", 0), "C:\\chosen");
  EXPECT_EQ(asked.back().initialFolder, "C:\\start");

  ui::SetPathDialogHandler({});
  ui::SetUnattendedPathAnswer("C:\\out\\report");
  // With no handler the unattended answer is used, and a file dialog appends the default extension
  // to it.
  EXPECT_EQ(fs.GetFileNameDialog("", "txt", 2, 0, "", ""), "C:\\out\\report.txt");
  EXPECT_EQ(fs.GetFolderDialog(0, "Folder"), "C:\\out\\report");
}

}  // namespace
}  // namespace qd::testing

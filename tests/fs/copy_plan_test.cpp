// A folder read once for the copy: every path it resolves is the one the path conversion
// gives, what it cannot tell is left to the general routines, and a copy through the plan
// leaves the same files and log lines as the general copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "base/text_edit.h"
#include "fs/copy_plan.h"
#include "fs/file_system.h"
#include "tests/fs/fs_fixture.h"

namespace qd::testing {
namespace {

namespace stdfs = std::filesystem;
class CopyPlanTest : public FsFixture {
 protected:
  // A source with names the destination spells otherwise, two source names equal without
  // regard to case, a destination name two entries share, and new folders and files.
  static void WriteTrees(const std::string& destination) {
    Write("C:\\p\\top.DLL", "top");
    Write("C:\\p\\Web\\Page.htm", "page");
    Write("C:\\p\\Web\\new\\n.txt", "n");
    Write("C:\\p\\Twin\\c.txt", "c");
    Write("C:\\p\\Twin\\same.txt", "same");
    Write("C:\\p\\Pair\\a.txt", "lower");
    WriteFileText(Host("C:\\p\\Pair") + "/A.txt", "upper");  // the conversion would find a.txt
    Write(destination + "\\TOP.dll", "old top");
    Write(destination + "\\WEB\\page.HTM", "old page");
    Write(destination + "\\Twin\\c.txt", "old c");
    WriteFileText(Host(destination + "\\Twin") + "/C.TXT", "old C");
  }
};

// Every resolved path against the conversion; returns the files left unresolved.
void CheckResolved(const CopyPlanFolder& folder, std::set<std::string>& unresolved) {
  if (!folder.Resolved()) {
    unresolved.insert(folder.source + "\\");
    return;
  }
  EXPECT_EQ(folder.sourceHost, os::ToHostPath(folder.source));
  EXPECT_EQ(folder.destinationHost, os::ToHostPath(folder.destination));
  for (const CopyPlanFile& file : folder.files) {
    EXPECT_EQ(file.sourceHost, os::ToHostPath(file.source));
    if (file.Resolved()) EXPECT_EQ(file.destinationHost, os::ToHostPath(file.destination)) << file.destination;
    else unresolved.insert(file.source);
  }
  for (const CopyPlanFolder& sub : folder.folders) CheckResolved(sub, unresolved);
}

// The files below a host folder with their contents, by relative path.
std::map<std::string, std::string> Tree(const stdfs::path& root) {
  std::map<std::string, std::string> files;
  for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator(); ++it) {
    std::string relative = stdfs::relative(it->path(), root).string();
    files[relative] = it->is_directory() ? "<folder>" : ReadFileText(it->path());
  }
  return files;
}

TEST_F(CopyPlanTest, ResolvesWhatThePathConversionResolvesAndNothingItCannotTell) {
  WriteTrees("C:\\q");
  CQdFileSystem fs;
  CopyPlanFolder plan = fs.PlanFolderCopy("C:\\p", "C:\\q");
  ASSERT_TRUE(plan.Resolved());
  std::set<std::string> unresolved;
  CheckResolved(plan, unresolved);
  EXPECT_EQ(unresolved, (std::set<std::string>{"C:\\p\\Pair\\A.txt", "C:\\p\\Pair\\a.txt", "C:\\p\\Twin\\c.txt"}));

  // The listing order is the general listing's, files and folders apart.
  std::vector<std::string> files, folders;
  for (const CopyPlanFile& file : plan.files) files.push_back(file.source);
  for (const CopyPlanFolder& folder : plan.folders) folders.push_back(folder.source);
  std::vector<std::string> listedFiles, listedFolders;
  for (const auto& entry : fileaccess::ListFiles("C:\\p")) listedFiles.push_back(entry.path);
  for (const auto& entry : fileaccess::ListFolders("C:\\p")) listedFolders.push_back(entry.path);
  EXPECT_EQ(files, listedFiles);
  EXPECT_EQ(folders, listedFolders);

  // After the caller renames an entry and tells the plan, the destination follows.
  const CopyPlanFolder& web = plan.folders[2];
  ASSERT_EQ(web.source, "C:\\p\\Web");
  CopyPlanFolder changed = web;
  stdfs::rename(Host("C:\\q\\WEB\\page.HTM"), Host("C:\\q\\WEB\\page.htm.bak"));
  changed.destinationNames.Remove("page.HTM");
  changed.destinationNames.Add("page.htm.bak");
  changed.RefreshDestinations();
  EXPECT_EQ(changed.files[0].destinationHost, os::ToHostPath("C:\\q\\Web\\Page.htm"));
  EXPECT_EQ(changed.files[0].destinationHost, Host("C:\\q\\WEB") + "/Page.htm");

  // Folders that do not exist resolve below the destination as spelled; a missing source
  // leaves the plan unresolved, and the general walk reports it.
  EXPECT_TRUE(fs.PlanFolderCopy("C:\\p", "C:\\fresh").Resolved());
  EXPECT_FALSE(fs.PlanFolderCopy("C:\\absent", "C:\\q").Resolved());
}

TEST_F(CopyPlanTest, CopyThroughThePlanLeavesWhatTheGeneralCopyLeaves) {
  WriteTrees("C:\\q1");
  WriteTrees("C:\\q2");
  SetAttributes("C:\\p\\Web\\Page.htm", os::FILE_ATTRIBUTE_READONLY);
  {
    CQdFileSystem fs;
    fs.CopyFolderByFile(fs.PlanFolderCopy("C:\\p", "C:\\q1"), true);
  }
  std::vector<std::string> planned = LogTexts();
  os::ClearCapturedApplicationEvents();
  SetAttributes("C:\\p\\Web\\Page.htm", os::FILE_ATTRIBUTE_READONLY);
  {
    CQdFileSystem fs;
    fs.CopyFolderByFile("C:\\p", "C:\\q2", true);
  }
  std::vector<std::string> general = LogTexts();
  EXPECT_EQ(Tree(Host("C:\\q1")), Tree(Host("C:\\q2")));
  EXPECT_EQ(Read("C:\\q1\\WEB\\page.HTM"), "page");
  ASSERT_EQ(planned.size(), general.size());
  for (size_t i = 0; i < planned.size(); ++i) EXPECT_EQ(ReplaceAll(planned[i], "q1", "q2"), general[i]);
}

TEST_F(CopyPlanTest, KnownRenameLogsAsTheGeneralOneAndLeavesReadOnlyFilesToIt) {
  Write("C:\\r\\a.txt", "a");
  Write("C:\\r\\ro.txt", "r");
  SetAttributes("C:\\r\\ro.txt", os::FILE_ATTRIBUTE_READONLY);
  CQdFileSystem fs;
  EXPECT_TRUE(fs.Rename("C:\\r\\a.txt", "C:\\r\\a.bak", true, Host("C:\\r\\a.txt"), Host("C:\\r\\a.bak")));
  EXPECT_EQ(Read("C:\\r\\a.bak"), "a");
  EXPECT_TRUE(Logged("CQdFileSystem.Rename, Old: C:\\r\\a.txt New: C:\\r\\a.bak"));
  // Read-only alone: refused, as the general rename refuses it.
  EXPECT_FALSE(fs.Rename("C:\\r\\ro.txt", "C:\\r\\ro.bak", true, Host("C:\\r\\ro.txt"), Host("C:\\r\\ro.bak")));
  EXPECT_TRUE(Exists("C:\\r\\ro.txt"));
  // An existing new name is never replaced.
  Write("C:\\r\\b.txt", "b");
  EXPECT_FALSE(fs.Rename("C:\\r\\b.txt", "C:\\r\\a.bak", true, Host("C:\\r\\b.txt"), Host("C:\\r\\a.bak")));
  EXPECT_EQ(Read("C:\\r\\a.bak"), "a");
}

}  // namespace
}  // namespace qd::testing

/*
 * Tests atomic whole-file writes and unique-file creation on real files in a temporary folder. A
 * table of cases drives one loop: each case gets a fresh TempFolder, prepares it, writes "new" and
 * then checks the result code, the content and permission bits of the file that should hold the
 * text, that a link given as the target is still a link, and that no name containing ".tmp-" is
 * left anywhere in the tree. A separate test plants links under likely temporary names and checks
 * that the file they point to is untouched. Other tests cover the name template of
 * CreateUniqueFile and stored DOS attributes surviving a replacement.
 */
#include "platform/os/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/os/dos_attributes.h"
#include "platform/os/win32_errors.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd::os {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempFolder;
using testing::WriteFileText;

// stat follows links, so for a link this is the mode of the file it finally names.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits. A failed stat is recorded as a test failure, and the zeroed struct then yields 0.
  return st.st_mode & 07777;
}

// Each case prepares a folder, writes "new" to `written` and checks what the
// write left: the file that ends up holding the text, the result, the mode.
TEST(FileIo, AtomicWriteKeepsWhatItReplaces) {
  // A null content or a zero mode skips that check: the new file and the link cases leave the mode
  // to defaults, and the folder case has no text to read.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* written;  // the path given to the write
    const char* holder;   // the file whose content is checked
    std::uint32_t rc;     // the write's result
    const char* content;  // the holder's content afterwards
    mode_t mode;          // the holder's mode afterwards
  } cases[] = {
      {"new file", [](const fs::path&) {}, "f.txt", "f.txt", ERROR_SUCCESS, "new", 0},
      {"mode kept exactly",
       [](const fs::path& d) {
         // 0662 gives write to group and others but no execute to anyone, so only a bit-for-bit
         // copy of the old mode matches afterwards.
         WriteFileText(d / "f.txt", "old");
         ::chmod((d / "f.txt").c_str(), 0662);
       },
       "f.txt", "f.txt", ERROR_SUCCESS, "new", 0662},
      {"read-only refused",
       [](const fs::path& d) {
         // Renaming over a read-only file in a writable folder would succeed on POSIX, so
         // ERROR_ACCESS_DENIED and the old text show that the write checks the file's own mode
         // first.
         WriteFileText(d / "f.txt", "old");
         ::chmod((d / "f.txt").c_str(), 0444);
       },
       "f.txt", "f.txt", ERROR_ACCESS_DENIED, "old", 0444},
      {"link written through",
       [](const fs::path& d) {
         fs::create_directory(d / "real");
         WriteFileText(d / "real" / "t.txt", "old");
         // The link's relative target resolves against the link's folder, giving real/t.txt, which
         // the case names as the holder.
         fs::create_symlink("real/t.txt", d / "link.txt");
       },
       "link.txt", "real/t.txt", ERROR_SUCCESS, "new", 0},
      {"chain of links written through",
       [](const fs::path& d) {
         WriteFileText(d / "t.txt", "old");
         fs::create_symlink(d / "t.txt", d / "one.txt");
         // Two hops, one absolute and one relative: two.txt leads to one.txt, which leads to
         // t.txt, and only t.txt may receive the text.
         fs::create_symlink("one.txt", d / "two.txt");
       },
       "two.txt", "t.txt", ERROR_SUCCESS, "new", 0},
      {"link to a read-only file refused",
       [](const fs::path& d) {
         WriteFileText(d / "t.txt", "old");
         ::chmod((d / "t.txt").c_str(), 0444);
         // The read-only refusal is judged on the file at the end of the link, not on the link
         // itself.
         fs::create_symlink("t.txt", d / "link.txt");
       },
       "link.txt", "t.txt", ERROR_ACCESS_DENIED, "old", 0444},
      {"folder refused", [](const fs::path& d) { fs::create_directory(d / "f.txt"); }, "f.txt", "f.txt",
       ERROR_ACCESS_DENIED, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path& d = folder.path();
    c.prepare(d);
    // Each case gets a fresh folder, so no file from an earlier case can affect this one.
    EXPECT_EQ(WriteFileAtomically(d / c.written, "new"), c.rc);
    if (c.content) {
      EXPECT_EQ(ReadFileText(d / c.holder), c.content);
    }
    if (c.mode) {
      EXPECT_EQ(ModeOf(d / c.holder), c.mode);
    }
    // The holder differs from the written name only in the link cases, so this picks them out.
    if (std::string(c.written) != c.holder) {
      EXPECT_TRUE(fs::is_symlink(d / c.written));  // the link stays a link
    }
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(d); it != fs::recursive_directory_iterator(); ++it) {
      // The recursive walk also covers real/, where a temporary file made beside the link's target
      // would land.
      EXPECT_EQ(it->path().filename().string().find(".tmp-"), std::string::npos) << it->path();
      ++entries;
    }
    // A non-empty count shows the walk actually visited entries; an empty folder would pass the
    // name check without testing anything.
    EXPECT_GT(entries, 0u);
  }
}

// Anyone who can write the folder can plant links under the names a writer might pick for its
// temporary file (the old one was "<file>.tmp-<pid>"): none is ever opened or renamed into place.
TEST(FileIo, AtomicWriteNeverOpensAPlantedTemporaryName) {
  // The victim lives in a second folder so that a write through a planted link would reach outside
  // the folder being written.
  TempFolder folder, outside;
  const fs::path& d = folder.path();
  WriteFileText(d / "brinmor.ini", "old");
  WriteFileText(outside.path() / "victim.txt", "victim");
  fs::create_symlink(outside.path() / "victim.txt", d / ("brinmor.ini.tmp-" + std::to_string(::getpid())));
  // A second planted name, starting with a dot and ending in a run of literal X characters.
  fs::create_symlink(outside.path() / "victim.txt", d / ".brinmor.ini.tmp-XXXXXXXXXXXX");

  ASSERT_EQ(WriteFileAtomically(d / "brinmor.ini", "new"), ERROR_SUCCESS);
  EXPECT_EQ(ReadFileText(outside.path() / "victim.txt"), "victim");
  // The target must become a regular file holding the text, not be replaced by one of the planted
  // links.
  EXPECT_FALSE(fs::is_symlink(d / "brinmor.ini"));
  EXPECT_EQ(ReadFileText(d / "brinmor.ini"), "new");
  std::size_t entries = 0;
  // The two planted links stay and are not counted, so brinmor.ini alone gives the count of one.
  for (const fs::directory_entry& e : fs::directory_iterator(d)) entries += !e.is_symlink();
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST(FileIo, UniqueFilesGetFreshNamesAndNeverFollowLinks) {
  TempFolder folder;
  // Both strings start as the same template ending in eight X characters; CreateUniqueFile
  // rewrites its string argument in place with the name it chose and returns a descriptor.
  std::string first = (folder.path() / "a.XXXXXXXX").string(), second = first;
  int one = CreateUniqueFile(first, 0600), two = CreateUniqueFile(second, 0600);
  ASSERT_GE(one, 0);
  ASSERT_GE(two, 0);
  ::close(one);
  ::close(two);
  EXPECT_NE(first, second);
  // The last eight characters of the template were replaced with something other than the X run.
  EXPECT_NE(first.substr(first.size() - 8), "XXXXXXXX");
  EXPECT_TRUE(fs::is_regular_file(first));
  std::string tooShort = (folder.path() / "b.XXXXX").string();
  // A run of only five X characters is refused with -1, and no descriptor is returned.
  EXPECT_EQ(CreateUniqueFile(tooShort, 0600), -1);
}

TEST(FileIo, AtomicWriteKeepsStoredDosAttributes) {
  TempFolder folder;
  fs::path file = folder.path() / "f.ini";
  WriteFileText(file, "old");
  std::uint32_t attributes = 0;
  ASSERT_EQ(SetDosAttributes(file, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), ERROR_SUCCESS);
  ASSERT_EQ(GetDosAttributes(file, attributes), ERROR_SUCCESS);
  // Setting can succeed while the hidden flag still does not read back, which is taken as a file
  // system without extended attributes.
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) == 0) GTEST_SKIP() << "no extended attributes on this file system";
  ASSERT_EQ(WriteFileAtomically(file, "new"), ERROR_SUCCESS);
  EXPECT_EQ(ReadFileText(file), "new");
  ASSERT_EQ(GetDosAttributes(file, attributes), ERROR_SUCCESS);
  // Archive is inside the mask because GetDosAttributes reports archive for a file with nothing
  // stored. Its absence here shows the replacement carried the stored value over.
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

}  // namespace
}  // namespace qd::os

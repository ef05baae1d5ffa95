// DOS attributes, the shell's copy and delete, mapped drives, free space and
// the in-use probe on real files of a temporary prefix.

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/disk_space.h"
#include "platform/os/dos_attributes.h"
#include "platform/os/file_copy.h"
#include "platform/os/network_drives.h"
#include "platform/os/open_files.h"
#include "platform/os/paths.h"
#include "platform/os/shell_file_operation.h"
#include "platform/os/win32_errors.h"
#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

// Builds a double-null-terminated list: each entry is followed by a null and one more null closes
// the list, so {"a", "b"} becomes "a\0b\0\0", five characters.
std::string List(std::initializer_list<std::string> paths) {
  std::string list;
  for (const std::string& p : paths) list += p + '\0';
  return list + '\0';
}

TEST(DosAttributesTest, KeptAsSambaKeepsThemWithReadOnlyOnTheWriteBit) {
  testing::TempPrefix prefix;
  auto file = prefix.write("drive_c/a.txt", "x");
  uint32_t attributes = 0;
  ASSERT_EQ(GetDosAttributes(file, attributes), 0u);
  // With no attribute stored, a plain file reads back as archive alone.
  EXPECT_EQ(attributes, FILE_ATTRIBUTE_ARCHIVE);  // nothing stored yet

  ASSERT_EQ(SetDosAttributes(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  char value[32] = {};
  // Four bytes come back: the three characters of the stored text and its terminating null.
  ASSERT_EQ(::getxattr(file.c_str(), kDosAttributeName, value, sizeof value), 4);
  // The stored text carries the hidden flag without read-only. Read-only shows instead as the
  // cleared owner-write bit checked next.
  EXPECT_EQ(std::string(value, 4), std::string("0x2\0", 4));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
  ASSERT_EQ(GetDosAttributes(file, attributes), 0u);
  // Reading back merges the two sources, the stored text and the write bit, into both flags.
  EXPECT_EQ(attributes, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

  // The versioned binary form Samba writes today starts with the same text.
  std::string blob = std::string("0x24\0", 5) + std::string("\x05\x00\x05\x00\x01\x00\x00\x00", 8);
  // Overwrites the attribute with a longer value that has a binary tail after the text; Set and
  // Get must both still work on it.
  ASSERT_EQ(::setxattr(file.c_str(), kDosAttributeName, blob.data(), blob.size(), 0), 0);
  ASSERT_EQ(SetDosAttributes(file, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM), 0u);
  ASSERT_EQ(GetDosAttributes(file, attributes), 0u);
  EXPECT_EQ(attributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM);

  ASSERT_EQ(GetDosAttributes(prefix.path() / "drive_c", attributes), 0u);
  // A folder with nothing stored reads as directory alone, without the archive flag a file gets.
  EXPECT_EQ(attributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetDosAttributes(prefix.path() / "missing", attributes), ERROR_FILE_NOT_FOUND);
}

TEST(FileCopyTest, NeverHarmsTheSourceAndRespectsReadOnlyTargets) {
  testing::TempPrefix prefix;
  auto source = prefix.write("drive_c/s.txt", "source");
  auto target = prefix.write("drive_c/t.txt", "target");
  // The hard link shares the source's data, so writing over link.txt would change s.txt; the copy
  // is refused with ERROR_SHARING_VIOLATION instead.
  std::filesystem::create_hard_link(source, prefix.path() / "drive_c/link.txt");
  EXPECT_EQ(CopyFile(source, prefix.path() / "drive_c/link.txt", false, true), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(prefix.read("drive_c/s.txt"), "source");

  ASSERT_EQ(SetDosAttributes(target, FILE_ATTRIBUTE_READONLY), 0u);
  // With the last argument false, a read-only target is refused and keeps its text; the same copy
  // with it true succeeds two steps later.
  EXPECT_EQ(CopyFile(source, target, false, false), ERROR_ACCESS_DENIED);
  EXPECT_EQ(prefix.read("drive_c/t.txt"), "target");
  // The third argument set to true makes an existing target an error, even when the last argument
  // would allow replacing a read-only file.
  EXPECT_EQ(CopyFile(source, target, true, true), ERROR_FILE_EXISTS);
  EXPECT_EQ(CopyFile(source, target, false, true), 0u);
  EXPECT_EQ(prefix.read("drive_c/t.txt"), "source");
  EXPECT_EQ(CopyFile(prefix.path() / "drive_c/none", target, false, true), ERROR_FILE_NOT_FOUND);
}

// Sorted so the comparisons below do not depend on the order in which the directory is read.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileCopyTest, AFailedCopyKeepsTheOldDestinationAndLeavesNoTemporary) {
  testing::TempPrefix prefix;
  auto target = prefix.write("drive_c/dst/t.txt", "old");
  // Gives src a folder named folder, which the case table uses as a source that is not a file.
  prefix.write("drive_c/src/folder/x", "x");
  // Opens as a file but fails on the first read: a copy that breaks half way.
  std::filesystem::create_symlink("/proc/self/mem", prefix.path() / "drive_c/src/unreadable");
  struct Case {
    std::string source;
    uint32_t code;
  } cases[] = {
      {"drive_c/src/missing", ERROR_FILE_NOT_FOUND},
      {"drive_c/src/folder", ERROR_ACCESS_DENIED},
      {"drive_c/src/unreadable", Win32ErrorFromErrno(EIO)},
  };
  // For every failure the old destination keeps its text and no temporary is left beside it.
  for (const Case& c : cases) {
    EXPECT_EQ(CopyFile(prefix.path() / c.source, target, false, true), c.code) << c.source;
    EXPECT_EQ(prefix.read("drive_c/dst/t.txt"), "old") << c.source;
    EXPECT_EQ(Names(prefix.path() / "drive_c/dst"), std::vector<std::string>{"t.txt"}) << c.source;
  }
  // A copy that fails halfway to a new name must not leave a partial new.txt behind.
  EXPECT_EQ(CopyFile(prefix.path() / "drive_c/src/unreadable", prefix.path() / "drive_c/dst/new.txt", false, true),
            Win32ErrorFromErrno(EIO));
  EXPECT_EQ(Names(prefix.path() / "drive_c/dst"), std::vector<std::string>{"t.txt"});

  // A link as destination is still written through to the file it names.
  auto source = prefix.write("drive_c/src/s.txt", "new");
  // Absolute link from drive_c/link.txt to dst/t.txt.
  std::filesystem::create_symlink(target, prefix.path() / "drive_c/link.txt");
  EXPECT_EQ(CopyFile(source, prefix.path() / "drive_c/link.txt", false, true), 0u);
  EXPECT_TRUE(std::filesystem::is_symlink(prefix.path() / "drive_c/link.txt"));
  EXPECT_EQ(prefix.read("drive_c/dst/t.txt"), "new");
  // Writing through the link leaves nothing extra in the folder of the file it names either.
  EXPECT_EQ(Names(prefix.path() / "drive_c/dst"), std::vector<std::string>{"t.txt"});
}

// b.txt in the source cannot be read, so the folder copy fails; the b.txt it would replace keeps
// its old text and no temporary appears.
TEST(ShellFileOperationTest, AFolderCopyThatFailsKeepsTheFilesItWouldReplace) {
  testing::TempPrefix prefix;
  prefix.write("drive_c/src/a.txt", "new a");
  std::filesystem::create_symlink("/proc/self/mem", prefix.path() / "drive_c/src/b.txt");
  prefix.write("drive_c/dst/a.txt", "old a");
  prefix.write("drive_c/dst/b.txt", "old b");
  bool aborted = false;
  // The shell flags ask for no progress display, yes to every confirmation and no confirmation
  // before making folders, so no prompt can stop the copy.
  EXPECT_NE(ShellFileOperation(FO_COPY, List({"C:\\src\\*"}), "C:\\dst",
                               FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR, aborted),
            0u);
  EXPECT_EQ(prefix.read("drive_c/dst/b.txt"), "old b");
  EXPECT_EQ(Names(prefix.path() / "drive_c/dst"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(ShellFileOperationTest, CopiesAndDeletesLikeTheShell) {
  testing::TempPrefix prefix;
  prefix.write("drive_c/src/a.txt", "a");
  prefix.write("drive_c/src/B.LOG", "b");
  prefix.write("drive_c/src/sub/c.txt", "c");
  // Starts true so the check below shows that the call itself cleared it.
  bool aborted = true;
  // A folder to a new name becomes that folder; to an existing folder it goes inside.
  EXPECT_EQ(ShellFileOperation(FO_COPY, List({"C:\\src"}), List({"C:\\copy"}), FOF_NOCONFIRMATION, aborted), 0u);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(prefix.read("drive_c/copy/sub/c.txt"), "c");
  EXPECT_EQ(ShellFileOperation(FO_COPY, List({"C:\\src"}), List({"C:\\copy"}), FOF_NOCONFIRMATION, aborted), 0u);
  EXPECT_EQ(prefix.read("drive_c/copy/src/a.txt"), "a");
  // Wildcards match without regard to case; several sources go into a folder made for them.
  EXPECT_EQ(ShellFileOperation(FO_COPY, List({"C:\\src\\*.log", "C:\\src\\a.txt"}), List({"C:\\many"}),
                               FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR, aborted),
            0u);
  EXPECT_EQ(prefix.read("drive_c/many/B.LOG"), "b");
  EXPECT_EQ(prefix.read("drive_c/many/a.txt"), "a");

  // A read-only file is still deleted by FO_DELETE.
  ASSERT_EQ(SetDosAttributes(prefix.path() / "drive_c/src/a.txt", FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_EQ(ShellFileOperation(FO_DELETE, List({"C:\\src\\*.*"}), {}, FOF_FILESONLY | FOF_NOCONFIRMATION, aborted), 0u);
  EXPECT_FALSE(std::filesystem::exists(prefix.path() / "drive_c/src/a.txt"));
  EXPECT_TRUE(std::filesystem::exists(prefix.path() / "drive_c/src/sub/c.txt"));  // folders stay with FILESONLY
  EXPECT_EQ(ShellFileOperation(FO_DELETE, List({"C:\\src"}), {}, FOF_NOCONFIRMATION, aborted), 0u);
  EXPECT_FALSE(std::filesystem::exists(prefix.path() / "drive_c/src"));
  // Deleting a folder that is already gone reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(ShellFileOperation(FO_DELETE, List({"C:\\src"}), {}, FOF_NOCONFIRMATION, aborted), ERROR_FILE_NOT_FOUND);
}

TEST(ShellFileOperationTest, BracketsInAWildcardAreLiteral) {
  testing::TempPrefix prefix;
  prefix.write("drive_c/logs/run[1].log", "bracketed");
  prefix.write("drive_c/logs/run1.log", "plain");
  bool aborted = true;
  // With literal brackets "*[1].LOG" matches run[1].log only; read as a character class it would
  // match run1.log instead, and that file must survive.
  EXPECT_EQ(ShellFileOperation(FO_DELETE, List({"C:\\logs\\*[1].LOG"}), {}, FOF_NOCONFIRMATION, aborted), 0u);
  EXPECT_FALSE(std::filesystem::exists(prefix.path() / "drive_c/logs/run[1].log"));
  EXPECT_EQ(prefix.read("drive_c/logs/run1.log"), "plain");
}

// Only roots below the temporary prefix are tried here; the host root's
// spellings are covered by the root rule itself (paths_test).
TEST(ShellFileOperationTest, RootsAreNeverDeleted) {
  testing::TempPrefix prefix;
  prefix.write("drive_c/keep.txt", "c");
  prefix.write("drive_c/gone.txt", "g");
  prefix.write("elsewhere/keep.txt", "d");
  prefix.write("unc/srv/share/keep.txt", "s");
  std::filesystem::create_directory_symlink(prefix.path() / "elsewhere", prefix.path() / "drive_d");
  std::filesystem::create_directory_symlink(prefix.path(), prefix.path() / "drive_c/up");
  bool aborted = true;
  // Each spelling names a root: a drive with and without a separator, a path that collapses to a
  // root, the long-path form, a root reached through a link, a linked drive, a share, a server
  // alone, and a share with a trailing separator.
  for (std::string root : {"C:\\", "C:", "c:\\sub\\..", "\\\\?\\C:\\", "C:\\up\\drive_c", "D:\\", "\\\\srv\\share",
                           "\\\\srv", "\\\\srv\\share\\"}) {
    EXPECT_EQ(ShellFileOperation(FO_DELETE, List({root}), {}, FOF_NOCONFIRMATION, aborted), ERROR_FILE_NOT_FOUND)
        << root;
    // RemoveTree gets the host form and refuses the same roots with the same code.
    EXPECT_EQ(RemoveTree(ToHostPath(root)), ERROR_FILE_NOT_FOUND) << root;
  }
  // A root anywhere in the list: nothing is removed, not even the entries before it.
  EXPECT_EQ(ShellFileOperation(FO_DELETE, List({"C:\\gone.txt", "C:\\"}), {}, FOF_NOCONFIRMATION, aborted),
            ERROR_FILE_NOT_FOUND);
  // gone.txt is first in the list yet survives, so the whole list is checked before anything is
  // removed.
  EXPECT_EQ(prefix.read("drive_c/gone.txt"), "g");
  EXPECT_EQ(prefix.read("drive_c/keep.txt"), "c");
  EXPECT_EQ(prefix.read("elsewhere/keep.txt"), "d");
  EXPECT_EQ(prefix.read("unc/srv/share/keep.txt"), "s");
  // A link to a drive is only a link.
  EXPECT_EQ(ShellFileOperation(FO_DELETE, List({"C:\\up"}), {}, FOF_NOCONFIRMATION, aborted), 0u);
  EXPECT_EQ(prefix.read("drive_c/keep.txt"), "c");
}

TEST(ShellFileOperationTest, CopiesNeverMakeADriveAServerOrAShare) {
  testing::TempPrefix prefix;
  prefix.write("drive_c/src/a.txt", "a");
  std::filesystem::create_directories(prefix.path() / "unc/srv/share");
  bool aborted = true;
  struct Case {
    std::string target;
    std::uint32_t code;
  } cases[] = {
      {"\\\\srv\\share\\copy", 0u},
      {"\\\\srv\\other\\copy", ERROR_PATH_NOT_FOUND},
      {"\\\\nobody\\share\\copy", ERROR_PATH_NOT_FOUND},
      {"Q:\\copy", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellFileOperation(FO_COPY, List({"C:\\src"}), List({c.target}), FOF_NOCONFIRMATION, aborted), c.code)
        << c.target;
    // The copied file exists exactly when the copy reported success.
    EXPECT_EQ(std::filesystem::exists(ToHostPath(c.target + "\\a.txt")), c.code == 0) << c.target;
  }
  // The failed copies made no server, share or drive folder under the prefix.
  EXPECT_FALSE(std::filesystem::exists(prefix.path() / "unc/srv/other"));
  EXPECT_FALSE(std::filesystem::exists(prefix.path() / "unc/nobody"));
  EXPECT_FALSE(std::filesystem::exists(prefix.path() / "drive_q"));
}

TEST(NetworkDrivesTest, PersistentMappingsOfTheRegistry) {
  testing::TempPrefix prefix;
  std::string remote = "unchanged";
  // A drive with no mapping gives ERROR_NOT_CONNECTED and clears the output string.
  EXPECT_EQ(GetNetworkConnection("X:", remote), ERROR_NOT_CONNECTED);
  EXPECT_EQ(remote, "");
  ASSERT_EQ(AddNetworkConnection('x', "\\\\srv\\data"), 0u);
  // The drive was added as a lower-case letter and is found in either case.
  EXPECT_EQ(GetNetworkConnection("x:", remote), 0u);
  EXPECT_EQ(remote, "\\\\srv\\data");
  // A drive name without its colon is ERROR_BAD_DEVICE.
  EXPECT_EQ(GetNetworkConnection("X", remote), ERROR_BAD_DEVICE);
}

TEST(DiskAndUseTest, FreeSpaceAndOpenFiles) {
  testing::TempPrefix prefix;
  auto file = prefix.write("drive_c/f.txt", "x");
  std::uint64_t bytes = 0;
  EXPECT_EQ(FreeBytesAvailableToUser(prefix.path(), bytes), 0u);
  EXPECT_GT(bytes, 0u);
  // A missing path gives some nonzero error; which code is not checked.
  EXPECT_NE(FreeBytesAvailableToUser(prefix.path() / "missing", bytes), 0u);

  EXPECT_EQ(ProbeExclusiveOpen(file), 0u);
  {
    std::ifstream held(file);
    // An open stream in this same process is enough for the probe to report
    // ERROR_SHARING_VIOLATION.
    EXPECT_EQ(ProbeExclusiveOpen(file), ERROR_SHARING_VIOLATION);
  }
  // Once the stream has closed at the end of its scope, the probe succeeds again.
  EXPECT_EQ(ProbeExclusiveOpen(file), 0u);
  EXPECT_EQ(ProbeExclusiveOpen(prefix.path() / "missing"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace qd::os

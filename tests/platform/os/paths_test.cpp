/*
 * Tests how Windows-style paths map to host paths below a TempPrefix and back. Drive letters map
 * to drive_<letter> folders and Z: to the host root, UNC paths to unc/server/share, and the
 * long-path forms lose their prefix; "." and ".." collapse without climbing above a drive root or
 * a share. Existing components are found without regard to case against the real folders, missing
 * ones keep the spelling given, and changes to folders already cached must show in later lookups.
 * Further tests cover relative paths, ToWindowsPath, IsRootPath in many spellings and through
 * links, and the current directory.
 */
#include "platform/os/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

using testing::TempPrefix;

TEST(Paths, MapsWindowsFormsIntoThePrefix) {
  TempPrefix prefix;
  // Expected host paths are built from the prefix's own host path.
  const std::string p = prefix.path().string();
  // "C:\" maps to drive_c with no trailing slash, while "C:\a\" keeps its trailing slash; a path
  // that starts with "/" is taken as a host path and only has its backslashes turned into slashes.
  struct Case {
    const char* windows;
    std::string host;
  } cases[] = {
      {"C:\\x\\y.txt", p + "/drive_c/x/y.txt"},
      {"c:/x/y.txt", p + "/drive_c/x/y.txt"},
      {"C:\\", p + "/drive_c"},
      {"C:\\a\\", p + "/drive_c/a/"},
      {"D:\\data\\f", p + "/drive_d/data/f"},
      {"Z:\\etc\\hosts", "/etc/hosts"},
      {"z:/", "/"},
      {"\\\\server\\share\\dir\\f.txt", p + "/unc/server/share/dir/f.txt"},
      {"//server/share/f", "//server/share/f"},  // a leading "/" is a host path
      {"\\\\?\\C:\\x", p + "/drive_c/x"},
      {"\\\\?\\UNC\\srv\\s\\x", p + "/unc/srv/s/x"},
      {"C:\\a\\.\\b\\..\\c", p + "/drive_c/a/c"},
      {"C:\\..\\..\\a", p + "/drive_c/a"},                    // never above the drive root
      {"\\\\srv\\share\\..\\..\\x", p + "/unc/srv/share/x"},  // never above the share
      {"/usr/lib\\x", "/usr/lib/x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToHostPath(c.windows), c.host) << c.windows;
}

TEST(Paths, ResolvesExistingComponentsWithoutRegardToCase) {
  TempPrefix prefix;
  // The real spellings are mixed case, so only a case-insensitive lookup finds them from the
  // upper- and lower-case inputs below.
  prefix.write("drive_c/Program Files/Halvorn/Setup.INI", "x");
  const std::string p = prefix.path().string();
  struct Case {
    const char* windows;
    std::string host;
  } cases[] = {
      {"C:\\PROGRAM FILES\\halvorn\\setup.ini", p + "/drive_c/Program Files/Halvorn/Setup.INI"},
      // Components that do not exist keep the spelling given.
      {"c:\\program files\\NEW\\Halvorn", p + "/drive_c/Program Files/NEW/Halvorn"},
      {"C:\\program files\\halvorn\\New.txt", p + "/drive_c/Program Files/Halvorn/New.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToHostPath(c.windows), c.host) << c.windows;
}

// Folders that have not changed for a while are read once for many lookups; a change to one,
// made afterwards, shows in the next lookup all the same.
TEST(Paths, CaseLookupSeesChangesToSettledFolders) {
  TempPrefix prefix;
  prefix.write("drive_c/Settled/Data/f.txt", "x");
  const std::string p = prefix.path().string();
  // The wait of just over two seconds lets the freshly written folders count as unchanged for a
  // while before the first lookups.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(ToHostPath("C:\\settled\\data\\F.TXT"), p + "/drive_c/Settled/Data/f.txt");
  // G.TXT does not exist yet, so it keeps the spelling given.
  EXPECT_EQ(ToHostPath("C:\\settled\\data\\G.TXT"), p + "/drive_c/Settled/Data/G.TXT");

  // Both DATA and Data now match "data"; in byte order "DATA" sorts first because 'A' (0x41) is
  // below 'a' (0x61), so DATA is chosen.
  std::filesystem::create_directory(p + "/drive_c/Settled/DATA");  // the smaller of two matching names wins
  prefix.write("drive_c/Settled/Data/g.txt", "x");
  std::filesystem::rename(p + "/drive_c/Settled/Data/f.txt", p + "/drive_c/Settled/Data/F2.txt");
  EXPECT_EQ(ToHostPath("C:\\settled\\data\\x"), p + "/drive_c/Settled/DATA/x");
  // Here the input spells Data exactly, and the exact name is taken over the smaller one; the new
  // g.txt is found, so the cached listing was refreshed.
  EXPECT_EQ(ToHostPath("C:\\settled\\Data\\G.TXT"), p + "/drive_c/Settled/Data/g.txt");
  EXPECT_EQ(ToHostPath("C:\\Settled\\Data\\f2.txt"), p + "/drive_c/Settled/Data/F2.txt");
  // F.txt was renamed away, so the name falls back to the spelling given.
  EXPECT_EQ(ToHostPath("C:\\Settled\\Data\\F.txt"), p + "/drive_c/Settled/Data/F.txt");
}

TEST(Paths, RelativePathsFollowTheCurrentDirectory) {
  TempPrefix prefix;
  prefix.write("drive_c/Work/Sub/f.txt", "x");
  const std::string p = prefix.path().string();
  // The relative part is joined to the current directory and then looked up by case: sub and F.TXT
  // become Sub and f.txt.
  EXPECT_EQ(ToHostPath("sub\\F.TXT", "C:\\work"), p + "/drive_c/Work/Sub/f.txt");
  EXPECT_EQ(ToHostPath("..\\other", "C:\\work\\sub"), p + "/drive_c/Work/other");
  // A path rooted by a backslash takes its drive from the current directory.
  EXPECT_EQ(ToHostPath("\\root.txt", "D:\\x"), p + "/drive_d/root.txt");
  // A drive-relative path on the current directory's drive continues from that directory.
  EXPECT_EQ(ToHostPath("C:rel", "C:\\work"), p + "/drive_c/Work/rel");
  // A host current directory is joined with slashes and no prefix mapping.
  EXPECT_EQ(ToHostPath("a/b", "/srv/app"), "/srv/app/a/b");
}

TEST(Paths, HostPathsBelowThePrefixHaveAWindowsForm) {
  TempPrefix prefix;
  const std::string p = prefix.path().string();
  struct Case {
    std::string host;
    // nullopt when the host path has no Windows form.
    std::optional<std::string> windows;
  } cases[] = {
      {p + "/drive_c/x/y.txt", "C:\\x\\y.txt"},
      {p + "/drive_c", "C:\\"},
      {p + "/drive_c/x/", "C:\\x\\"},
      {p + "/drive_d/a", "D:\\a"},
      {p + "/unc/srv/share/f", "\\\\srv\\share\\f"},
      {p + "/unc/srv", std::nullopt},
      {p + "/system.reg", std::nullopt},
      {"/etc/hosts", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ToWindowsPath(c.host), c.windows) << c.host;
  EXPECT_EQ(ToSystemPath("/etc/hosts"), "/etc/hosts");
  // The round trip keeps a path's spelling.
  EXPECT_EQ(ToWindowsPath(ToHostPath("C:\\Some Dir\\File.TXT")), "C:\\Some Dir\\File.TXT");
}

TEST(Paths, RootsInEverySpelling) {
  TempPrefix prefix;
  prefix.write("drive_c/a/f.txt", "x");
  prefix.write("unc/srv/share/dir/f.txt", "x");
  const std::string p = prefix.path().string();
  std::filesystem::create_directory_symlink(prefix.path(), prefix.path() / "drive_c/up");
  std::filesystem::create_directory_symlink(prefix.path() / "drive_c", prefix.path() / "drive_c/alias");
  // The prefix reached as a Z: path, using the host path's slashes after the drive letter.
  const std::string zPrefix = "Z:" + p;  // the prefix seen through the host root
  struct Case {
    std::string path;
    std::string currentDirectory;
    bool root;
  } cases[] = {
      {"C:\\", "", true},
      {"C:", "", true},
      {"c:/", "", true},
      {"C:\\a\\..", "", true},
      {"\\\\?\\C:\\", "", true},
      {"D:\\", "", true},  // a drive that is not there is still no folder to make or remove
      {"Z:\\", "", true},
      {"z:", "", true},
      {"/", "", true},
      {"\\", "/tmp", true},  // rooted on a host current directory: the host root
      {"\\\\", "", true},
      {"\\\\srv", "", true},
      {"\\\\SRV\\Share\\", "", true},
      {"\\\\srv\\share\\dir\\..", "", true},
      {zPrefix, "", true},
      {zPrefix + "\\drive_c", "", true},
      {zPrefix + "\\unc\\srv", "", true},
      {p + "/drive_c/", "", true},
      {"C:\\up\\drive_c", "", true},  // through a linked folder
      {"C:\\alias\\", "", true},      // a trailing separator stands for the link's target
      {"C:\\alias", "", false},       // the link itself: removing it leaves drive C: alone
      {"C:\\a", "", false},
      {"C:\\a\\f.txt", "", false},
      {"\\\\srv\\share\\dir", "", false},
      {"Z:\\tmp", "", false},
      {"\\tmp", "/", false},
      {zPrefix + "\\system.reg", "", false},
      {"a", "C:\\", false},
      {"", "", false},
  };
  // An empty current directory is given for every case that does not need one.
  for (const Case& c : cases) EXPECT_EQ(IsRootPath(c.path, c.currentDirectory), c.root) << c.path;
  // A doubled slash still names the host root; an empty path does not.
  EXPECT_TRUE(IsRootHostPath("//"));
  EXPECT_FALSE(IsRootHostPath(""));
}

TEST(Paths, CurrentDirectoryIsShownInWindowsFormInsideThePrefix) {
  TempPrefix prefix;
  prefix.write("drive_c/Work/keep", "");
  std::string before = std::filesystem::current_path().string();
  ASSERT_EQ(SetCurrentDirectory("C:\\work"), 0u);
  // The current directory is reported with the folder's real spelling, Work, not the spelling
  // passed in.
  EXPECT_EQ(CurrentDirectory(), "C:\\Work");
  EXPECT_EQ(ToHostPath("keep"), prefix.path().string() + "/drive_c/Work/keep");
  // A missing folder is refused with a nonzero code.
  EXPECT_EQ(SetCurrentDirectory("C:\\missing\\x"), 3u);
  // The current directory belongs to the whole process, so it is put back for later tests.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace qd::os

/*
 * Checks the path helpers of CQdFileSystem against the temporary machine prefix of FsFixture. The
 * helpers covered join, split and name paths, convert to UNC through mapped network drives,
 * compare paths and computers, validate and escape file names, read well-known folders and measure
 * free disk space. Each test runs one CQdFileSystem over a table of cases and streams the input
 * into every failure message. The pinned computer name from SetUp and the drive links made by
 * MapDrive are what let the UNC and same-path cases resolve.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/file_system.h"
#include "net/computer.h"
#include "platform/os/network_drives.h"
#include "tests/fs/fs_fixture.h"

namespace qd::testing {
namespace {

class PathsTest : public FsFixture {
 protected:
  void SetUp() override {
    FsFixture::SetUp();
    // Pins the computer name, so a UNC path on \\buildhost (matched without regard to case) counts
    // as this computer in the same-path tests.
    CQdComputer::SetPlatformNamesForTesting([] { return std::string("BUILDHOST"); }, {});
  }
  void TearDown() override {
    // Clears the override before the base teardown so no later test sees the pinned name.
    CQdComputer::SetPlatformNamesForTesting({}, {});
    FsFixture::TearDown();
  }

  // Drive letter mapped to \\server\share: the registry mapping and the drive folder.
  void MapDrive(char letter, const std::string& server, const std::string& share) {
    // A nonzero result fails the test and leaves MapDrive before any folder or link is made.
    ASSERT_EQ(os::AddNetworkConnection(letter, "\\\\" + server + "\\" + share), 0u);
    std::filesystem::path target = root_ / "unc" / server / share;
    std::filesystem::create_directories(target);
    // The drive's host folder is a link named drive_ plus the lower-case letter, pointing at
    // root_/unc/server/share; MapDrive('X', "srv", "data") links drive_x to unc/srv/data, so files
    // made under one appear under the other.
    std::filesystem::create_directory_symlink(target, root_ / (std::string("drive_") + char(std::tolower(letter))));
  }
};

TEST_F(PathsTest, ConcatenatePathTrimsTheJoinAndChangesBothTexts) {
  // An empty side still yields a separator: empty plus b gives \b and two empty texts give a lone
  // backslash, while a trailing backslash on the second text is kept.
  struct Case {
    std::string first, second, joined, firstAfter, secondAfter;
  } cases[] = {
      {"C:\\a\\\\", "\\\\b", "C:\\a\\b", "C:\\a", "b"},
      {"", "b", "\\b", "", "b"},
      {"", "", "\\", "", ""},
      {"C:\\a", "b\\", "C:\\a\\b\\", "C:\\a", "b\\"},
  };
  CQdFileSystem fs;
  for (Case c : cases) {
    EXPECT_EQ(fs.ConcatenatePath(c.first, c.second), c.joined);
    EXPECT_EQ(c.first, c.firstAfter);
    EXPECT_EQ(c.second, c.secondAfter);
  }
}

TEST_F(PathsTest, SplitFilePathLeavesWhatItDoesNotFind) {
  struct Case {
    std::string full, path, name, ext;
  } cases[] = {
      {"C:\\dir\\f.tar.gz", "C:\\dir\\", "f.tar.gz", "gz"},
      {"C:\\dir\\", "C:\\dir\\", "", "untouched"},
      {"f.txt", "", "f.txt", "txt"},
      {"C:\\dir\\README", "C:\\dir\\", "README", "untouched"},
      {"   ", "untouched", "untouched", "untouched"},
  };
  CQdFileSystem fs;
  for (const Case& c : cases) {
    // Each output starts as untouched so the cases show what SplitFilePath leaves alone: a name
    // without a dot keeps ext, a path ending in a backslash gets an empty name but keeps ext, and
    // blank input changes nothing; f.tar.gz gives gz, the text after the last dot.
    std::string path = "untouched", name = "untouched", ext = "untouched";
    fs.SplitFilePath(c.full, path, name, ext);
    EXPECT_EQ(path, c.path) << c.full;
    EXPECT_EQ(name, c.name) << c.full;
    EXPECT_EQ(ext, c.ext) << c.full;
  }
}

TEST_F(PathsTest, UncPartsAndFileNames) {
  struct Case {
    std::string path, machine, share, fileName;
  } cases[] = {
      {"\\\\srv", "srv", "", "srv"},
      {"\\\\srv\\data\\x", "srv", "data", "x"},
      {"C:\\x", "", "", "x"},
      {"C:\\x\\", "", "", ""},
  };
  CQdFileSystem fs;
  // A bare \\srv is a machine with no share, and its file name is srv, the text after the last
  // backslash; by the same rule a trailing backslash gives an empty file name.
  for (const Case& c : cases) {
    EXPECT_EQ(fs.GetMachineNameFromUNC(c.path), c.machine) << c.path;
    EXPECT_EQ(fs.GetShareNameFromUNC(c.path), c.share) << c.path;
    EXPECT_EQ(fs.GetFileName(c.path), c.fileName) << c.path;
  }
  // AddPathToDir turns empty text into a single backslash and leaves a folder that already ends in
  // one as it is.
  EXPECT_EQ(fs.AddPathToDir(""), "\\");
  EXPECT_EQ(fs.AddPathToDir("C:\\a\\"), "C:\\a\\");
}

TEST_F(PathsTest, ConvertToUncUsesTheMappedDriveAndKeepsLocalPaths) {
  MapDrive('X', "srv", "data");
  // Makes dir exist inside the share's host folder, so X:\dir is converted as a folder and gains a
  // trailing backslash.
  std::filesystem::create_directories(root_ / "unc" / "srv" / "data" / "dir");
  // A real local file for the case that keeps a local path unchanged.
  Write("C:\\dir\\f.txt", "x");
  struct Case {
    std::string path, unc;
  } cases[] = {
      {"X:\\dir\\f.txt", "\\\\srv\\data\\dir\\f.txt"},
      {"x:dir\\f.txt", "\\\\srv\\data\\dir\\f.txt"},
      {"X:\\dir", "\\\\srv\\data\\dir\\"},             // an existing folder gets its backslash
      {"C:\\dir\\f.txt", "C:\\dir\\f.txt"},            // a file on a local drive stays
      {"C:\\new\\report", "C:\\new\\report\\"},        // missing, no dot: taken as a folder
      {"C:\\new\\report.txt", "C:\\new\\report.txt"},  // missing, with a dot: taken as a file
      {"\\\\srv", ""},                                 // UNC without a share
      {"\\\\srv\\data\\f", "\\\\srv\\data\\f"},
  };
  CQdFileSystem fs;
  // Drive letters match without regard to case and a missing backslash after the colon is
  // accepted, so x:dir\f.txt maps like X:\dir\f.txt.
  for (const Case& c : cases) EXPECT_EQ(fs.ConvertToUNC(c.path, "PC"), c.unc) << c.path;
  // GetMappedNetDrive takes a bare letter and answers with the share without a trailing backslash;
  // a local drive or a UNC path yields empty text.
  EXPECT_EQ(fs.GetMappedNetDrive("X"), "\\\\srv\\data");
  EXPECT_EQ(fs.GetMappedNetDrive("C:\\"), "");
  EXPECT_EQ(fs.GetMappedNetDrive("\\\\srv\\data"), "");
}

TEST_F(PathsTest, GetLocalPathJoinsTheNameToTheDefaultFolder) {
  CQdFileSystem fs;
  std::string unc = "\\\\srv\\data\\f.txt";
  EXPECT_EQ(fs.GetLocalPath(unc, "C:\\local"), "C:\\local\\f.txt");
  std::string folder = "\\\\srv\\data\\dir";
  // A UNC folder yields just the default folder with a backslash, and GetLocalPath also rewrites
  // its argument in place, adding the trailing backslash to the folder path.
  EXPECT_EQ(fs.GetLocalPath(folder, "C:\\local"), "C:\\local\\");
  EXPECT_EQ(folder, "\\\\srv\\data\\dir\\");
  std::string local = "C:\\a";
  // A local path comes back unchanged whatever the default, and an empty default gives empty text.
  EXPECT_EQ(fs.GetLocalPath(local, "C:\\b"), "C:\\a");
  EXPECT_EQ(fs.GetLocalPath(unc, ""), "");
  // The trace line records both inputs; it is captured because FsFixture raises the log level to
  // every message.
  EXPECT_TRUE(Logged("CQdFileSystem.GetLocalPath, UNCPath:\\\\srv\\data\\f.txt, DefaultPath:C:\\local"));
}

// Once both sides are UNC names they have no local form to compare: only the names themselves decide.
TEST_F(PathsTest, IsSamePathNeverMatchesTwoDifferentUncNames) {
  // X: maps to a share on this computer and Y: to a share on another, so each pair below differs
  // in file, share or machine.
  MapDrive('X', "BUILDHOST", "data");
  MapDrive('Y', "other", "data");
  struct Case {
    std::string a, b;
  } cases[] = {
      {"X:\\a", "\\\\buildhost\\data\\b"}, {"X:\\a", "\\\\buildhost\\other\\a"}, {"\\\\buildhost\\data\\a", "Y:\\a"},
      {"Y:\\a", "\\\\BUILDHOST\\x\\y"},    {"X:\\", "\\\\buildhost\\"},
  };
  CQdFileSystem fs;
  // Both argument orders are checked for every pair; only X:\a against \\buildhost\data\a, the
  // same share and file on this computer, matches.
  for (const Case& c : cases) {
    EXPECT_FALSE(fs.IsSamePath(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_FALSE(fs.IsSamePath(c.b, c.a)) << c.b << " / " << c.a;
  }
  EXPECT_TRUE(fs.IsSamePath("X:\\a", "\\\\buildhost\\data\\a"));
}

TEST_F(PathsTest, IsSamePathForms) {
  MapDrive('X', "BUILDHOST", "data");
  MapDrive('Y', "other", "data");
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"\\\\SRV\\Data\\x", "\\\\srv\\data\\X\\", true},
      {"C:\\a", "c:\\A\\", true},
      {"X:\\dir", "\\\\buildhost\\data\\dir", true},  // a drive mapped to this computer
      {"\\\\srv\\data\\x", "\\\\other\\data\\x", false},
      {"Y:\\dir", "\\\\other\\data\\dir", false},  // another computer: compared in local form only
      {"C:\\a", "C:\\b", false},
      {"", "C:\\a", false},
  };
  CQdFileSystem fs;
  for (const Case& c : cases) EXPECT_EQ(fs.IsSamePath(c.a, c.b), c.same) << c.a << " / " << c.b;
  // IsSameComputer compares the host of a UNC path with the given name without regard to case; two
  // plain names that differ do not match.
  EXPECT_TRUE(fs.IsSameComputer("\\\\buildhost\\x", "BUILDHOST"));
  EXPECT_FALSE(fs.IsSameComputer("alpha", "beta"));
}

TEST_F(PathsTest, IsValidFileNameReportsTheFirstInvalidCharacter) {
  struct Case {
    std::string name, delimiter;
    bool valid;
    std::string found;
  } cases[] = {
      {"a?b", " ", false, "?"},   {"a b", " ", true, ""},
      {"a b", "", false, " "},  // without a delimiter the blank is in the set too
      {"x|y:z", " ", false, ":"}, {"report.txt", " ", true, ""},
  };
  CQdFileSystem fs;
  for (const Case& c : cases) {
    // set starts empty and IsValidFileName fills it with the default blank-separated characters;
    // found is the first element of that set present in the name, so x|y:z gives the colon, which
    // precedes the bar in the set.
    std::string set, found;
    EXPECT_EQ(fs.IsValidFileName(c.name, set, found, c.delimiter), c.valid) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(set, "\\ / : * ? \" < > |");
  }
  // A caller's own set is split at the given delimiter, here a comma, and found is b, the element
  // present in xxb.
  std::string own = "a,b", found;
  EXPECT_FALSE(fs.IsValidFileName("xxb", own, found, ","));
  EXPECT_EQ(found, "b");
}

TEST_F(PathsTest, EscapeFileNameEncodesEveryInvalidCharacter) {
  CQdFileSystem fs;
  std::string set, unused;
  // Blanks at both ends are trimmed and each invalid character becomes a percent sign and two hex
  // digits: colon 3A, asterisk 2A, slash 2F.
  EXPECT_EQ(fs.EscapeFileName("  a:b*c/d  ", set, unused, " "), "a%3Ab%2Ac%2Fd");
  EXPECT_EQ(set, "\\ / : * ? \" < > |");
  // Only the pair a: is encoded; the last colon follows y, so it stays.
  std::string own = "a:";
  EXPECT_EQ(fs.EscapeFileName("xa:y:", own, unused, ""), "xa%3Ay:");  // one element: the whole set
}

TEST_F(PathsTest, WellKnownFoldersComeFromTheEnvironmentAndTheRegistry) {
  CQdFileSystem fs;
  // Before any folder values are in the registry both getters return the text 0, not empty text.
  EXPECT_EQ(fs.GetProgramFilesFolder(), "0");
  EXPECT_EQ(fs.GetCommonFilesFolder(), "0");
  WriteRegistry(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
      "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\r\n"
      "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\r\n");
  EXPECT_EQ(fs.GetSysDrive(), "C:\\");
  EXPECT_EQ(fs.GetProgramFilesFolder(), "C:\\Program Files");
  EXPECT_EQ(fs.GetCommonFilesFolder(), "C:\\Program Files\\Common Files");
  // The program's common folder is the common files value with one fixed subfolder added.
  EXPECT_EQ(fs.GetHalvornCommonFolder(), "C:\\Program Files\\Common Files\\Halvorn");
}

TEST_F(PathsTest, GetDiskFreeSpaceMeasuresTheVolumeOrRaises9003) {
  WriteRegistry(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:ffffffff\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
      "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\r\n");
  // Creates the common subfolder; GetDiskFreeSpace makes it the current folder, as the next check
  // shows, and FsFixture restores the saved folder in TearDown.
  std::filesystem::create_directories(Host("C:\\Program Files\\Common Files\\Halvorn"));
  CQdFileSystem fs;
  EXPECT_GT(fs.GetDiskFreeSpace("C:\\app"), 0.0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(Host("C:\\Program Files\\Common Files\\Halvorn")));

  // A missing folder, an unmapped drive letter and a name with an invalid character each raise the
  // same error number, and its description quotes the failing path.
  for (std::string bad : {"C:\\missing\\folder", "Q:\\", "C:\\a<b"}) {
    ErrorInfo e = RaisedBy([&] { fs.GetDiskFreeSpace(bad); });
    EXPECT_EQ(e.number, -2147212501) << bad;
    EXPECT_NE(e.description.find(bad), std::string::npos) << e.description;
  }
  EXPECT_TRUE(Logged("CQdFileSystem.QDGetUserCapacity= 0 Result=0"));
  EXPECT_TRUE(Logged("CQdFileSystem.GetDiskFreeSpace, Line #4"));
}

}  // namespace
}  // namespace qd::testing

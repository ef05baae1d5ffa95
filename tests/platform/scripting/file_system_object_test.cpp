// FileSystemObject on a temporary machine prefix: C:\ is <prefix>/drive_c.
#include "platform/scripting/file_system_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/automation/create_object.h"
#include "platform/automation/ole_date.h"
#include "platform/os/prefix.h"
#include "platform/scripting/register.h"
#include "tests/support/error_number.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_prefix.h"

namespace qd::scripting {
namespace {

namespace fs = std::filesystem;

using testing::ErrorNumberOf;

// The fixture builds drive_c under a temporary machine prefix. It holds app with A.txt, b.txt and
// c.SQL, subfolders Sub1 and sub2, and Sub1/x.txt. The names differ in case, which the lookup and
// listing checks rely on.
class FileSystemObjectTest : public ::testing::Test {
 protected:
  FileSystemObjectTest() : root_(prefix_.path()), driveC_(root_ / "drive_c") {
    fs::create_directories(driveC_ / "app" / "Sub1");
    fs::create_directories(driveC_ / "app" / "sub2");
    write("app/b.txt", "bb");
    write("app/A.txt", "a");
    write("app/c.SQL", "select 1");
    write("app/Sub1/x.txt", "xyz");
  }

  void write(const std::string& relative, const std::string& bytes) {
    testing::WriteFileText(driveC_ / relative, bytes);
  }
  std::string read(const std::string& relative) { return testing::ReadFileText(driveC_ / relative); }
  // Collects the Name of each item the collection enumerates, in enumeration order.
  static std::vector<std::string> names(Object& collection) {
    std::vector<std::string> out;
    Ref<Enumerator> e = collection.NewEnum();
    Variant item;
    while (e->Next(item)) out.push_back(item.ToObject()->Get("Name").ToString());
    return out;
  }

  // Declared first so it is constructed before root_ and driveC_, which the constructor's
  // initializer list takes from its path.
  testing::TempPrefix prefix_{"qd-fso"};
  fs::path root_;
  fs::path driveC_;
  FileSystemObject fso_;
};

// Roots below the test's prefix only; the host root's spellings are covered by the root rule (paths_test).
TEST_F(FileSystemObjectTest, DeleteNeverRemovesARoot) {
  // This file stands in the share \\srv\share, and it must survive every delete attempt below.
  testing::WriteFileText(root_ / "unc/srv/share/keep.txt", "s");
  // "\\srv" stays a server name, never "\srv" (a folder of the current drive, or the host's /srv).
  for (std::string root : {"C:\\", "C:", "\\\\srv", "\\\\srv\\", "\\\\srv\\share", "\\\\srv\\share\\"}) {
    // Every spelling of a drive, server or share root must raise 53 from both DeleteFolder and
    // Folder.Delete.
    EXPECT_EQ(ErrorNumberOf([&] { fso_.DeleteFolder(root, true); }), 53) << root;
    EXPECT_EQ(ErrorNumberOf([&] { fso_.GetFolder(root)->Delete(true); }), 53) << root;
  }
  EXPECT_EQ(read("app/A.txt"), "a");
  EXPECT_EQ(testing::ReadFileText(root_ / "unc/srv/share/keep.txt"), "s");
  // A server or a share has no parent name, while a file inside a share has the share as its
  // parent.
  for (const char* root : {"\\\\srv", "\\\\srv\\share"}) EXPECT_EQ(fso_.GetParentFolderName(root), "") << root;
  EXPECT_EQ(fso_.GetParentFolderName("\\\\srv\\share\\keep.txt"), "\\\\srv\\share");
  EXPECT_TRUE(fso_.GetFolder("\\\\srv\\share")->IsRootFolder());
}

TEST_F(FileSystemObjectTest, WalksFoldersInListingOrderWithoutRegardToCase) {
  // Path keeps the caller's spelling without the trailing backslash, while Name takes the spelling
  // on disk.
  Ref<Folder> app = fso_.GetFolder("c:\\APP\\");
  EXPECT_EQ(app->Path(), "c:\\APP");
  EXPECT_EQ(app->Name(), "app");
  // A.txt lists before b.txt, so the listing compares names without regard to case.
  EXPECT_EQ(names(*app->GetFiles()), (std::vector<std::string>{"A.txt", "b.txt", "c.SQL"}));
  EXPECT_EQ(names(*app->SubFolders()), (std::vector<std::string>{"Sub1", "sub2"}));
  EXPECT_EQ(app->GetFiles()->Count(), 3);
  // A folder's size includes its subfolders: 2, 1 and 8 bytes in app plus 3 in Sub1 give 14.
  EXPECT_DOUBLE_EQ(app->Size(), 2 + 1 + 8 + 3);

  Ref<File> f = fso_.GetFile("C:\\app\\SUB1\\X.TXT");
  EXPECT_EQ(f->Name(), "x.txt");
  EXPECT_EQ(f->Path(), "C:\\app\\SUB1\\X.TXT");
  EXPECT_DOUBLE_EQ(f->Size(), 3);
  EXPECT_EQ(f->ParentFolder()->Path(), "C:\\app\\SUB1");

  // DateLastModified is the modification time in local time.
  fs::last_write_time(driveC_ / "app/A.txt",
                      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(1589716800)));
  // 2020-05-17 12:00 UTC: the same day (or a neighbour) in any time zone.
  DateTimeParts p = SplitOleDate(fso_.GetFile("C:\\app\\a.txt")->DateLastModified());
  EXPECT_EQ(p.year, 2020);
  EXPECT_EQ(p.month, 5);
  EXPECT_TRUE(p.day == 17 || p.day == 16 || p.day == 18);

  EXPECT_TRUE(fso_.FileExists("c:\\App\\b.TXT"));
  EXPECT_FALSE(fso_.FileExists("C:\\app\\Sub1"));
  EXPECT_TRUE(fso_.FolderExists("C:\\APP\\sub1"));
  // FileExists takes a wildcard as a literal name, so *.txt is not matched.
  EXPECT_FALSE(fso_.FileExists("C:\\app\\*.txt"));
}

TEST_F(FileSystemObjectTest, FailuresRaiseTheRuntimeNumbers) {
  write("app/ro.txt", "r");
  // Attribute 1 marks ro.txt as the read-only file that the DeleteFile case expects to refuse.
  fso_.GetFile("C:\\app\\ro.txt")->SetAttributes(1);
  write("app/empty.txt", "");
  fs::create_directories(root_ / "unc");
  // Not read: a FIFO (opening it would block), a link to a never-ending device, a file over
  // the 256 MiB a text stream holds (sparse, refused by its size).
  ASSERT_EQ(mkfifo((driveC_ / "app/fifo.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", driveC_ / "app/zero.txt");
  write("app/huge.txt", "x");
  // One byte over 256 MiB, made sparse by resizing, so the size alone must reject it.
  fs::resize_file(driveC_ / "app/huge.txt", (256u << 20) + 1);
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t number;
  } cases[] = {
      {"GetFile missing", [&] { fso_.GetFile("C:\\app\\none.txt"); }, 53},
      {"GetFolder missing", [&] { fso_.GetFolder("C:\\none"); }, 76},
      {"CreateFolder existing", [&] { fso_.CreateFolder("C:\\APP"); }, 58},
      {"CreateFolder without parent", [&] { fso_.CreateFolder("C:\\no\\such"); }, 76},
      {"CreateFolder of a server", [&] { fso_.CreateFolder("\\\\srv"); }, 76},
      {"CreateFolder of a share", [&] { fso_.CreateFolder("\\\\srv\\share"); }, 76},
      {"CopyFile no match", [&] { fso_.CopyFile("C:\\app\\*.doc", "C:\\app\\sub2\\"); }, 53},
      {"CopyFile onto existing", [&] { fso_.CopyFile("C:\\app\\A.txt", "C:\\app\\b.txt", false); }, 58},
      {"CopyFile into missing folder", [&] { fso_.CopyFile("C:\\app\\A.txt", "C:\\nowhere\\"); }, 76},
      {"DeleteFile read-only", [&] { fso_.DeleteFile("C:\\app\\ro.txt"); }, 70},
      {"DeleteFile no match", [&] { fso_.DeleteFile("C:\\app\\*.doc"); }, 53},
      {"DeleteFolder missing", [&] { fso_.DeleteFolder("C:\\none"); }, 76},
      {"OpenTextFile missing", [&] { fso_.OpenTextFile("C:\\app\\none.txt"); }, 53},
      {"OpenTextFile of a FIFO", [&] { fso_.OpenTextFile("C:\\app\\fifo.txt"); }, 70},
      {"OpenTextFile of /dev/zero", [&] { fso_.OpenTextFile("C:\\app\\zero.txt"); }, 70},
      {"OpenTextFile over the limit", [&] { fso_.OpenTextFile("C:\\app\\huge.txt"); }, 7},
      {"CreateTextFile existing", [&] { fso_.CreateTextFile("C:\\app\\A.txt", false); }, 58},
      {"CreateTextFile without folder", [&] { fso_.CreateTextFile("C:\\nowhere\\n.txt"); }, 76},
      {"ReadAll of an empty file", [&] { fso_.OpenTextFile("C:\\app\\empty.txt")->ReadAll(); }, 62},
      {"Write on a reading stream", [&] { fso_.OpenTextFile("C:\\app\\A.txt")->Write("x"); }, 54},
      {"MoveFile onto existing", [&] { fso_.MoveFile("C:\\app\\A.txt", "C:\\app\\b.txt"); }, 58},
  };
  // Failed calls must leave files alone. b.txt keeps its bytes after the failing copy and move
  // onto it, and ro.txt survives until DeleteFile is forced with true.
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberOf(c.call), c.number) << c.what;
  EXPECT_EQ(read("app/b.txt"), "bb");
  EXPECT_TRUE(fs::exists(driveC_ / "app/ro.txt"));
  fso_.DeleteFile("C:\\app\\ro.txt", true);
  EXPECT_FALSE(fs::exists(driveC_ / "app/ro.txt"));
}

TEST_F(FileSystemObjectTest, CopiesMovesAndDeletesWithWildcards) {
  // *.TXT matches A.txt and b.txt without regard to case but not c.SQL. The trailing backslash
  // makes the target a folder.
  fso_.CopyFile("C:\\app\\*.TXT", "C:\\app\\sub2\\");
  EXPECT_EQ(names(*fso_.GetFolder("C:\\app\\sub2")->GetFiles()), (std::vector<std::string>{"A.txt", "b.txt"}));
  fso_.CopyFile("C:\\app\\A.txt", "C:\\app\\b.txt");  // overwrite by default
  EXPECT_EQ(read("app/b.txt"), "a");

  // The copy includes sub2, which now holds the two copied text files.
  fso_.CopyFolder("C:\\app", "C:\\copy");
  EXPECT_EQ(read("copy/Sub1/x.txt"), "xyz");
  EXPECT_EQ(read("copy/sub2/A.txt"), "a");

  // The source spelled c.sql finds c.SQL, and the moved file keeps its on-disk spelling.
  fso_.MoveFile("C:\\copy\\c.sql", "C:\\copy\\Sub1\\");
  EXPECT_TRUE(fs::exists(driveC_ / "copy/Sub1/c.SQL"));
  fso_.MoveFolder("C:\\copy\\sub2", "C:\\moved");
  EXPECT_EQ(read("moved/b.txt"), "bb");

  // Once c.SQL has moved into Sub1, *.txt removes every file left in copy. DeleteFolder then
  // removes copy together with Sub1.
  fso_.DeleteFile("C:\\copy\\*.txt");
  EXPECT_TRUE(fso_.GetFolder("C:\\copy")->GetFiles()->Count() == 0);
  fso_.DeleteFolder("C:\\copy");
  EXPECT_FALSE(fs::exists(driveC_ / "copy"));
}

// The same writes are checked as single-byte ANSI, as UTF-16 little-endian with its byte-order
// mark, and as UTF-8 under the default format. Each is read back as the same UTF-8 text. The
// UTF-16 case gives its length of 16 because the bytes contain NULs.
TEST_F(FileSystemObjectTest, TextStreamsWriteAndReadTheThreeFormats) {
  struct Case {
    int format;
    std::string bytes;
  } cases[] = {
      {TristateFalse, "caf\xE9\r\nx"},
      {TristateTrue, std::string("\xFF\xFE"
                                 "c\0a\0f\0\xE9\0\r\0\n\0x\0",
                                 16)},
      {TristateUseDefault, "caf\xC3\xA9\r\nx"},
  };
  for (const Case& c : cases) {
    // With ForWriting and create set, each pass starts from an empty t.txt, so a shorter output is
    // not followed by bytes left from the pass before.
    Ref<TextStream> out = fso_.OpenTextFile("C:\\app\\t.txt", ForWriting, true, c.format);
    out->WriteLine("caf\xC3\xA9");
    out->Write("x");
    out->Close();
    EXPECT_EQ(read("app/t.txt"), c.bytes) << c.format;

    Ref<TextStream> in = fso_.OpenTextFile("C:\\app\\t.txt", ForReading, false, c.format);
    EXPECT_EQ(in->ReadLine(), "caf\xC3\xA9");
    EXPECT_FALSE(in->AtEndOfStream());
    EXPECT_EQ(in->ReadLine(), "x");
    EXPECT_TRUE(in->AtEndOfStream());
    // Reading past the end raises 62, the same number ReadAll raises on an empty file.
    EXPECT_EQ(ErrorNumberOf([&] { in->ReadLine(); }), 62);
  }

  // A character without an ANSI code refuses the write and leaves the file as it was.
  Ref<TextStream> ansi = fso_.CreateTextFile("C:\\app\\g.txt");
  EXPECT_EQ(ErrorNumberOf([&] { ansi->Write("\xCE\xB1"); }), 5);
  ansi->Close();
  EXPECT_EQ(read("app/g.txt"), "");

  // Read as ANSI, a UTF-8 byte-order mark shows as its three characters.
  write("app/bom.txt", "\xEF\xBB\xBFhi");
  EXPECT_EQ(fso_.OpenTextFile("C:\\app\\bom.txt")->ReadAll(), "\xC3\xAF\xC2\xBB\xC2\xBFhi");

  // Appending adds to the end.
  fso_.OpenTextFile("C:\\app\\A.txt", ForAppending)->Write("+");
  EXPECT_EQ(read("app/A.txt"), "a+");
}

// Registration makes both class names creatable. GetSpecialFolder returns fixed C: paths for 0 and
// 1. BuildPath and the name helpers work on C:\a, which does not exist, so they act on the text
// alone.
TEST_F(FileSystemObjectTest, LateBoundThroughCreateObject) {
  RegisterScriptingClasses();
  Ref<Object> fso = CreateObject("Scripting.FileSystemObject");
  EXPECT_TRUE(fso->Call("FolderExists", {Variant("C:\\app")}).ToBool());
  Ref<Object> folder = fso->Call("GetFolder", {Variant("C:\\app")}).ToObject();
  // Files counts only the three files, not the two subfolders.
  EXPECT_EQ(folder->Get("Files").ToObject()->Get("Count").ToLong(), 3);
  EXPECT_EQ(fso->Call("GetSpecialFolder", {Variant(0)}).ToObject()->Get("Path").ToString(), "C:\\Windows");
  EXPECT_EQ(fso->Call("GetSpecialFolder", {Variant(1)}).ToObject()->Get("Path").ToString(), "C:\\Windows\\System32");
  EXPECT_EQ(fso->Call("BuildPath", {Variant("C:\\a"), Variant("b.txt")}).ToString(), "C:\\a\\b.txt");
  EXPECT_EQ(fso->Call("GetParentFolderName", {Variant("C:\\a\\b.txt")}).ToString(), "C:\\a");
  EXPECT_EQ(fso->Call("GetExtensionName", {Variant("C:\\a\\b.txt")}).ToString(), "txt");
  Ref<Object> dict = CreateObject("Scripting.Dictionary");
  dict->Call("Add", {Variant(1), Variant("one")});
  EXPECT_EQ(dict->Get("Count").ToLong(), 1);
}

}  // namespace
}  // namespace qd::scripting

/*
 * Tests reading and writing text files in ANSI, UTF-16 and UTF-8, including the UTF-8 fallback for
 * ANSI writes and the failures each path logs or raises. It also tests how the event logger
 * behaves when its log folder is missing. Windows paths under C:\app land in the fixture's
 * temporary drive_c folder, which Host, Read and Write reach directly to set up and inspect files.
 */
#include "common/file_utils.h"

#include <fstream>
#include <sstream>

#include "common/error_handling.h"
#include "platform/automation/safe_array.h"
#include "platform/ui/message_box.h"
#include "tests/support/common_fixture.h"
#include "tests/support/error_number.h"
#include "tests/support/file_text.h"

namespace qd {
namespace {

class FileUtilsTest : public testing::CommonFixture {
 protected:
  std::filesystem::path Host(const std::string& name) { return root_ / "drive_c" / "app" / name; }
  std::string Read(const std::string& name) { return testing::ReadFileText(Host(name)); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Host(name), std::ios::binary) << bytes;
  }
};

TEST_F(FileUtilsTest, ReadingGivesTheTextBeforeNulAndLogsMissingFilesOnlyAsTrace) {
  using basFileUtils::GetBodyFromTextFile;
  // A missing file gives empty text and only the start trace event, logged as information, with no
  // error event.
  EXPECT_EQ(GetBodyFromTextFile("C:\\app\\missing.txt", 0), "");
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0],
            (os::CapturedEvent{QdEventInformation, ".GetBodyFromTextFile, Start, File:C:\\app\\missing.txt"}));

  Write("nul.txt", std::string("abc\0def", 7));
  // The text stops at the first NUL byte.
  EXPECT_EQ(GetBodyFromTextFile("C:\\app\\nul.txt", 0), "abc");

  struct Case {
    std::string bytes;
    int32_t selector;
    const char* text;
  };
  const Case cases[] = {
      {"caf\xE9", 0, "caf\xC3\xA9"},                // ANSI
      {"caf\xC3\xA9", 0, "caf\xC3\x83\xC2\xA9"},    // UTF-8 read as ANSI: as the platform does
      {"caf\xC3\xA9", 2, "caf\xC3\xA9"},            // the default reads UTF-8
      {"caf\xE9", 2, "caf\xC3\xA9"},                // ... and ANSI that is not UTF-8
      {std::string("\xFF\xFEh\0i\0", 6), 1, "hi"},  // UTF-16 LE
  };
  // Selector 0 reads each byte as ANSI, so UTF-8 input has each of its bytes converted on its own.
  // Selector 2 reads UTF-8 and accepts ANSI bytes that are not valid UTF-8. Selector 1 reads
  // UTF-16 little-endian and drops the byte-order mark.
  for (const Case& c : cases) {
    Write("enc.txt", c.bytes);
    EXPECT_EQ(GetBodyFromTextFile("C:\\app\\enc.txt", c.selector), c.text) << c.selector;
  }

  // An empty file is reading past the end: logged with the error, empty text.
  os::ClearCapturedApplicationEvents();
  Write("empty.txt", "");
  // The first event is the start trace, and the second carries the error.
  EXPECT_EQ(GetBodyFromTextFile("C:\\app\\empty.txt", 0), "");
  events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[1].text.starts_with(".GetBodyFromTextFile, File:C:\\app\\empty.txt\tError: #62\t"))
      << events[1].text;
}

TEST_F(FileUtilsTest, AnsiWriteFallsBackToTrimmedUtf8OverALongerFile) {
  using basFileUtils::WriteBodyToTextFile;
  WriteBodyToTextFile("C:\\app\\out.txt", "plain text", 0);
  EXPECT_EQ(Read("out.txt"), "plain text");
  WriteBodyToTextFile("C:\\app\\out.txt", " caf\xC3\xA9 ", 0);
  EXPECT_EQ(Read("out.txt"), " caf\xE9 ");  // ANSI keeps the text unchanged

  Write("out.txt", std::string(100, 'x'));
  // The later characters have no ANSI form, so the write switches to UTF-8. All of the old 100
  // bytes are replaced, with no tail of x left behind.
  WriteBodyToTextFile("C:\\app\\out.txt", "  \xC3\xAF\xC2\xBB\xC2\xBF\xCE\xB1\xCE\xB2  ", 0);
  EXPECT_EQ(Read("out.txt"), "\xCE\xB1\xCE\xB2");  // UTF-8, no byte-order mark, trimmed, marker removed

  WriteBodyToTextFile("C:\\app\\u16.txt", "h\xCE\xB1", 1);
  // Selector 1 writes a byte-order mark followed by little-endian code units.
  EXPECT_EQ(Read("u16.txt"), std::string("\xFF\xFEh\0\xB1\x03", 6));
  WriteBodyToTextFile("C:\\app\\def.txt", " \xCE\xB1 ", 2);
  // Selector 2 writes UTF-8 as given, with its spaces kept.
  EXPECT_EQ(Read("def.txt"), " \xCE\xB1 ");
  EXPECT_TRUE(Events().empty());

  EXPECT_EQ(basFileUtils::GetFSOTxtFileFormat(1), -1);
  EXPECT_EQ(basFileUtils::GetFSOTxtFileFormat(2), -2);
  EXPECT_EQ(basFileUtils::GetFSOTxtFileFormat(7), 0);
  // Code page 936 returns the byte followed by a NUL.
  EXPECT_EQ(basFileUtils::UnicodeToMultiByte("\xC3\xA9", 1252), "\xE9");
  EXPECT_EQ(basFileUtils::UnicodeToMultiByte("\xC3\xA9", 65001), "\xC3\xA9");
  EXPECT_EQ(basFileUtils::UnicodeToMultiByte("a", 936), std::string("a\0", 2));
}

TEST_F(FileUtilsTest, AFailedWriteChangesNothingAndIsLogged) {
  // A folder where the file should be: the write fails and the folder keeps its content.
  std::filesystem::create_directories(Host("taken.txt"));
  Write("taken.txt/inside", "old");
  // The write fails because the path is a folder, and the file inside the folder is left alone.
  basFileUtils::WriteBodyToTextFile("C:\\app\\taken.txt", "new", 0);
  EXPECT_EQ(Read("taken.txt/inside"), "old");
  // A missing folder, in ANSI and through the UTF-8 fallback.
  basFileUtils::WriteBodyToTextFile("C:\\app\\missing\\x.txt", "\xCE\xB1", 0);
  EXPECT_FALSE(std::filesystem::exists(Host("missing")));
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].text.starts_with(".WriteBodyToTextFile, File:C:\\app\\taken.txt\tError: #")) << events[0].text;
  // Each failure logs one event: the first comes from the ANSI write with any error number, the
  // second from the UTF-8 fallback.
  EXPECT_TRUE(events[1].text.starts_with(".WriteUTF8TextFile, @Line#30\tError: #76\t")) << events[1].text;
}

// A read-only file is not replaced, in any encoding or through the UTF-8 fallback.
TEST_F(FileUtilsTest, AReadOnlyFileIsRefusedWith70AndKept) {
  Write("locked.txt", "old");
  std::filesystem::permissions(Host("locked.txt"), std::filesystem::perms::owner_read);
  for (int32_t encoding : {0, 1, 2}) {
    // Each encoding raises 70, and so does the UTF-8 fallback below.
    EXPECT_EQ(testing::ErrorNumberOf([&] { basFileUtils::WriteTextFile("C:\\app\\locked.txt", "new", encoding); }), 70)
        << encoding;
  }
  EXPECT_EQ(testing::ErrorNumberOf([&] { basFileUtils::WriteTextFile("C:\\app\\locked.txt", "\xCE\xB1", 0); }), 70);
  EXPECT_EQ(Read("locked.txt"), "old");
}

TEST_F(FileUtilsTest, MissingFolderMakesTheLoggerShowItsBoxAndKeepItsLines) {
  std::vector<std::string> boxes;
  ui::SetMessageBoxHandler([&](const std::string& prompt, int32_t buttons, const std::string& title) {
    boxes.push_back(prompt + "|" + std::to_string(buttons) + "|" + title);
    return ui::kAnswerOk;
  });
  CQdEventLogger logger;
  auto props = SafeArray::CreateVector(2);
  props->At(0) = Variant("%3");
  props->At(1) = Variant("C:\\app\\no\\such\\folder\\events.log");
  logger.SetProperties(Variant(props), 8);
  logger.LogMode(8);
  // The eleventh line triggers the write. The missing folder shows one "Path not found" box with
  // buttons 0 and the fixture's program name as its title.
  for (int i = 1; i <= 11; ++i) logger.LogEvent("m" + std::to_string(i), nullptr, QdEventInformation);
  ui::SetMessageBoxHandler({});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Path not found|0|setup");

  // The buffer keeps its lines: once the folder exists, the next line writes them.
  std::filesystem::create_directories(Host("no/such/folder"));
  // The unwritten lines were kept, so the twelfth line writes all twelve.
  logger.LogEvent("m12", nullptr, QdEventInformation);
  std::string written = Read("no/such/folder/events.log");
  EXPECT_TRUE(written.starts_with("m1\r\nm2\r\nm3\r\n")) << written;
  EXPECT_TRUE(written.ends_with("\r\nm12")) << written;
}

}  // namespace
}  // namespace qd

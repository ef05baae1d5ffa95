/*
 * Exercises CQdLogFileMgr with the clock pinned by At to one fixed day. It covers reading a rule
 * ID back out of a file name and naming one log file per rule and ten-minute slot under
 * C:\app\Logs. It also lists, backs up and deletes a rule's files, and buffers lines before they
 * reach disk. Further tests keep UTF-8 text from being encoded twice and check the neutral results
 * when no file-system factory is installed. TearDown releases the clock so later tests see real
 * time again.
 */
#include "common/log_file_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/event_logger.h"
#include "platform/automation/ole_date.h"
#include "platform/os/paths.h"
#include "tests/support/common_fixture.h"
#include "tests/support/file_text.h"

namespace qd::testing {
namespace {

class LogFileMgrTest : public CommonFixture {
 protected:
  void TearDown() override {
    SetClockForTesting({});
    CommonFixture::TearDown();
  }
  // Every time used here falls on the same day, so only hour and minute choose the slot.
  static void At(int hour, int minute) {
    double at = MakeOleDate(DateTimeParts{2026, 12, 13, hour, minute, 0});
    SetClockForTesting([at] { return at; });
  }
  static std::string Read(const std::string& windowsPath) { return ReadFileText(os::ToHostPath(windowsPath)); }
};

TEST_F(LogFileMgrTest, TheLoggerOwnsOne) {
  CQdEventLogger logger;
  EXPECT_NE(logger.LogFileMgr(), nullptr);
}

TEST_F(LogFileMgrTest, RuleIdComesBackFromTheFileName) {
  struct Case {
    std::string name;
    int32_t id;
  } cases[] = {
      {"Px202612131000_12.log", 12}, {"rule_12.LOG", 12}, {" x_7 ", 7},
      {"nounderscore.log", 0},       {"rule_ab.log", 0},  {"", 0},
  };
  CQdLogFileMgr mgr;
  // The ID is the number after the underscore, read up to the extension with blanks at both ends
  // ignored; no underscore or a non-numeric tail gives 0.
  for (const Case& c : cases) EXPECT_EQ(mgr.GetRuleIDFromFileName(c.name), c.id) << c.name;
  // A name built by GetLogFileName for rule 4711 parses back to 4711.
  EXPECT_EQ(mgr.GetRuleIDFromFileName(mgr.GetLogFileName(4711, MakeOleDate({2026, 1, 2, 3, 4, 5}))), 4711);
}

TEST_F(LogFileMgrTest, OneFilePerRuleAndTenMinuteSlot) {
  CQdLogFileMgr mgr;
  // 10:07 lies in the slot starting at 10:00, so the name ends in 1000_5.log; asking for the path
  // also creates the Logs folder.
  At(10, 7);
  std::string first = mgr.GetLogFilePath(5);
  EXPECT_EQ(first, "C:\\app\\Logs\\Px202612131000_5.log");
  EXPECT_TRUE(std::filesystem::is_directory(os::ToHostPath("C:\\app\\Logs")));
  // 10:09 stays in the same slot, while 10:10 opens the next one.
  At(10, 9);
  EXPECT_EQ(mgr.GetLogFilePath(5), first);
  At(10, 10);
  EXPECT_EQ(mgr.GetLogFilePath(5), "C:\\app\\Logs\\Px202612131010_5.log");
  At(9, 3);
  // GetLogFileByDate names the slot of the time given, here 09:03 in the 0900 slot.
  EXPECT_EQ(mgr.GetLogFileByDate(5, Now()), "C:\\app\\Logs\\Px202612130900_5.log");
}

TEST_F(LogFileMgrTest, FilesOfARuleAreListedBackedUpAndDeleted) {
  CQdLogFileMgr mgr;
  // With no Logs folder yet the list is simply empty.
  EXPECT_TRUE(mgr.GetAllLogFiles(5).empty());  // no folder yet
  At(10, 0);
  mgr.WriteToLogFile(mgr.GetLogFilePath(5), "five", true, false);
  mgr.WriteToLogFile(mgr.GetLogFilePath(15), "fifteen", true, false);
  // Listing matches the rule number exactly: rule 0 finds nothing and rule 5 lists its own file
  // but not rule 15's, and names come back without their folder.
  EXPECT_TRUE(mgr.GetAllLogFiles(0).empty());
  EXPECT_EQ(mgr.GetAllLogFiles(5), (std::vector<std::string>{"Px202612131000_5.log"}));

  // A backup moves the file into Logs\Backup with the current time and a .bak extension appended,
  // leaving the rule with no files.
  EXPECT_TRUE(mgr.BackupLogFiles(5));
  EXPECT_TRUE(mgr.GetAllLogFiles(5).empty());
  EXPECT_TRUE(
      std::filesystem::exists(os::ToHostPath("C:\\app\\Logs\\Backup\\Px202612131000_5.log_2026-12-13_10.00.00.bak")));
  // Deleting takes a bare file name and returns false once the file is gone.
  EXPECT_TRUE(mgr.DeleteLogFile("Px202612131000_15.log"));
  EXPECT_FALSE(mgr.DeleteLogFile("Px202612131000_15.log"));
}

TEST_F(LogFileMgrTest, LinesAreBufferedUntilFlushedOrTheBufferIsFull) {
  CQdLogFileMgr mgr;
  At(10, 0);
  std::string file = "C:\\app\\plain.log";
  // The third argument flushes and the fourth adds the time prefix; without a flush nothing
  // reaches disk, not even an empty file.
  mgr.WriteToLogFile(file, "one", false, false);
  EXPECT_FALSE(std::filesystem::exists(os::ToHostPath(file)));
  mgr.WriteBlankLineToLogFile(file);
  mgr.WriteToLogFile(file, "three", true, true);
  // Lines are joined by CR LF with none after the last, and the stamped line carries the time, a
  // spaced dash and the text.
  const std::string written = "one\r\n\r\n12/13/2026 10:00:00 AM   -   three";
  EXPECT_EQ(Read(file), written);
  // Each x costs three bytes with its line break; 100 unflushed lines are held and the 101st write
  // flushes all 101.
  for (int i = 0; i < 100; ++i) mgr.WriteToLogFile(file, "x", false, false);
  EXPECT_EQ(Read(file), written);  // 100 lines held
  mgr.WriteToLogFile(file, "x", false, false);
  EXPECT_EQ(Read(file).size(), written.size() + 101 * 3);

  // A file named for a rule is redirected to the rule's current slot.
  mgr.WriteToLogFile("C:\\elsewhere\\old_9.log", "nine", true, false);
  // The given folder does not matter: old_9.log ends up as rule 9's file for the 10:00 slot in
  // C:\app\Logs.
  EXPECT_EQ(Read("C:\\app\\Logs\\Px202612131000_9.log"), "nine");
}

// A flush that had to fall back to UTF-8 leaves a UTF-8 file; the next flush
// reads it back as such instead of as ANSI, which would encode it a second time.
TEST_F(LogFileMgrTest, TextWrittenAsUtf8IsNotEncodedAgainOnTheNextFlush) {
  CQdLogFileMgr mgr;
  std::string file = "C:\\app\\mixed.log";
  mgr.WriteToLogFile(file, "café αβ", true, false);
  EXPECT_EQ(Read(file), "café αβ");
  mgr.WriteToLogFile(file, "next", true, false);
  EXPECT_EQ(Read(file), "café αβ\r\nnext");
  mgr.WriteToLogFile(file, "more αβ", true, false);
  EXPECT_EQ(Read(file), "café αβ\r\nnext\r\nmore αβ");
}

// The file work is the file-system services'; a program without them keeps the
// manager, whose file operations then give their neutral results.
TEST_F(LogFileMgrTest, WithoutTheFileSystemServicesOperationsGiveNeutralResults) {
  // The installed factory is kept and checked first so it can be put back at the end for the tests
  // that follow.
  LogFileSystemFactory installed = GetLogFileSystemFactory();
  ASSERT_NE(installed, nullptr);
  SetLogFileSystemFactory(nullptr);
  CQdLogFileMgr mgr;
  At(10, 0);
  EXPECT_EQ(mgr.GetLogFilePath(5), "");
  EXPECT_TRUE(mgr.GetAllLogFiles(5).empty());
  EXPECT_FALSE(mgr.DeleteLogFile("Px202612131000_5.log"));
  // Parsing a rule ID needs no file work, so it still succeeds, and no Logs folder is created.
  EXPECT_EQ(mgr.GetRuleIDFromFileName("rule_12.log"), 12);
  EXPECT_FALSE(std::filesystem::exists(os::ToHostPath("C:\\app\\Logs")));
  SetLogFileSystemFactory(installed);
}

}  // namespace
}  // namespace qd::testing

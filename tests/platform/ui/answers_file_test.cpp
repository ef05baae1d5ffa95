/*
 * Tests AnswersFile, which supplies scripted answers to prompts. Parse takes the text, Load reads
 * a file into it, and Next returns the answer for one prompt with its value, its exact flag and
 * its line number. Pattern lines are tried first and stay available for later prompts. Plain lines
 * are handed out once each, in file order. Errors name the offending line or file.
 */
#include "platform/ui/answers_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <stdexcept>

#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd::ui {
namespace {

TEST(AnswersFile, PatternsWinOverAnswersInOrderAndAreNotUsedUp) {
  AnswersFile answers = AnswersFile::Parse(
      "\xEF\xBB\xBF# answers for the update\r\n"
      "Yes\r\n"
      "\n"
      "   No  \t\n"
      "/*stop the services*/ = Cancel\n"
      "=  spaced \n"
      "/Folder for * / =   =/opt/app\n"
      "  # indented comment\n"
      "=\n"
      "2");
  // A value of nullopt means Next finds nothing; the exact flag and line are then not checked.
  struct Case {
    const char* prompt;
    std::optional<std::string> value;
    bool exact;
    int32_t line;
  } cases[] = {
      {"Welcome to the update", "Yes", false, 2},
      {"Do you want to STOP THE SERVICES now?", "Cancel", false, 5},  // pattern, without case
      {"Continue?", "No", false, 4},
      {"Stop the services\nagain", "Cancel", false, 5},  // not used up; '*' spans lines
      {"Name", "  spaced ", true, 6},
      {"Folder for data ", "/opt/app", true, 7},
      {"Folder for data", "", true, 9},  // the pattern needs the blank before its '/'
      {"Anything", "2", false, 10},
      {"More", std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<FileAnswer> answer = answers.Next(c.prompt);
    ASSERT_EQ(answer.has_value(), c.value.has_value()) << c.prompt;
    if (!answer) continue;
    EXPECT_EQ(answer->value, *c.value) << c.prompt;
    EXPECT_EQ(answer->exact, c.exact) << c.prompt;
    EXPECT_EQ(answer->lineNumber, c.line) << c.prompt;
  }
}

TEST(AnswersFile, SlashLineWithoutPatternEndIsAnErrorNamingItsLine) {
  struct Case {
    const char* content;
    const char* message;
  } cases[] = {
      {"/opt/app\n", "line 1"}, {"Yes\n# note\n/abc = No\n", "line 3"},  // the pattern must end with '/'
  };
  for (const Case& c : cases) {
    try {
      AnswersFile::Parse(c.content);
      ADD_FAILURE() << c.content;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AnswersFile, LoadsAFileAndNamesAFileItCannotRead) {
  testing::TempFolder folder("qd-ui");
  testing::WriteFileText(folder.file("answers.txt"), "Retry\n");
  AnswersFile answers = AnswersFile::Load(folder.file("answers.txt"));
  EXPECT_EQ(answers.Next("x")->value, "Retry");

  // A missing file and a folder both fail, and each message contains the path as given.
  for (const std::string& path : {folder.file("missing.txt"), folder.path().string()}) {
    try {
      AnswersFile::Load(path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

// Only a regular file of at most kMaxFileBytes is read: a FIFO would hang the run, a link
// to /dev/zero would fill the memory. The message says which and names the file.
TEST(AnswersFile, RefusesFilesThatAreNotRegularOrTooLarge) {
  testing::TempFolder folder("qd-ui");
  ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
  // The link leads to a character device, and it is expected to get the same message as the FIFO,
  // so the check judges what a link points at.
  std::filesystem::create_symlink("/dev/zero", folder.path() / "zero");
  // kMaxFileBytes + 1 line ends put the file one byte over the limit. The expected message shows
  // that limit to be 1048576 bytes.
  testing::WriteFileText(folder.file("large"), std::string(AnswersFile::kMaxFileBytes + 1, '\n'));
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {folder.file("fifo"), "the answers file \"" + folder.file("fifo") + "\" is not a regular file"},
      {folder.file("zero"), "the answers file \"" + folder.file("zero") + "\" is not a regular file"},
      {folder.file("large"), "the answers file \"" + folder.file("large") + "\" is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    try {
      AnswersFile::Load(c.path);
      ADD_FAILURE() << c.path;
    } catch (const std::runtime_error& e) {
      // The whole message is compared, so these cases fix its exact wording.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace qd::ui

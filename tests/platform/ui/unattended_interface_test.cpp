#include "platform/ui/unattended_interface.h"

#include <gtest/gtest.h>

#include <cctype>

#include "base/text.h"
#include "platform/ui/message_buttons.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd::ui {
namespace {

std::vector<std::string> TranscriptLines(const std::string& path) {
  std::vector<std::string> lines = Split(testing::ReadFileText(path), "\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TEST(UnattendedInterface, MessageBoxesTakeTheAnswerOrTheDefaultButton) {
  struct Case {
    int32_t buttons;
    const char* answers;
    int32_t expected;
    const char* source;
  } cases[] = {
      {kYesNo | kQuestion, "yes", kAnswerYes, "source=answers:1"},
      {kYesNo, "2", kAnswerNo, "source=answers:1"},
      {kOkCancel, "# none yet\ncancel", kAnswerCancel, "source=answers:2"},
      {kYesNoCancel | kDefaultButton2, "", kAnswerNo, "source=default note=\"no answer"},
      {kAbortRetryIgnore | kDefaultButton3, "", kAnswerIgnore, "source=default"},
      {kOkOnly, "Yes", kAnswerOk, "source=default note=\"the answer \\\"Yes\\\" on line 1 is not a button"},
      {kRetryCancel, "3", kAnswerRetry, "source=default"},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder("qd-ui");
    UnattendedInterface ui(AnswersFile::Parse(c.answers), folder.file("transcript.txt"));
    EXPECT_EQ(ui.ShowMessage("Proceed?", c.buttons, "Update"), c.expected) << c.answers;
    const std::vector<std::string> lines = TranscriptLines(folder.file("transcript.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" answer=" + std::string(AnswerWord(c.expected)) + " "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.source), std::string::npos) << lines[0];
  }
}

TEST(UnattendedInterface, TranscriptHoldsOneLinePerThingShownAndNeverAMaskedText) {
  testing::TempFolder folder("qd-ui");
  const std::string transcript = folder.file("transcript.txt");
  testing::WriteFileText(transcript, "earlier run\n");
  UnattendedInterface ui(AnswersFile::Parse("/*services*/ = No\n"
                                            "=hunter2\n"
                                            "C:\\Data\\new\n"
                                            "Cancel\n"),
                         transcript);
  EXPECT_EQ(ui.ShowMessage("Stop the services?\r\nThey start again \"later\".", kYesNo | kExclamation, "Update"),
            kAnswerNo);
  EXPECT_EQ(ui.AskText("Password:", "Login", "oldpass", true), "hunter2");
  EXPECT_EQ(ui.AskText("Data folder:", "Setup", "C:\\Data", false), "C:\\Data\\new");
  EXPECT_EQ(ui.AskText("Server:", "Setup", "srv", false), std::nullopt);
  EXPECT_EQ(ui.AskText("Port:", "Setup", "1433", false), "1433");  // no answer left: the default
  ui.ShowStatus("Copying files");
  ui.ShowStatus("Copying files");  // unchanged: not written again
  ui.ShowStatus("Registering");
  ui.CloseStatus();
  ui.CloseStatus();

  const std::string text = testing::ReadFileText(transcript);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("oldpass"), std::string::npos);

  const std::vector<std::string> lines = TranscriptLines(transcript);
  const std::vector<std::string> expected = {
      "earlier run",
      "message title=\"Update\" text=\"Stop the services?\\r\\nThey start again \\\"later\\\".\" buttons=\"Yes No\" "
      "answer=No source=answers:1",
      "input title=\"Login\" text=\"Password:\" masked=yes answer=(masked) source=answers:2",
      "input title=\"Setup\" text=\"Data folder:\" default=\"C:\\\\Data\" answer=\"C:\\\\Data\\\\new\" "
      "source=answers:3",
      "input title=\"Setup\" text=\"Server:\" default=\"srv\" answer=(cancelled) source=answers:4",
      "input title=\"Setup\" text=\"Port:\" default=\"1433\" answer=\"1433\" source=default "
      "note=\"no answer: the default text was taken\"",
      "status text=\"Copying files\"",
      "status text=\"Registering\"",
      "status-closed",
  };
  ASSERT_EQ(lines.size(), expected.size()) << text;
  EXPECT_EQ(lines[0], expected[0]);
  // Each line after the first starts with a time stamp: "2024-03-07T10:30:00.123 ".
  const std::string stamp = "dddd-dd-ddTdd:dd:dd.ddd ";
  for (size_t i = 1; i < lines.size(); ++i) {
    ASSERT_GE(lines[i].size(), stamp.size()) << lines[i];
    for (size_t k = 0; k < stamp.size(); ++k)
      ASSERT_TRUE(stamp[k] == 'd' ? std::isdigit(static_cast<unsigned char>(lines[i][k])) != 0
                                  : lines[i][k] == stamp[k])
          << lines[i];
    EXPECT_EQ(lines[i].substr(stamp.size()), expected[i]);
  }
}

TEST(UnattendedInterface, TranscriptThatCannotBeOpenedIsAnError) {
  testing::TempFolder folder("qd-ui");
  EXPECT_THROW(UnattendedInterface(AnswersFile(), folder.file("no/such/folder/t.txt")), std::runtime_error);
}

}  // namespace
}  // namespace qd::ui

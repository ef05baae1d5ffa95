/*
 * Tests how UnattendedInterface answers message boxes and text prompts from a parsed AnswersFile,
 * falling back to defaults, while appending one transcript line for each thing shown. The tests
 * cover how an answer is chosen and its source reported, the transcript's format (time stamps,
 * escaping, masking), icons and progress, and the rejection of transcript paths that are not
 * regular files. They also check that a failed write is reported and that long texts are cut. Each
 * test writes its transcript in a fresh TempFolder.
 */
#include "platform/ui/unattended_interface.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <cctype>

#include "base/text.h"
#include "platform/ui/message_buttons.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd::ui {
namespace {

// Splitting on "\n" leaves an empty last piece after the final newline, which is dropped so the
// count equals the written lines; "a\nb\n" gives {"a", "b"}.
std::vector<std::string> TranscriptLines(const std::string& path) {
  std::vector<std::string> lines = Split(testing::ReadFileText(path), "\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Comment lines still count toward line numbers ("cancel" after "# none yet" is answers:2). An
// answer that names no button, or a number past the buttons ("3" with two buttons), falls back to
// the default. The source strings are matched as prefixes, so a note may be given only in part.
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
      // A confirmation nobody gave is No (or Cancel), never the default button.
      {kYesNo | kQuestion | kUnansweredIsNo, "", kAnswerNo,
       "source=default note=\"no answer: this confirmation needs an answer: No was taken\""},
      {kOkCancel | kExclamation | kUnansweredIsNo, "", kAnswerCancel, "source=default note=\"no answer: this"},
      {kYesNo | kUnansweredIsNo, "OK", kAnswerNo, "source=default note=\"the answer \\\"OK\\\" on line 1"},
      {kYesNo | kQuestion | kUnansweredIsNo, "yes", kAnswerYes, "source=answers:1"},
  };
  // Each case gets its own folder and interface, so its transcript must hold exactly one line.
  for (const Case& c : cases) {
    testing::TempFolder folder("qd-ui");
    UnattendedInterface ui(AnswersFile::Parse(c.answers), folder.file("transcript.txt"));
    EXPECT_EQ(ui.ShowMessage("Proceed?", c.buttons, "Update"), c.expected) << c.answers;
    const std::vector<std::string> lines = TranscriptLines(folder.file("transcript.txt"));
    ASSERT_EQ(lines.size(), 1u);
    // The answer word is matched with a space on each side so that, for example, "No" cannot match
    // inside another field.
    EXPECT_NE(lines[0].find(" answer=" + std::string(AnswerWord(c.expected)) + " "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.source), std::string::npos) << lines[0];
  }
}

TEST(UnattendedInterface, TranscriptHoldsOneLinePerThingShownAndNeverAMaskedText) {
  testing::TempFolder folder("qd-ui");
  const std::string transcript = folder.file("transcript.txt");
  // The earlier content must survive as the first line, without a stamp: the interface appends
  // rather than truncates.
  testing::WriteFileText(transcript, "earlier run\n");
  // The prompts take these four lines in order, each answer reported as answers:N. The fifth
  // prompt finds none left and takes its default.
  UnattendedInterface ui(AnswersFile::Parse("/*services*/ = No\n"
                                            "=hunter2\n"
                                            "C:\\Data\\new\n"
                                            "Cancel\n"),
                         transcript);
  EXPECT_EQ(ui.ShowMessage("Stop the services?\r\nThey start again \"later\".", kYesNo | kExclamation, "Update"),
            kAnswerNo);
  // A masked prompt writes answer=(masked) and leaves out its default, so neither "hunter2" nor
  // "oldpass" may appear anywhere in the file.
  EXPECT_EQ(ui.AskText("Password:", "Login", "oldpass", true), "hunter2");
  EXPECT_EQ(ui.AskText("Data folder:", "Setup", "C:\\Data", false), "C:\\Data\\new");
  // The "Cancel" line cancels a text prompt, giving nullopt and answer=(cancelled).
  EXPECT_EQ(ui.AskText("Server:", "Setup", "srv", false), std::nullopt);
  EXPECT_EQ(ui.AskText("Port:", "Setup", "1433", false), "1433");  // no answer left: the default
  ui.ShowStatus("Copying files");
  ui.ShowStatus("Copying files");  // unchanged: not written again
  ui.ShowStatus("Registering");
  ui.CloseStatus();
  // Only the first close is written; the expected list holds a single status-closed.
  ui.CloseStatus();

  const std::string text = testing::ReadFileText(transcript);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("oldpass"), std::string::npos);

  const std::vector<std::string> lines = TranscriptLines(transcript);
  const std::vector<std::string> expected = {
      "earlier run",
      "message title=\"Update\" text=\"Stop the services?\\r\\nThey start again \\\"later\\\".\" buttons=\"Yes No\" "
      "icon=Warning answer=No source=answers:1",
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
    // After the stamp each line must match exactly, including the escaping of \r\n, quotes and
    // backslashes.
    EXPECT_EQ(lines[i].substr(stamp.size()), expected[i]);
  }
}

TEST(UnattendedInterface, TranscriptNamesTheIconsAndTheProgressButNoEmptyStatus) {
  testing::TempFolder folder("qd-ui");
  const std::string transcript = folder.file("transcript.txt");
  UnattendedInterface ui(AnswersFile::Parse(""), transcript);
  // Icon 0 writes no icon= field, recorded below as "-".
  for (int32_t icon : {kCritical, kQuestion, kExclamation, kInformation, 0}) ui.ShowMessage("Note", icon, "Update");
  // Progress before any status window writes nothing; the kinds list holds only one progress
  // entry.
  ui.ShowProgress({1, 2, 3, 4});  // no status window: nothing to show it in
  // An empty status opens the window but writes no line, which is why the later progress is
  // written.
  ui.ShowStatus("");              // a window opened empty, as the setup opens it
  ui.ShowStatus("Copying files");
  // The transcript shows these values as files=0/4 and bytes=0/20000, with 20000 bytes rendered as
  // "20 kB".
  ui.ShowProgress({0, 4, 0, 20'000});
  ui.CloseStatus();
  std::vector<std::string> kinds, icons;
  for (const std::string& line : TranscriptLines(transcript)) {
    // Drops the time stamp, which ends at the first space.
    const std::string entry = line.substr(line.find(' ') + 1);
    kinds.push_back(entry.substr(0, entry.find(' ')));
    if (entry.starts_with("message ")) {
      const size_t at = entry.find(" icon=");
      // 6 is the length of " icon="; the icon name runs from there to the next space.
      icons.push_back(at == std::string::npos ? "-" : entry.substr(at + 6, entry.find(' ', at + 6) - at - 6));
    }
    if (entry.starts_with("status ")) {
      EXPECT_EQ(entry, "status text=\"Copying files\"");
    }
    if (entry.starts_with("progress ")) {
      EXPECT_EQ(entry, "progress files=0/4 bytes=0/20000 text=\"0 / 4 files, 0 / 20 kB\"");
    }
  }
  EXPECT_EQ(icons, (std::vector<std::string>{"Error", "Question", "Warning", "Information", "-"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"message", "message", "message", "message", "message", "status",
                                             "progress", "status-closed"}));
}

TEST(UnattendedInterface, TranscriptThatCannotBeOpenedIsAnError) {
  testing::TempFolder folder("qd-ui");
  // A missing parent folder makes the constructor throw rather than run without a transcript.
  EXPECT_THROW(UnattendedInterface(AnswersFile(), folder.file("no/such/folder/t.txt")), std::runtime_error);
}

// A FIFO would block the open and every write; a device loses the transcript. Neither is
// opened, and the message names the file.
TEST(UnattendedInterface, TranscriptMustBeARegularFile) {
  // /dev/null is accepted even though it is not a regular file.
  EXPECT_NO_THROW(UnattendedInterface(AnswersFile(), "/dev/null"));  // no transcript
  testing::TempFolder folder("qd-ui");
  ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
  // The link leads to a device, so the check must look through symlinks; the message still names
  // the path as given.
  std::filesystem::create_symlink("/dev/full", folder.path() / "full");
  for (const std::string& path : {folder.file("fifo"), folder.file("full"), std::string("/dev/full")}) {
    try {
      UnattendedInterface ui(AnswersFile(), path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "the transcript file \"" + path + "\" is not a regular file");
    }
  }
}

// A write that fails (here: past the file-size limit, as on a full disk) is kept as the
// interface's failure, which fails the run; the run itself goes on.
TEST(UnattendedInterface, AFailedTranscriptWriteIsTheRunsFailure) {
  testing::TempFolder folder("qd-ui");
  const std::string path = folder.file("t.txt");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The child alone gets the file-size limit. SIGXFSZ is ignored there so that the oversized write
  // fails with an error instead of killing the process.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 100 bytes holds the stamped "short" status line but not the 200-character one.
    struct rlimit limit {
      100, 100
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    UnattendedInterface ui(AnswersFile(), path);
    std::string before = ui.Failure();
    ui.ShowStatus("short");
    std::string afterShort = ui.Failure();
    ui.ShowStatus(std::string(200, 'x'));
    // Before and after the short write Failure() must be empty, giving "||" followed by the
    // message from the failed write.
    const std::string report = before + "|" + afterShort + "|" + ui.Failure();
    // Expectations checked inside the child would not reach the parent, so the results travel back
    // through the pipe.
    [[maybe_unused]] ssize_t n = ::write(fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[512];
  // Reads until EOF. EOF arrives only because the parent closed its copy of the write end and the
  // child has exited.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(report, "||the transcript file \"" + path + "\" could not be written: File too large");
}

// A text longer than the limit is cut in the transcript and says how much was left out.
TEST(UnattendedInterface, LongTextsAreCutInTheTranscript) {
  testing::TempFolder folder("qd-ui");
  {
    // The inner scope destroys the interface before the file is read.
    UnattendedInterface ui(AnswersFile(), folder.file("t.txt"));
    ui.ShowMessage("Error executing SQL: " + std::string(1 << 20, 'x'), kOkOnly, "Update");
  }
  const std::string text = testing::ReadFileText(folder.file("t.txt"));
  EXPECT_LT(text.size(), kMaxTranscriptText + 200);
  // 21 bytes of prefix plus 1<<20 bytes of x, minus the kept kMaxTranscriptText bytes, gives the
  // count reported as left out.
  EXPECT_NE(text.find(" ... (" + std::to_string((1 << 20) + 21 - kMaxTranscriptText) + " bytes left out)\""),
            std::string::npos);
}

}  // namespace
}  // namespace qd::ui

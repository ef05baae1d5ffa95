/*
 * Drives basMain::Main end to end through SetupFixture and checks the message boxes, status texts,
 * logged steps, exit statuses and version file that each run leaves behind. A test writes the
 * options with WriteOptions, may set program arguments and queue button answers on the captured
 * interface, then calls Main and inspects Messages, MessageTexts, ui_->Shown, Logged and the
 * server's version file. Table-driven tests call TearDown and SetUp before every case, so each run
 * starts from the fixture's fresh state. Two CaptureInterface subclasses inject an error or a
 * recorded problem at one chosen moment of the run.
 */
#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "setup/core/bas_main.h"
#include "setup/core/run_summary.h"
#include "tests/setup/core/setup_fixture.h"

namespace qd::testing {
namespace {

using SequenceTest = SetupFixture;
using ui::ShownItem;

// Expected box texts are compared whole, so the \r\n breaks must match exactly.
const std::string kWelcome =
    "This setup will copy files to update the Kelli installation.\r\nAre you sure you want to continue?";
const std::string kLast =
    "Is this your last Kelli setup?\r\n\r\nIf you have additional Kelli setups to install click No, otherwise click "
    "Yes.";
const std::string kUpdated = "The Kelli installation was updated.";
const std::string kRestart =
    "You can now restart any IIS web sites and application pools, and the Qd Issue Agent and Qd.Evaluator services.";

// Builds the expected stop-services warning: the first service is always listed, and each true
// flag appends one more service line, always in the same order. For example, (false, true, true)
// lists the first service, then the mail line, then the integrations line.
std::string StopServicesText(bool evaluator, bool mail, bool integrations) {
  std::string text =
      "Before clicking OK to update the Kelli installation, please do the following:\r\n\r\n"
      "- Unload all Kelli virtual directories and application pools in IIS, or stop the web site and application "
      "pools in IIS.\r\n\r\n- Stop the following services:\r\n\t- Qd Issue Agent";
  if (evaluator) text += "\r\n\t- Qd SLA Evaluator Agent";
  if (mail) text += "\r\n\t- Qd Mail Integration Agent";
  if (integrations) text += "\r\n\t- Ostrell Integrations Service";
  return text +
         "\r\n\r\n- Close any instances of the Plenora or Kelli Admin that are currently running on this "
         "machine.\r\n\r\nClick Cancel to update the Kelli installation at a later time.";
}

// Shared options: the fixture's installed build 482 is one of the RequiredBuild entries, so the
// build check passes. BuildNumber 500 is what a completed run writes to the version file, and
// ShowMsgStopServices=1 turns on the warning box.
const char* kOptions =
    "ProductName=Kelli Desk\r\nProductShortName=Kelli\r\nBuildNumber=500\r\nRequiredBuild=480;482\r\n"
    "ShowMsgStopServices=1\r\n";

// Which messages each mode shows, and what the run does, when every question is answered Yes / OK.
TEST_F(SequenceTest, ModesDecideTheQuestionsTheLastStepsAndTheClosingMessages) {
  // Running with no arguments matches mode 4. Mode 1 asks the two questions and skips the last
  // steps, mode 3 shows only the closing messages, and mode 0 and the unknown switch /x show
  // nothing.
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> messages;
    bool lastSteps;
  } cases[] = {
      {{}, {kWelcome, StopServicesText(true, true, true), kLast, kUpdated, kRestart}, true},
      {{"/mode", "4"}, {kWelcome, StopServicesText(true, true, true), kLast, kUpdated, kRestart}, true},
      {{"/mode", "1"}, {kWelcome, StopServicesText(true, true, true)}, false},
      {{"/mode", "3"}, {kUpdated, kRestart}, true},
      {{"/mode", "0"}, {}, false},
      {{"/x"}, {}, false},
  };
  for (const Case& c : cases) {
    // The fixture sets up only once per TEST_F, so each case resets it by hand before writing its
    // own options and arguments.
    TearDown();
    SetUp();
    WriteOptions(kOptions);
    setup::SetProgramArguments(c.arguments);
    EXPECT_EQ(basMain::Main(), basMain::kCompleted);
    // The command line is appended to each failure so the failing case can be told apart.
    std::string line = setup::ProgramCommandLine();
    EXPECT_EQ(MessageTexts(), c.messages) << line;
    EXPECT_EQ(Logged("PxSetup.RunAppSetupTasks, Step reached"), c.lastSteps) << line;
    EXPECT_EQ(Logged("PxSetup.GenerateAdminAndViews, Step reached"), c.lastSteps) << line;
    // Every mode writes build 500, including modes 1 and 0, which skip the last steps.
    EXPECT_EQ(ReadWindowsFile("C:\\Server\\brinmor.ini"), "[RazeruzIreVersion]\r\nBuildNumber=500\r\n") << line;
    EXPECT_FALSE(ui_->StatusOpen());
  }
}

TEST_F(SequenceTest, BoxesCarryTheirButtonsIconsAndTitles) {
  WriteOptions(kOptions);
  ASSERT_EQ(basMain::Main(), basMain::kCompleted);
  std::vector<ShownItem> shown = Messages();
  // Default mode shows five boxes, in order: welcome, stop-services warning, last-setup question,
  // updated and restart.
  ASSERT_EQ(shown.size(), 5u);
  // Each flag set matches the box at the same index in the sequence above; every title comes from
  // ProductName.
  const int32_t expected[] = {ui::kYesNo | ui::kQuestion, ui::kOkCancel | ui::kExclamation, ui::kYesNo | ui::kQuestion,
                              ui::kInformation, ui::kInformation};
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].buttons, expected[i]) << i;
    EXPECT_EQ(shown[i].title, "Kelli Desk") << i;
  }
}

TEST_F(SequenceTest, StatusWindowFollowsTheSequence) {
  WriteOptions(kOptions);
  ASSERT_EQ(basMain::Main(), basMain::kCompleted);
  std::vector<std::string> statuses;
  for (const ShownItem& item : ui_->Shown()) {
    // Empty status texts are left out, and each close is kept as a "(closed)" marker, so the list
    // shows the order in which the window opened and closed.
    if (item.kind == ShownItem::Kind::Status && !item.text.empty()) statuses.push_back(item.text);
    if (item.kind == ShownItem::Kind::StatusClosed) statuses.push_back("(closed)");
  }
  // The window redraws only a changed text: the five copy steps show one.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Updating Kelli Databases...", "Copying Kelli Files...", "(closed)",
                                                "Updating Kelli Installation...", "(closed)"}));
  // The system-files copy step still runs even though it adds no status text of its own.
  EXPECT_TRUE(Logged("PxSetup.SetupSystemFiles, Step reached"));
}

TEST_F(SequenceTest, AnswersAtTheGatesEndTheRunWithNothingChanged) {
  struct Case {
    const char* what;
    // Answers are consumed in queue order, and messages is how many boxes appear before the run
    // stops.
    std::vector<int32_t> answers;
    basMain::ExitStatus status;
    size_t messages;
  } cases[] = {
      {"No to the welcome", {ui::kAnswerNo}, basMain::kDeclined, 1},
      {"Cancel to the stop-services warning", {ui::kAnswerYes, ui::kAnswerCancel}, basMain::kDeclined, 2},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    WriteOptions(kOptions);
    for (int32_t answer : c.answers) ui_->QueueAnswer(answer);
    EXPECT_EQ(basMain::Main(), c.status) << c.what;
    EXPECT_EQ(Messages().size(), c.messages) << c.what;
    // No step is logged and the version file keeps the installed build 482, so a declined run
    // changes nothing.
    EXPECT_FALSE(Logged("Step reached")) << c.what;
    EXPECT_EQ(ReadWindowsFile("C:\\Server\\brinmor.ini"), "[RazeruzIreVersion]\r\nBuildNumber=482\r\n") << c.what;
  }
}

TEST_F(SequenceTest, NoToTheLastSetupQuestionSkipsOnlyTheLastSteps) {
  WriteOptions(kOptions);
  // Yes to the welcome, OK to the stop-services warning, then No to the last-setup question.
  ui_->QueueAnswer(ui::kAnswerYes);
  ui_->QueueAnswer(ui::kAnswerOk);
  ui_->QueueAnswer(ui::kAnswerNo);
  EXPECT_EQ(basMain::Main(), basMain::kCompleted);
  EXPECT_FALSE(Logged("PxSetup.RunAppSetupTasks"));
  EXPECT_FALSE(Logged("PxSetup.GenerateAdminAndViews"));
  // The SQL scripts step still runs after a No.
  EXPECT_TRUE(Logged("PxSetup.RunSQLScripts, Step reached: C:\\Server, Event:2"));
  // The closing restart message is still shown after a No.
  EXPECT_EQ(MessageTexts().back(), kRestart);
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\brinmor.ini"), "[RazeruzIreVersion]\r\nBuildNumber=500\r\n");
}

TEST_F(SequenceTest, NetFrameworkGate) {
  struct Case {
    // The release number is written to the machine registry. In these cases 394253 and 0 fail
    // while 394254 passes.
    int release;
    std::vector<std::string> arguments;
    basMain::ExitStatus status;
    // The framework message appears only in runs that ask questions (no arguments, or mode 1).
    // Modes 3 and 0 fail with the same status but show no box.
    bool message;
  } cases[] = {
      {394253, {}, basMain::kRequirementNotMet, true},
      {394253, {"/mode", "1"}, basMain::kRequirementNotMet, true},
      {394253, {"/mode", "3"}, basMain::kRequirementNotMet, false},
      {394253, {"/mode", "0"}, basMain::kRequirementNotMet, false},
      {0, {"/mode", "3"}, basMain::kRequirementNotMet, false},
      {394254, {"/mode", "3"}, basMain::kCompleted, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    WriteMachineRegistry(c.release);
    // The options carry no RequiredBuild, so the framework check alone decides the status.
    WriteOptions("ProductName=Kelli Desk\r\n");
    setup::SetProgramArguments(c.arguments);
    EXPECT_EQ(basMain::Main(), c.status) << c.release;
    std::vector<ShownItem> shown = Messages();
    bool found = false;
    for (const ShownItem& item : shown) {
      if (item.text != "It is necessary to have at least .Net Framework version 4.6.1 or higher installed.") continue;
      found = true;
      // This box uses the fixed title "Setup" rather than ProductName.
      EXPECT_EQ(item.buttons, ui::kOkOnly);
      EXPECT_EQ(item.title, "Setup");
    }
    EXPECT_EQ(found, c.message) << c.release << " " << setup::ProgramCommandLine();
  }
}

// Each RequiredBuild entry, split on ';', is matched against the installed build as text, ignoring
// case and without trimming; an empty list accepts any build. Compared as text, "1000" sorts below
// "999", so it draws the "less than" warning. With ";482", the empty first entry is the one the
// "later than" warning names.
TEST_F(SequenceTest, RequiredBuildsAreComparedAsText) {
  const std::string lower =
      "The version of Kelli that you have installed (1000) is less than the required version for this setup (999)."
      "\r\nPlease install 999 and then run this setup again.";
  struct Case {
    std::string required;
    std::string installed;
    std::vector<std::string> arguments;
    basMain::ExitStatus status;
    std::string warning;  // "" for none
  } cases[] = {
      {"480;482", "482", {"/mode", "0"}, basMain::kCompleted, ""},
      {"480;482", "482X", {"/mode", "0"}, basMain::kRequirementNotMet, ""},
      {"480;abc", "ABC", {"/mode", "0"}, basMain::kCompleted, ""},  // without case
      {"999", "1000", {"/mode", "0"}, basMain::kRequirementNotMet, lower},
      {"999", "1000", {"/mode", "3"}, basMain::kRequirementNotMet, lower},
      {"480; 482", "482", {"/mode", "0"}, basMain::kRequirementNotMet, ""},  // entries are not trimmed
      {";482",
       "483",
       {},
       basMain::kRequirementNotMet,
       "The version of Kelli that you have installed (483) is later than the required version for this setup ()."},
      {";482", "483", {"/mode", "1"}, basMain::kRequirementNotMet, ""},
      {"", "1", {"/mode", "0"}, basMain::kCompleted, ""},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    WriteOptions("ProductShortName=Kelli\r\nRequiredBuild=" + c.required + "\r\n");
    WriteWindowsFile("C:\\Server\\brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=" + c.installed + "\r\n");
    setup::SetProgramArguments(c.arguments);
    std::string label = c.required + " / " + c.installed + " / " + setup::ProgramCommandLine();
    // These answers are consumed only in runs that ask questions; other modes leave them unused.
    ui_->QueueAnswer(ui::kAnswerYes);
    ui_->QueueAnswer(ui::kAnswerOk);
    EXPECT_EQ(basMain::Main(), c.status) << label;
    std::vector<ShownItem> shown = Messages();
    if (c.warning.empty()) {
      for (const ShownItem& item : shown) EXPECT_EQ(item.text.find("The version of"), std::string::npos) << label;
    } else {
      ASSERT_FALSE(shown.empty()) << label;
      EXPECT_EQ(shown.back().text, c.warning) << label;
      // The version warnings carry only the exclamation flag.
      EXPECT_EQ(shown.back().buttons, ui::kExclamation) << label;
    }
  }
}

TEST_F(SequenceTest, WelcomeAndStopServicesTextsFollowTheSettings) {
  WriteOptions(
      "ProductShortName=Kelli\r\nAltWelcomeMessage=First line\\nSecond line\r\nWelcomeMessage2=Note\\nmore\r\n"
      "ShowMsgStopServices=1\r\nEvaluatorNotInVersion=1\r\nPxIntNotInVersion=yes\r\n");
  setup::SetProgramArguments({"/mode", "1"});
  ASSERT_EQ(basMain::Main(), basMain::kCompleted);
  std::vector<ShownItem> shown = Messages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "First line\r\nSecond line");
  EXPECT_EQ(shown[1].text, "Note\r\nmore");
  EXPECT_EQ(shown[1].buttons, ui::kOkOnly);
  // PxIntNotInVersion "yes" is not a number: 0, so the integrations service is listed.
  EXPECT_EQ(shown[2].text, StopServicesText(false, true, true));

  TearDown();
  SetUp();
  WriteOptions(
      "ProductShortName=Kelli\r\nShowMsgStopServices=1\r\nEvaluatorNotInVersion=1\r\nMailIntNotInVersion=2\r\n");
  setup::SetProgramArguments({"/mode", "3"});
  ASSERT_EQ(basMain::Main(), basMain::kCompleted);
  // With the evaluator excluded, mode 3's restart message names only the first service.
  EXPECT_EQ(
      MessageTexts(),
      (std::vector<std::string>{
          kUpdated, "You can now restart any IIS web sites and application pools, and the Qd Issue Agent service."}));
}

TEST_F(SequenceTest, StopServicesWarningListsTheServicesOfThisVersion) {
  struct Case {
    const char* switches;
    bool evaluator, mail, integrations;
  } cases[] = {
      {"", true, true, true},
      {"EvaluatorNotInVersion=1\r\n", false, true, true},
      {"MailIntNotInVersion=1\r\n", true, false, true},
      {"PxIntNotInVersion=1\r\n", true, true, false},
      {"EvaluatorNotInVersion=1\r\nMailIntNotInVersion=1\r\nPxIntNotInVersion=1\r\n", false, false, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // Every case turns the warning on; only the appended NotInVersion switches differ.
    WriteOptions(std::string("ProductShortName=Kelli\r\nShowMsgStopServices=1\r\n") + c.switches);
    setup::SetProgramArguments({"/mode", "1"});
    ASSERT_EQ(basMain::Main(), basMain::kCompleted) << c.switches;
    // Mode 1 here shows the welcome and then the warning, so the warning is always the second box.
    ASSERT_EQ(Messages().size(), 2u) << c.switches;
    EXPECT_EQ(Messages()[1].text, StopServicesText(c.evaluator, c.mail, c.integrations)) << c.switches;
  }
}

// A box that cannot be shown after the update: no step handles it, so the sequence ends
// with the error box naming Main.
class FailingInterface : public ui::CaptureInterface {
 public:
  // Raises OutOfMemory before the base records the box, so the "updated" box never appears in
  // Shown and the error box comes last.
  int32_t ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) override {
    if (prompt.find("installation was updated") != std::string::npos) RaiseError(err::OutOfMemory);
    return CaptureInterface::ShowMessage(prompt, buttons, title);
  }
};

TEST_F(SequenceTest, AFailureNoStepHandlesEndsTheRunWithTheBoxNamingMain) {
  auto failing = std::make_shared<FailingInterface>();
  ui::SetCurrentInterface(failing);
  // ExtAppEnd sets up an external-app step that the run would reach after the updated box; the
  // error must keep it from running.
  WriteOptions("BuildNumber=500\r\nExtAppEnd=x.exe\r\n");
  setup::SetProgramArguments({"/mode", "3"});
  EXPECT_EQ(basMain::Main(), basMain::kAborted);
  std::vector<ShownItem> shown = failing->Shown();
  ASSERT_FALSE(shown.empty());
  // OutOfMemory is reported with error number 7.
  EXPECT_EQ(shown.back().text, "Error (Main): Out of memory\r\nError Number: 7");
  EXPECT_EQ(shown.back().title, "Setup");
  EXPECT_TRUE(Logged(".Main, @Line#16"));
  EXPECT_FALSE(Logged("PxSetup.RunExtApp, Step reached: Suffix:, End:True"));  // the rest is skipped
  // The version file was written before the failing box, so the new build stays on record despite
  // the abort.
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\brinmor.ini"), "[RazeruzIreVersion]\r\nBuildNumber=500\r\n");
}

// Stands in for a copy step that could not copy a file: records the problem while the
// copying text is shown.
class ProblemAtCopyInterface : public ui::CaptureInterface {
 public:
  void ShowStatus(const std::string& text) override {
    // rfind with position 0 tests for a prefix, so the problem is recorded when the copying text
    // is shown, before the base shows it.
    if (text.rfind("Copying", 0) == 0) setup::RecordProblem("File not copied: C:\\Server\\a.dll (Permission denied)");
    CaptureInterface::ShowStatus(text);
  }
};

// The summary box closes the runs that show closing messages (modes 4 and 3); in the others
// the problems go to the log and the run's summary on standard output.
TEST_F(SequenceTest, ProblemsDuringTheRunEndItWithASummaryAndTheFailureStatus) {
  const std::string summary =
      "The update could not do everything (1 problem):\r\n- File not copied: C:\\Server\\a.dll (Permission denied)";
  for (const char* mode : {"3", "0", "1"}) {
    TearDown();
    SetUp();
    auto ui = std::make_shared<ProblemAtCopyInterface>();
    ui::SetCurrentInterface(ui);
    // No ShowMsgStopServices here, so mode 1 asks only the welcome question and this one Yes is
    // enough.
    ui->QueueAnswer(ui::kAnswerYes);  // the welcome question of mode 1
    // The summary counts only 1 problem, so this leftover entry must be discarded when Main
    // starts.
    setup::RecordProblem("left over from an earlier run");
    WriteOptions("BuildNumber=500\r\n");
    setup::SetProgramArguments({"/mode", mode});
    // All three modes return the failure status, whether or not the summary box is shown.
    EXPECT_EQ(basMain::Main(), basMain::kCompletedWithFailures) << mode;
    std::vector<ShownItem> shown = ui->Shown();
    bool boxShown = false;
    for (const ShownItem& item : shown) {
      if (item.kind != ShownItem::Kind::Message || item.text != summary) continue;
      boxShown = true;
      EXPECT_EQ(item.buttons, ui::kOkOnly | ui::kExclamation);
      EXPECT_EQ(item.title, "Setup");
    }
    EXPECT_EQ(boxShown, std::string(mode) == "3") << mode;
    EXPECT_TRUE(Logged("The update could not do everything (1 problem)")) << mode;
  }
}

TEST_F(SequenceTest, DefaultsWithoutSettingsFile) {
  setup::SetProgramArguments({"/mode", "3"});
  EXPECT_EQ(basMain::Main(), basMain::kCompleted);
  // With no settings file, title and text fall back to a default product name, and only the
  // updated box is shown.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"The Kellidesk installation was updated."}));
  EXPECT_EQ(Messages()[0].title, "Kellidesk");
  EXPECT_TRUE(Logged("IniFile.GetValue, Ini file was not found:C:\\app\\setup.ini"));
  // No build in the package: the installed build stays.
  EXPECT_EQ(ReadWindowsFile("C:\\Server\\brinmor.ini"), "[RazeruzIreVersion]\r\nBuildNumber=482\r\n");
}

TEST_F(SequenceTest, StandardErrorBoxLogsShowsAndCounts) {
  WriteOptions("BuildNumber=1\r\n");
  setup::SetProgramArguments({"/mode", "0"});
  // The report is built by hand with the class and method names, the way a step would build it.
  Report report("PxSetup", "SetupServerFiles");
  report.Form(Report::LineForm::Comma);
  try {
    RaiseError(err::PermissionDenied);
  } catch (...) {
    // Called inside the handler with no error passed in; it shows the box, logs, counts and
    // returns the error details.
    ErrorInfo e = setup::ReportWithErrorBox(report, "SetupServerFiles");
    // PermissionDenied is reported with error number 70.
    EXPECT_EQ(e.number, 70);
  }
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "Error (SetupServerFiles): Permission denied\r\nError Number: 70");
  EXPECT_EQ(Messages()[0].title, "Setup");
  EXPECT_EQ(Messages()[0].buttons, ui::kOkOnly);
  EXPECT_TRUE(Logged("PxSetup.SetupServerFiles, @Line#0"));
  // One call to ReportWithErrorBox adds exactly one to the failure count.
  EXPECT_EQ(setup::ReportedFailures(), 1);
  // Main starts a fresh count.
  EXPECT_EQ(basMain::Main(), basMain::kCompleted);
}

}  // namespace
}  // namespace qd::testing

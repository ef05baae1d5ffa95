/*
 * Checks how a Report frame (class, method, optional details and a line form, with the step set by
 * At) becomes the single log line written when a guard catches an error. Guard logs and rethrows
 * as AutomationError, while GuardOr logs, clears the pending error and returns a fallback value.
 * Silent mode skips the log. The lifecycle helpers write information events. Every test reads the
 * captured events through the fixture's Events().
 */
#include "common/report.h"

#include "tests/support/common_fixture.h"

namespace qd {
namespace {

using ReportTest = testing::CommonFixture;

// The expected line is the message, then the error number, source and description, separated by
// tabs.
TEST_F(ReportTest, LogAndRaiseKeepsTheErrorAndWritesOneLine) {
  Report report("CQdFileSystem", "CopyFolder");
  report.Form(Report::LineForm::Comma);
  report.Details("Source:a , Destination:b");
  try {
    Guard(report, [&] {
      // Only the step set last reaches the line: At(10) and then At(30) give "@Line#30".
      report.At(10);
      report.At(30);
      RaiseError(76, "CQdFileSystem", "Path not found");
    });
    FAIL() << "no error raised";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.info().number, 76);
    EXPECT_EQ(e.info().source, "CQdFileSystem");
    EXPECT_EQ(e.info().description, "Path not found");
  }
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text,
            "CQdFileSystem.CopyFolder, Source:a , Destination:b, @Line#30\tError: #76\tSource: CQdFileSystem"
            "\tDescription: Path not found");
  EXPECT_EQ(events[0].type, QdEventError);
}

// Comma appends ", @Line#N" and Space appends " @Line#N". None leaves the step out. An empty class
// still keeps the dot, giving ".Op".
TEST_F(ReportTest, MessageForms) {
  struct Case {
    const char* cls;
    Report::LineForm form;
    int line;
    const char* expected;
  } cases[] = {
      {"CQdArrayMgr", Report::LineForm::None, 0, "CQdArrayMgr.Op"},
      {"CQdArrayMgr", Report::LineForm::Comma, 0, "CQdArrayMgr.Op, @Line#0"},
      {"CQdArrayMgr", Report::LineForm::Space, 50, "CQdArrayMgr.Op @Line#50"},
      {"", Report::LineForm::Comma, 20, ".Op, @Line#20"},
  };
  for (const auto& c : cases) {
    Report r(c.cls, "Op");
    r.Form(c.form);
    r.At(c.line);
    EXPECT_EQ(r.Message(), c.expected);
  }
  // A frame that names no form writes no step.
  Report plain("CQdArrayMgr", "Op");
  // Details follow the class and method after a comma, so the text is "CQdArrayMgr.Op, Index:3"
  // even though At(40) was called.
  plain.Details("Index:3").At(40);
  EXPECT_EQ(plain.Message(), "CQdArrayMgr.Op, Index:3");
}

TEST_F(ReportTest, NeutralResultAndSilentMode) {
  Report report("", "QdArrMgr_Add");
  report.Form(Report::LineForm::Comma);
  // On an error GuardOr returns the fallback -1 instead of rethrowing, and it leaves no error
  // pending.
  int result = GuardOr(report, -1, [&]() -> int {
    report.At(20);
    RaiseError(13);
  });
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(IsErrorPending(CurrentError()));
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_TRUE(Events()[0].text.starts_with(".QdArrMgr_Add, @Line#20\tError: #13")) << Events()[0].text;

  os::ClearCapturedApplicationEvents();
  // With silent set the fallback false still comes back, but nothing is logged. The capture is
  // cleared first so that the empty check only sees this call.
  bool ok = GuardOr(
      report, false, [&]() -> bool { RaiseError(5); }, /*silent=*/true);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Events().empty());
}

TEST_F(ReportTest, StandardExceptionsBecomeAutomationErrors) {
  Report report("CQdX", "Op");
  report.Form(Report::LineForm::Comma);
  try {
    // A std::runtime_error thrown inside the guard comes out as an AutomationError numbered
    // err::AutomationError, with the exception's text as its description.
    Guard(report, [] { throw std::runtime_error("boom"); });
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.info().number, err::AutomationError);
    EXPECT_EQ(e.info().description, "boom");
  }
}

// Creation and termination each write one event that names the class in quotes and the instance
// number.
TEST_F(ReportTest, LifecycleReports) {
  ReportCreated("CQdSQLEngine", 7);
  ReportTerminating("CQdSQLEngine", 7);
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (os::CapturedEvent{QdEventInformation, "'CQdSQLEngine' instance 7 created"}));
  EXPECT_EQ(events[1].text, "'CQdSQLEngine' instance 7 is terminating");
}

}  // namespace
}  // namespace qd

// The status window on a capture interface: what the operator is shown, the animation
// control's centring, properties and lifecycle lines, and failures that only get logged.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/class_id_generator.h"
#include "platform/os/resources.h"
#include "platform/ui/user_interface.h"
#include "setup/status/animate_control.h"
#include "setup/status/cqd_animate_ex.h"
#include "setup/status/cqd_status_dialog.h"
#include "setup/status/frm_status.h"
#include "setup/status/status_resources.h"
#include "setup/status/window_table.h"
#include "tests/support/common_fixture.h"

namespace qd {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Kind = ui::ShownItem::Kind;

// A window of a given outer size without frame: its client area is that size.
win::HWND PlainWindow(int32_t width, int32_t height) {
  // Registers the class only when it is not yet registered, so repeated calls share one class.
  if (!win::IsWindowClassRegistered("TestParent")) {
    win::RegisterWindowClass("TestParent", [](win::LPARAM) { return std::make_unique<win::WindowBehaviour>(); });
  }
  // A WS_POPUP window has no border, so its client area matches the given size. The centring cases
  // depend on this.
  return win::CreateWindowEx(0, "TestParent", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, width, height, 0, 0,
                             win::ProgramInstance());
}

class StatusWindowTest : public testing::CommonFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the prefix and log capture exist before anything logs.
    CommonFixture::SetUp();
    capture_ = std::make_shared<ui::CaptureInterface>();
    // Everything the code under test shows goes to capture_, and the tests read it back from
    // there.
    ui::SetCurrentInterface(capture_);
    // Registers the resources that the controls load by identifier, such as 101.
    RegisterSetupResources();
  }
  void TearDown() override {
    // Windows are destroyed while capture_ is still current, before the interface is cleared.
    win::DestroyAllWindowsForTesting();
    ui::SetCurrentInterface(nullptr);
    CommonFixture::TearDown();
  }

  std::vector<std::string> LifecycleLines() {
    std::vector<std::string> lines;
    for (const auto& e : Events()) {
      // Lifecycle lines are recognised by the text "' instance " alone.
      if (e.text.find("' instance ") != std::string::npos) lines.push_back(e.text);
    }
    return lines;
  }
  // Failure reports (the logger writes a report that carries an error as an error event).
  std::vector<std::string> Failures() {
    std::vector<std::string> lines;
    for (const auto& e : Events()) {
      // Every event whose type is not QdEventInformation counts as a failure.
      if (e.type != QdEventInformation) lines.push_back(e.text);
    }
    return lines;
  }

  std::shared_ptr<ui::CaptureInterface> capture_;
};

TEST_F(StatusWindowTest, ShowUpdateAndCloseAsTheOperatorSeesThem) {
  CQdStatusDialog dialog;
  ASSERT_TRUE(dialog.ShowDialog("", 0));
  ASSERT_TRUE(capture_->StatusOpen());
  // Keeps the pointer for later: it must stay the same while the text changes.
  auto animation = capture_->Animation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->width, 193);
  EXPECT_EQ(animation->height, 16);
  EXPECT_EQ(animation->frames.size(), 21u);
  EXPECT_EQ(animation->microsecondsPerFrame, 100000);

  dialog.UpdateDialog(Variant(std::string("Copying Brinmor Files...")));
  dialog.UpdateDialog(Variant(int32_t{42}));  // not a text: nothing changes
  // A double is not text either, and it adds nothing to what is shown.
  dialog.UpdateDialog(Variant(3.5));
  EXPECT_EQ(dialog.Form()->lblMessage().caption, "Copying Brinmor Files...");
  // An empty text is shown as a status of its own rather than ignored.
  dialog.UpdateDialog(Variant(std::string()));
  EXPECT_EQ(dialog.Form()->lblMessage().caption, "");
  EXPECT_EQ(capture_->Animation(), animation) << "the animation plays on while the text changes";

  ASSERT_TRUE(dialog.CloseDialog());
  EXPECT_EQ(dialog.Form(), nullptr);
  EXPECT_FALSE(capture_->StatusOpen());
  EXPECT_EQ(capture_->Animation(), nullptr);

  std::vector<ui::ShownItem> shown = capture_->Shown();
  // The four items are the empty text from ShowDialog, the new text, the empty text and the close.
  // The int and double updates add none.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].kind, Kind::Status);
  EXPECT_EQ(shown[0].text, "");
  EXPECT_EQ(shown[1].kind, Kind::Status);
  EXPECT_EQ(shown[1].text, "Copying Brinmor Files...");
  EXPECT_EQ(shown[2].kind, Kind::Status);
  EXPECT_EQ(shown[2].text, "");
  EXPECT_EQ(shown[3].kind, Kind::StatusClosed);
  EXPECT_TRUE(Failures().empty());
}

TEST_F(StatusWindowTest, TheFormHasItsPropertiesAndCentresTheAnimation) {
  CQdStatusDialog dialog;
  ASSERT_TRUE(dialog.ShowDialog("Updating Brinmor Databases...", 0));
  frmStatus* form = dialog.Form();
  ASSERT_NE(form, nullptr);
  // The caption is four spaces, and the window text carries the same value.
  EXPECT_EQ(form->Caption(), "    ");
  EXPECT_EQ(win::GetWindowText(form->hWnd()), "    ");
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->lblMessage().caption, "Updating Brinmor Databases...");
  EXPECT_EQ(form->lblMessage().foreColor, 0x80000017u);

  win::RECT outer;
  win::RECT client;
  ASSERT_TRUE(win::GetWindowRect(form->hWnd(), &outer));
  ASSERT_TRUE(win::GetClientRect(form->hWnd(), &client));
  // The outer size exceeds the client size by 6 across and 24 down, the window's non-client area.
  EXPECT_EQ(outer.Width(), 396);
  EXPECT_EQ(outer.Height(), 94);
  // Uses integer division: for a screen width W, the left edge is (W - 396) / 2.
  EXPECT_EQ(outer.left, (win::kScreenWidth - 396) / 2) << "centred on the screen without an owner";
  EXPECT_EQ(client.Width(), 390);
  EXPECT_EQ(client.Height(), 70);

  CQdAnimateEx* animation = form->Animation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->Parent(), form->hWnd());
  EXPECT_EQ(animation->ResourceID(), 101);
  EXPECT_TRUE(animation->Playing());
  // (390 - 193) / 2 = 98.5 and (70 - 16) / 2 = 27.
  EXPECT_EQ(animation->Left(), 98);
  EXPECT_EQ(animation->Top(), 27);
  win::RECT control;
  ASSERT_TRUE(win::GetWindowRect(animation->hWnd(), &control));
  EXPECT_EQ(control.left, 98);
  EXPECT_EQ(control.top, 27);
  // The control takes 193 by 16 from the frames, not from any size given to it.
  EXPECT_EQ(control.Width(), 193) << "the control takes the size of the frames";
  EXPECT_EQ(control.Height(), 16);
  EXPECT_EQ(win::GetParent(animation->hWnd()), form->hWnd());
  uint32_t style = win::GetWindowStyle(animation->hWnd());
  // ACS_CENTER is in the mask but not in the expected value, so it must be clear. The control is
  // centred by moving it, not by that style.
  EXPECT_EQ(style & (win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_VISIBLE | win::ACS_AUTOPLAY | win::ACS_TRANSPARENT |
                     win::ACS_CENTER),
            win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_VISIBLE | win::ACS_AUTOPLAY | win::ACS_TRANSPARENT);
}

struct CentringCase {
  int32_t parentWidth;
  int32_t parentHeight;
  int32_t left;
  int32_t top;
};

TEST_F(StatusWindowTest, CentringKeepsTheEarlierPositionWhenTheParentIsNotLarger) {
  // Each case starts the control at (1034, 39) and gives its position after playing. An axis moves
  // only when half the spare room, rounded half to even, is positive: for 800 wide, (800 - 193) /
  // 2 = 303.5 becomes 304.
  const std::vector<CentringCase> cases = {
      {390, 70, 98, 27},    // 98.5 and 27
      {100, 70, 1034, 27},  // narrower than the animation: the left position stays
      {193, 16, 1034, 39},  // same size: 0 is not positive, both stay
      {194, 17, 1034, 39},  // 0.5 rounds to 0
      {196, 19, 2, 2},      // 1.5 rounds to 2
      {198, 21, 2, 2},      // 2.5 rounds to the even 2
      {800, 10, 304, 39},   // lower than the animation: the top position stays
  };
  for (const CentringCase& c : cases) {
    // Each case gets a new parent, destroyed at the end of its loop pass, so no earlier window
    // affects the next case.
    win::HWND parent = PlainWindow(c.parentWidth, c.parentHeight);
    CQdAnimateEx animation;
    animation.Parent(parent);
    // Starts far from any centred position, so an axis that is kept is easy to tell apart.
    animation.Move(1034, 39);
    animation.ResourceID(101);
    animation.PlayAnimateCtrl();
    EXPECT_TRUE(animation.Playing());
    EXPECT_EQ(animation.Left(), c.left) << c.parentWidth << " x " << c.parentHeight;
    EXPECT_EQ(animation.Top(), c.top) << c.parentWidth << " x " << c.parentHeight;
    win::RECT control;
    ASSERT_TRUE(win::GetWindowRect(animation.hWnd(), &control));
    EXPECT_EQ(control.left, c.left);
    EXPECT_EQ(control.top, c.top);
    win::DestroyWindow(parent);
  }
}

TEST_F(StatusWindowTest, WithoutCentringTheGivenPositionIsKept) {
  win::HWND parent = PlainWindow(390, 70);
  CQdAnimateEx animation;
  animation.Parent(parent);
  // With centring off, playing leaves the control at (5, 6).
  animation.Center(false);
  animation.Move(5, 6);
  animation.ResourceID(101);
  animation.PlayAnimateCtrl();
  EXPECT_TRUE(animation.Playing());
  EXPECT_EQ(animation.Left(), 5);
  EXPECT_EQ(animation.Top(), 6);
}

TEST_F(StatusWindowTest, ResourceIdentifierAndFileNameEmptyEachOther) {
  CQdAnimateEx animation;
  // A new control names no animation, has no window and is not playing, and its four flags start
  // true.
  EXPECT_EQ(animation.ResourceID(), 0);
  EXPECT_EQ(animation.FileName(), "");
  EXPECT_TRUE(animation.AutoPlay());
  EXPECT_TRUE(animation.Center());
  EXPECT_TRUE(animation.Transparent());
  EXPECT_TRUE(animation.Visible());
  EXPECT_EQ(animation.hWnd(), 0);
  EXPECT_FALSE(animation.Playing());

  // Setting the identifier after the file name clears the name.
  animation.FileName("C:\\missing\\status.avi");
  animation.ResourceID(101);
  EXPECT_EQ(animation.FileName(), "");
  win::HWND parent = PlainWindow(390, 70);
  animation.Parent(parent);
  // Playing creates the window under the parent and hands the animation to the interface.
  animation.PlayAnimateCtrl();
  EXPECT_TRUE(animation.Playing()) << "the resource is played, not the missing file";
  ASSERT_NE(capture_->Animation(), nullptr);

  // The reverse also holds: setting a file name clears the identifier.
  animation.FileName("C:\\missing\\status.avi");
  EXPECT_EQ(animation.ResourceID(), 0);
}

TEST_F(StatusWindowTest, AnAnimationFileIsPlayedFromItsWindowsPath) {
  auto bytes = StatusAnimationBytes();
  // The file is written under the prefix's drive_c folder. The Windows path below reaches it even
  // though its letter case differs.
  prefix_->write("drive_c/anim/status.avi", std::string(bytes.begin(), bytes.end()));
  win::HWND parent = PlainWindow(390, 70);
  CQdAnimateEx animation;
  animation.Parent(parent);
  animation.FileName("C:\\ANIM\\Status.avi");
  animation.PlayAnimateCtrl();
  EXPECT_TRUE(animation.Playing());
  ASSERT_NE(capture_->Animation(), nullptr);
  EXPECT_EQ(capture_->Animation()->frames.size(), 21u);
}

struct UnplayableCase {
  const char* name;
  int32_t resourceId;
  const char* fileName;
};

TEST_F(StatusWindowTest, WhatCannotBeOpenedDoesNotPlay) {
  // 101 + 65536 shares its low 16 bits with 101, yet it must not play.
  const std::vector<UnplayableCase> cases = {
      {"no resource of that identifier", 102, nullptr},
      {"identifier beyond 16 bits", 101 + 65536, nullptr},
      {"negative identifier", -101, nullptr},
      {"missing file", 0, "C:\\missing\\status.avi"},
      {"nothing named", 0, nullptr},
  };
  for (const UnplayableCase& c : cases) {
    win::HWND parent = PlainWindow(390, 70);
    CQdAnimateEx animation;
    animation.Parent(parent);
    if (c.fileName) animation.FileName(c.fileName);
    if (c.resourceId) animation.ResourceID(c.resourceId);
    animation.PlayAnimateCtrl();
    // The control's window is still created when nothing can be played.
    EXPECT_NE(animation.hWnd(), 0) << c.name;
    EXPECT_FALSE(animation.Playing()) << c.name;
    EXPECT_EQ(capture_->Animation(), nullptr) << c.name;
    win::DestroyWindow(parent);
  }
  // None of the cases may log an event other than information.
  EXPECT_TRUE(Failures().empty()) << "a missing animation is not a failure";
}

TEST_F(StatusWindowTest, HidingStoppingAndMovingTheControl) {
  win::HWND parent = PlainWindow(390, 70);
  CQdAnimateEx animation;
  animation.Parent(parent);
  animation.ResourceID(101);
  animation.PlayAnimateCtrl();
  ASSERT_NE(capture_->Animation(), nullptr);

  // Hiding clears WS_VISIBLE and takes the animation off the interface, and showing again puts it
  // back.
  animation.Visible(false);
  EXPECT_EQ(capture_->Animation(), nullptr);
  EXPECT_EQ(win::GetWindowStyle(animation.hWnd()) & win::WS_VISIBLE, 0u);
  animation.Visible(true);
  EXPECT_NE(capture_->Animation(), nullptr);

  // std::nullopt keeps the centred left edge of 98, while top becomes 3 and width 50.
  animation.Move(std::nullopt, 3, 50);
  win::RECT control;
  win::GetWindowRect(animation.hWnd(), &control);
  EXPECT_EQ(control.left, 98);
  EXPECT_EQ(control.top, 3);
  EXPECT_EQ(control.Width(), 50);
  animation.Left(7);
  win::GetWindowRect(animation.hWnd(), &control);
  EXPECT_EQ(control.left, 7);

  // Stopping clears the interface's animation, and playing again restores it.
  animation.StopAnimateCtrl();
  EXPECT_FALSE(animation.Playing());
  EXPECT_EQ(capture_->Animation(), nullptr);
  animation.PlayAnimateCtrl();
  EXPECT_TRUE(animation.Playing());
  EXPECT_NE(capture_->Animation(), nullptr);
}

TEST_F(StatusWindowTest, ClosingWhilePlayingStopsAndDestroysTheControl) {
  CQdStatusDialog dialog;
  ASSERT_TRUE(dialog.ShowDialog("Updating Brinmor Installation...", 0));
  win::HWND form = dialog.Form()->hWnd();
  win::HWND control = dialog.Form()->Animation()->hWnd();
  ASSERT_TRUE(win::IsWindow(control));
  // Closing destroys both the control and the form, and clears the interface's animation and
  // status.
  ASSERT_TRUE(dialog.CloseDialog());
  EXPECT_FALSE(win::IsWindow(control));
  EXPECT_FALSE(win::IsWindow(form));
  EXPECT_EQ(capture_->Animation(), nullptr);
  EXPECT_FALSE(capture_->StatusOpen());
  // A second close finds no form and still reports success.
  EXPECT_TRUE(dialog.CloseDialog()) << "closing again has nothing to do";
}

TEST_F(StatusWindowTest, AShowReplacesTheWindowTheObjectStillHolds) {
  CQdStatusDialog dialog;
  ASSERT_TRUE(dialog.ShowDialog("first", 0));
  win::HWND first = dialog.Form()->hWnd();
  // Showing again while a form is open closes that form first, so the interface records
  // StatusClosed between the two texts.
  ASSERT_TRUE(dialog.ShowDialog("second", 0));
  EXPECT_FALSE(win::IsWindow(first));
  std::vector<ui::ShownItem> shown = capture_->Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "first");
  EXPECT_EQ(shown[1].kind, Kind::StatusClosed);
  EXPECT_EQ(shown[2].text, "second");
  EXPECT_NE(capture_->Animation(), nullptr);
}

TEST_F(StatusWindowTest, LifecycleLinesOfTheThreeClasses) {
  // With the counter at 40, the next three instances take 41, 42 and 43.
  basClassIDGenerator::SetInstanceCounterForTesting(40);
  {
    CQdStatusDialog dialog;
    ASSERT_TRUE(dialog.ShowDialog("", 0));
    ASSERT_TRUE(dialog.CloseDialog());
  }
  // Creation runs dialog, form, control, and termination runs in the reverse order.
  EXPECT_THAT(
      LifecycleLines(),
      ::testing::ElementsAre("'CQdStatusDialog' instance 41 created", "'frmStatus' instance 42 created",
                             "'CQdAnimateEx' instance 43 created", "'CQdAnimateEx' instance 43 is terminating",
                             "'frmStatus' instance 42 is terminating", "'CQdStatusDialog' instance 41 is terminating"));
  for (const auto& e : Events()) {
    if (e.text.find("' instance ") != std::string::npos) {
      // Lifecycle lines are information events, so Failures() never counts them.
      EXPECT_EQ(e.type, QdEventInformation) << e.text;
    }
  }
}

TEST_F(StatusWindowTest, ATextWithoutAWindowIsLoggedNotRaised) {
  CQdStatusDialog dialog;
  // Before any ShowDialog there is no form, so the text is logged as a failure and nothing reaches
  // the interface.
  dialog.UpdateDialog(Variant(std::string("Copying Brinmor Files...")));
  dialog.UpdateDialog(Variant(int32_t{1}));  // not a text: not even a failure
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_THAT(Failures()[0], StartsWith("CQdStatusDialog.UpdateDialog"));
  EXPECT_TRUE(capture_->Shown().empty());
}

// A user interface that cannot show the status window or its animation.
class FailingInterface : public ui::CaptureInterface {
 public:
  // Each flag makes the matching override throw instead of passing the call on to
  // CaptureInterface.
  bool failStatus = false;
  bool failAnimation = false;
  void ShowStatus(const std::string& text) override {
    if (failStatus) throw std::runtime_error("no terminal");
    CaptureInterface::ShowStatus(text);
  }
  void SetStatusAnimation(std::shared_ptr<const ui::StatusAnimation> animation) override {
    if (failAnimation) throw std::runtime_error("no colours");
    CaptureInterface::SetStatusAnimation(std::move(animation));
  }
};

TEST_F(StatusWindowTest, AWindowThatCannotBeShownGivesFalseAndALogLine) {
  auto failing = std::make_shared<FailingInterface>();
  failing->failStatus = true;
  ui::SetCurrentInterface(failing);
  CQdStatusDialog dialog;
  // ShowDialog catches the interface's exception, logs it once and returns false.
  EXPECT_FALSE(dialog.ShowDialog("Copying Brinmor Files...", 0));
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_THAT(Failures()[0], StartsWith("CQdStatusDialog.ShowDialog, #Line=30"));
  // Closing after a failed show still succeeds.
  EXPECT_TRUE(dialog.CloseDialog());
}

TEST_F(StatusWindowTest, AnAnimationThatCannotBeShownLeavesTheWindowWithItsText) {
  auto failing = std::make_shared<FailingInterface>();
  failing->failAnimation = true;
  ui::SetCurrentInterface(failing);
  CQdStatusDialog dialog;
  // A failing animation does not fail ShowDialog: the window opens with its text, and only the
  // control logs.
  EXPECT_TRUE(dialog.ShowDialog("Copying Brinmor Files...", 0));
  EXPECT_TRUE(failing->StatusOpen());
  std::vector<std::string> warnings = Failures();
  ASSERT_FALSE(warnings.empty());
  // Every logged line must come from CQdAnimateEx and name the line where it failed.
  for (const std::string& w : warnings) {
    EXPECT_THAT(w, StartsWith("CQdAnimateEx."));
    EXPECT_THAT(w, HasSubstr(", #Line="));
  }
  EXPECT_TRUE(dialog.CloseDialog());
}

}  // namespace
}  // namespace qd

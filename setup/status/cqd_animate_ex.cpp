/*
 * Wraps the Animate control for the status form. Properties are kept in members and applied when
 * the child window is created, opened or moved. PlayAnimateCtrl builds the control on first use;
 * CreateAnimateCtrl recreates it with the current style; OpenAnimateCtrl sends ACM_OPEN for the
 * resource or the file; Destroy removes it. playing_ follows what the control last answered, and
 * every body runs under GuardOr with step numbers (report.At) for the log.
 */
#include "setup/status/cqd_animate_ex.h"

#include <cmath>

#include "common/class_id_generator.h"
#include "common/report.h"
#include "setup/status/animate_control.h"

namespace qd {
namespace {

constexpr char kClass[] = "CQdAnimateEx";

// The line label makes a logged failure carry the last step reached, as in "CQdAnimateEx.Move,
// #Line=20".
Report StepReport(const char* procedure) {
  Report report(kClass, procedure);
  report.LineLabel(", #Line=");
  return report;
}

// What ACM_OPEN's second parameter carries for a resource identifier.
constexpr bool IsResourceIdentifier(int32_t id) { return id >= 1 && id <= 0xFFFF; }

// Half the difference, rounded to the nearest integer (halves to even, as a whole-number
// property rounds what it is given).
int32_t CentredOffset(int32_t outer, int32_t inner) {
  // Example: a client area 390 wide and a control 193 wide give 197 / 2 = 98.5, rounded to 98;
  // heights 70 and 16 give 27. std::nearbyint uses the current rounding mode, which is to
  // nearest-even by default.
  return static_cast<int32_t>(std::nearbyint((static_cast<double>(outer) - inner) / 2.0));
}

}  // namespace

CQdAnimateEx::CQdAnimateEx() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_);
  Report report = StepReport("Class_Initialize");
  GuardOr(report, false, [&] {
    report.At(10);
    win::INITCOMMONCONTROLSEX init;
    init.dwSize = sizeof init;
    init.dwICC = win::ICC_ANIMATE_CLASS;
    // Registers "SysAnimate32" before any control is created; the result is not checked.
    win::InitCommonControlsEx(&init);
    return true;
  });
}

CQdAnimateEx::~CQdAnimateEx() {
  Report report = StepReport("Class_Terminate");
  GuardOr(report, false, [&] {
    report.At(10);
    Destroy();
    return true;
  });
  ReportTerminating(kClass, instance_);
}

void CQdAnimateEx::ResourceID(int32_t value) {
  resourceId_ = value;
  fileName_.clear();
}

void CQdAnimateEx::FileName(std::string value) {
  fileName_ = std::move(value);
  resourceId_ = 0;
}

void CQdAnimateEx::Visible(bool value) {
  visible_ = value;
  // Only an existing window is shown or hidden; a later CreateAnimateCtrl applies visible_ through
  // WS_VISIBLE.
  if (hwnd_ != 0) win::ShowWindow(hwnd_, value ? win::SW_SHOW : win::SW_HIDE);
}

void CQdAnimateEx::PlayAnimateCtrl() {
  Report report = StepReport("PlayAnimateCtrl");
  GuardOr(report, false, [&] {
    if (hwnd_ == 0) {
      report.At(10);
      // On first play the control is created and opened; its style lacks ACS_CENTER, so the open
      // sizes it to the frames.
      CreateAnimateCtrl();
      report.At(20);
      OpenAnimateCtrl();
      if (center_) {
        // The control has the size of the frames now: centre it, then open again, which
        // gives it back that size after the move.
        report.At(30);
        StopAnimateCtrl();
        report.At(40);
        GetControlWindowWidth();
        report.At(50);
        // Move without arguments applies the stored width_ and height_, which are 0 unless set, so
        // only the second open gives the control the frames' size again.
        Move();
        report.At(60);
        OpenAnimateCtrl();
      }
    }
    report.At(70);
    // 0xFFFF in the high word and 0 in the low word ask for the first to the last frame; -1 is the
    // repeat count.
    win::LPARAM firstToLast = static_cast<win::LPARAM>(0xFFFFu << 16);
    playing_ = win::SendMessage(hwnd_, win::ACM_PLAY, static_cast<win::WPARAM>(-1), firstToLast) != 0;
    return true;
  });
}

void CQdAnimateEx::StopAnimateCtrl() {
  Report report = StepReport("StopAnimateCtrl");
  GuardOr(report, false, [&] {
    report.At(10);
    if (hwnd_ == 0) return true;
    report.At(20);
    // playing_ keeps its value when the control does not confirm the stop.
    if (win::SendMessage(hwnd_, win::ACM_STOP, 0, 0) != 0) playing_ = false;
    return true;
  });
}

void CQdAnimateEx::Move(std::optional<int32_t> left, std::optional<int32_t> top, std::optional<int32_t> width,
                        std::optional<int32_t> height) {
  Report report = StepReport("Move");
  GuardOr(report, false, [&] {
    report.At(10);
    if (left) left_ = *left;
    if (top) top_ = *top;
    if (width) width_ = *width;
    if (height) height_ = *height;
    report.At(20);
    if (hwnd_ != 0) win::MoveWindow(hwnd_, left_, top_, width_, height_, true);
    return true;
  });
}

void CQdAnimateEx::GetControlWindowWidth() {
  Report report = StepReport("GetControlWindowWidth");
  GuardOr(report, false, [&] {
    report.At(10);
    // Without both windows there are no two client rectangles to centre with, so nothing moves.
    if (parent_ == 0 || hwnd_ == 0 || !win::IsWindow(parent_) || !win::IsWindow(hwnd_)) return true;
    report.At(20);
    win::RECT parentClient;
    win::RECT controlClient;
    win::GetClientRect(parent_, &parentClient);
    win::GetClientRect(hwnd_, &controlClient);
    report.At(30);
    int32_t left = CentredOffset(parentClient.Width(), controlClient.Width());
    int32_t top = CentredOffset(parentClient.Height(), controlClient.Height());
    // A parent smaller than the control keeps the position given before.
    report.At(40);
    // An offset of 0 (equal sizes) is not applied either; Left and Top each go through Move and so
    // reposition an existing control.
    if (left > 0) Left(left);
    report.At(50);
    if (top > 0) Top(top);
    return true;
  });
}

void CQdAnimateEx::CreateAnimateCtrl() {
  Report report = StepReport("CreateAnimateCtrl");
  GuardOr(report, false, [&] {
    report.At(10);
    bool wasPlaying = false;
    if (hwnd_ != 0) {
      // Destroy clears playing_, so whether the old control played is saved first and used to
      // replay the new one.
      wasPlaying = playing_;
      Destroy();
    }
    report.At(20);
    // The control's own centring style (ACS_CENTER) is not used: centring is ours.
    uint32_t style = win::WS_CHILD | win::WS_CLIPSIBLINGS;
    if (visible_) style |= win::WS_VISIBLE;
    if (autoPlay_) style |= win::ACS_AUTOPLAY;
    if (transparent_) style |= win::ACS_TRANSPARENT;
    hwnd_ = win::CreateWindowEx(0, win::kAnimateClassName, "", style, left_, top_, width_, height_, parent_, 0,
                                win::ProgramInstance());
    report.At(30);
    if (wasPlaying) {
      // PlayAnimateCtrl now finds hwnd_ set and only sends ACM_PLAY, so it does not come back into
      // creation.
      OpenAnimateCtrl();
      PlayAnimateCtrl();
    }
    report.At(40);
    // Asks the parent to repaint once the visible child exists.
    if (visible_ && parent_ != 0) win::SendMessage(parent_, win::WM_PAINT, 0, 0);
    return true;
  });
}

void CQdAnimateEx::OpenAnimateCtrl() {
  Report report = StepReport("OpenAnimateCtrl");
  GuardOr(report, false, [&] {
    report.At(10);
    if (hwnd_ != 0) {
      StopAnimateCtrl();
    } else {
      // CreateAnimateCtrl opens nothing when no window existed before, so this call does not loop
      // back here.
      CreateAnimateCtrl();
    }
    report.At(20);
    if (hwnd_ == 0) return true;
    report.At(30);
    win::LRESULT opened = 0;
    if (resourceId_ != 0) {
      // Above 65535 the control would read the value as a path pointer, so such an identifier, and
      // any value below 1, is not sent and opened stays 0.
      if (IsResourceIdentifier(resourceId_)) opened = win::SendMessage(hwnd_, win::ACM_OPEN, 0, resourceId_);
    } else if (!fileName_.empty()) {
      opened = win::SendMessage(hwnd_, win::ACM_OPEN, 0, reinterpret_cast<win::LPARAM>(fileName_.c_str()));
    }
    report.At(40);
    // With ACS_AUTOPLAY in the style, the control starts on a successful open, so playing_ needs
    // both conditions.
    playing_ = autoPlay_ && opened != 0;
    return true;
  });
}

void CQdAnimateEx::Destroy() {
  Report report = StepReport("Destroy");
  GuardOr(report, false, [&] {
    report.At(10);
    if (hwnd_ == 0) return true;
    StopAnimateCtrl();
    report.At(20);
    win::DestroyWindow(hwnd_);
    // Clearing hwnd_ makes later calls see no control and create a new one when needed.
    hwnd_ = 0;
    playing_ = false;
    return true;
  });
}

}  // namespace qd

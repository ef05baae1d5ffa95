/*
 * Implements the status form. Load creates its window in the in-process table, and Form_Load adds
 * the animation. SetMessage stores text in the label, and Show and Refresh lead to Paint, which
 * passes changed text to the user interface. FormWindow turns WM_PAINT into Paint on the form
 * pointer given at creation, and Unload, also run by the destructor, undoes Load.
 */
#include "setup/status/frm_status.h"

#include "common/class_id_generator.h"
#include "common/report.h"
#include "platform/ui/user_interface.h"

namespace qd {
namespace {

constexpr char kClass[] = "frmStatus";
constexpr char kWindowClass[] = "QdStatusForm";

// The form's window: paint messages go to the form object passed at creation.
class FormWindow : public win::WindowBehaviour {
 public:
  explicit FormWindow(frmStatus* form) : form_(form) {}
  win::LRESULT OnMessage(win::HWND, uint32_t message, win::WPARAM, win::LPARAM) override {
    if (message == win::WM_PAINT && form_) form_->Paint();
    return 0;
  }

 private:
  frmStatus* form_;
};

void RegisterFormClass() {
  if (win::IsWindowClassRegistered(kWindowClass)) return;
  // The factory receives the creation parameter, which Load sets to the form's this pointer.
  win::RegisterWindowClass(
      kWindowClass, [](win::LPARAM form) { return std::make_unique<FormWindow>(reinterpret_cast<frmStatus*>(form)); });
}

}  // namespace

frmStatus::frmStatus() : instance_(basClassIDGenerator::NextInstanceID()) { ReportCreated(kClass, instance_); }

frmStatus::~frmStatus() {
  Unload();
  ReportTerminating(kClass, instance_);
}

void frmStatus::Load(win::HWND owner) {
  if (hwnd_ != 0) return;
  RegisterFormClass();
  // 5940 / 15 = 396 and 1410 / 15 = 94 pixels.
  int32_t width = kWidth / kTwipsPerPixel;
  int32_t height = kHeight / kTwipsPerPixel;
  win::RECT around{0, 0, win::kScreenWidth, win::kScreenHeight};
  if (owner != 0) win::GetWindowRect(owner, &around);
  int32_t left = around.left + (around.Width() - width) / 2;
  int32_t top = around.top + (around.Height() - height) / 2;
  uint32_t style = win::WS_POPUP | win::WS_CAPTION | win::WS_CLIPSIBLINGS;
  hwnd_ = win::CreateWindowEx(win::WS_EX_DLGMODALFRAME, kWindowClass, "", style, left, top, width, height, 0, 0,
                              win::ProgramInstance(), reinterpret_cast<win::LPARAM>(this));
  Form_Load();
}

void frmStatus::Form_Load() {
  Report report(kClass, "Form_Load");
  GuardOr(report, false, [&] {
    animation_ = std::make_unique<CQdAnimateEx>();
    animation_->Parent(hwnd_);
    // This position holds only until the first play centres the control; a 390 x 70 client area
    // then gives left 98, top 27.
    animation_->Move(kAnimationLeft, kAnimationTop);
    animation_->AutoPlay(true);
    animation_->Center(true);
    animation_->Transparent(true);
    animation_->Visible(true);
    animation_->ResourceID(kAnimationResourceID);
    animation_->PlayAnimateCtrl();
    caption_ = kCaption;
    win::SetWindowText(hwnd_, caption_);
    return true;
  });
}

void frmStatus::Unload() {
  if (hwnd_ == 0) return;
  // The animation's end stops and destroys its control.
  animation_.reset();
  if (visible_) ui::CurrentInterface().CloseStatus();
  visible_ = false;
  // Forgetting the shown text lets the next Show send it again.
  shownText_.reset();
  win::HWND hwnd = hwnd_;
  hwnd_ = 0;
  win::DestroyWindow(hwnd);
}

void frmStatus::Show(int32_t) {
  Load();
  visible_ = true;
  win::ShowWindow(hwnd_, win::SW_SHOW);
  // Paint is called directly, so the text reaches the status window without waiting for a paint
  // message.
  Paint();
}

void frmStatus::Refresh() {
  if (hwnd_ != 0) win::SendMessage(hwnd_, win::WM_PAINT, 0, 0);
}

void frmStatus::SetMessage(const std::string& text) {
  // Setting the text loads the form if needed, so ShowDialog's SetMessage creates the window and
  // animation before Show.
  Load();
  label_.caption = text;
}

void frmStatus::Paint() {
  // Example: SetMessage("A") followed by two Refresh calls sends "A" to ShowStatus once, and a
  // hidden form sends nothing.
  if (!visible_ || shownText_ == label_.caption) return;
  ui::CurrentInterface().ShowStatus(label_.caption);
  shownText_ = label_.caption;
}

}  // namespace qd

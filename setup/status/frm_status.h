#pragma once
// frmStatus: the status window's form. A fixed dialog frame without minimise, maximise or
// close box, an empty-looking caption (four spaces), one centred label with the current
// text and the looping animation (CQdAnimateEx) under it. It has no buttons: the code
// that opens it closes it.
//
// The form is a window of the in-process table (window_table.h). Its outer size is
// 5940 x 1410 twips, 396 x 94 pixels at 15 twips a pixel; a caption bar of 18 pixels and
// a dialog frame of 3 pixels leave a client area of 390 x 70 pixels, in which the
// animation (193 x 16) is centred at left 98, top 27.
//
// What the operator sees goes through the user interface: showing the form and each
// repaint after a text change put the label's text on the status window
// (ui::UserInterface::ShowStatus), unloading a shown form closes it (CloseStatus). The
// form shows without blocking whatever the modal argument: with no buttons, a modal
// window could never return.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "setup/status/cqd_animate_ex.h"
#include "setup/status/window_table.h"

namespace qd {

class frmStatus {
 public:
  // Form properties (twips unless said otherwise).
  static constexpr int32_t kTwipsPerPixel = 15;
  static constexpr int32_t kWidth = 5940;
  static constexpr int32_t kHeight = 1410;
  static constexpr int32_t kBorderStyle = 3;      // fixed dialog
  static constexpr int32_t kStartUpPosition = 1;  // centred on the owner (the screen without one)
  static constexpr bool kControlBox = false;
  static constexpr bool kMinButton = false;
  static constexpr bool kMaxButton = false;
  static constexpr bool kShowInTaskbar = false;
  static constexpr const char* kFontName = "Tahoma";
  static constexpr double kFontSize = 8.25;
  static constexpr const char* kCaption = "    ";
  // Where Form_Load puts the animation (pixels) and which resource it plays.
  static constexpr int32_t kAnimationLeft = 1034;
  static constexpr int32_t kAnimationTop = 39;
  static constexpr int32_t kAnimationResourceID = 101;

  struct Label {
    int32_t left = 240;
    int32_t top = 240;
    int32_t width = 5372;
    int32_t height = 372;
    int32_t alignment = 2;                 // centred
    uint32_t foreColor = 0x80000000 | 23;  // system colour 23, tooltip text
    std::string caption;
  };

  frmStatus();
  ~frmStatus();
  frmStatus(const frmStatus&) = delete;
  frmStatus& operator=(const frmStatus&) = delete;

  // Creates the window (centred on `owner`, or on the screen) and runs Form_Load; nothing
  // when loaded already. The first use of the label loads the form too.
  void Load(win::HWND owner = 0);
  // Releases the animation, closes the status window when shown and destroys the window.
  void Unload();
  void Show(int32_t modal = 0);
  // Repaints: the label's text reaches the status window when it changed since last shown.
  void Refresh();

  void SetMessage(const std::string& text);
  const Label& lblMessage() const noexcept { return label_; }

  bool Loaded() const noexcept { return hwnd_ != 0; }
  bool Visible() const noexcept { return visible_; }
  win::HWND hWnd() const noexcept { return hwnd_; }
  const std::string& Caption() const noexcept { return caption_; }
  // The animation while the form is loaded (null when Form_Load failed before creating it).
  CQdAnimateEx* Animation() const noexcept { return animation_.get(); }
  int32_t InstanceID() const noexcept { return instance_; }

  // The window's paint handler.
  void Paint();

 private:
  void Form_Load();

  win::HWND hwnd_ = 0;
  bool visible_ = false;
  std::string caption_;
  Label label_;
  std::optional<std::string> shownText_;  // what the status window shows, once shown
  std::unique_ptr<CQdAnimateEx> animation_;
  int32_t instance_ = 0;
};

}  // namespace qd

#pragma once
// The Animate common control (window class "SysAnimate32") on the in-process window
// table: it opens an uncompressed AVI from the program's resources or from a file and
// plays it in a loop. While it plays and its window is visible, its frames are the status
// window's animation on the user interface (ui::CurrentInterface().SetStatusAnimation);
// stopping, hiding or destroying the control takes the animation away again.
//
// Messages:
//   ACM_OPEN  wParam: module (ignored, always the program's); lParam: a resource
//             identifier (1..65535, type "AVI") or a pointer to a NUL-terminated Windows
//             path, or 0 to close. Without ACS_CENTER the window takes the size of the
//             frames; with ACS_AUTOPLAY it starts playing. Returns 1, or 0 when the
//             animation cannot be found or read.
//   ACM_PLAY  wParam: repeat count (the user interface loops; -1 is what is sent);
//             lParam: first frame in the low word, last in the high word (65535 = the
//             last frame). Returns 1, or 0 without an open animation or for a range
//             outside its frames.
//   ACM_STOP  Returns 1.

#include <cstdint>

#include "setup/status/window_table.h"

namespace qd::win {

inline constexpr char kAnimateClassName[] = "SysAnimate32";

inline constexpr uint32_t ACM_OPEN = 1124;
inline constexpr uint32_t ACM_PLAY = 1125;
inline constexpr uint32_t ACM_STOP = 1126;

inline constexpr uint32_t ACS_CENTER = 1;
inline constexpr uint32_t ACS_TRANSPARENT = 2;
inline constexpr uint32_t ACS_AUTOPLAY = 4;

// The largest animation file ACM_OPEN reads.
inline constexpr std::uintmax_t kMaxAnimationFileBytes = 64 * 1024 * 1024;

// Common-controls initialisation: with dwSize 8 and ICC_ANIMATE_CLASS in dwICC, registers
// "SysAnimate32" for this thread. False for another structure size.
inline constexpr uint32_t ICC_ANIMATE_CLASS = 0x00000080;
struct INITCOMMONCONTROLSEX {
  uint32_t dwSize = 0;
  uint32_t dwICC = 0;
};
bool InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

}  // namespace qd::win

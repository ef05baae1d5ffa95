#pragma once
// The few window services the status window needs, kept in-process: window handles,
// window classes, client rectangles, moving, showing and sending messages. The status
// window's form and its Animate control (animate_control.h) are windows of this table,
// so the code that drives them sends the same messages and reads the same rectangles
// as on the platform it was written for; what a window shows reaches the operator
// through the user interface (platform/ui).
//
// Windows belong to the thread that created them (the setup's only thread): the table
// is per thread. Handles are never 0 and are not reused while the thread lives.
//
// Non-client area: a window with a caption (WS_CAPTION) has a caption bar kCaptionHeight
// pixels high; a dialog frame (WS_DLGFRAME) is kDialogFrame pixels on each side, a thin
// border (WS_BORDER alone) 1 pixel. The client rectangle is what remains.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qd::win {

using HWND = int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;

inline constexpr uint32_t WM_PAINT = 0x000F;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

inline constexpr int32_t kCaptionHeight = 18;
inline constexpr int32_t kDialogFrame = 3;
// The desktop a window without an owner is centred on.
inline constexpr int32_t kScreenWidth = 1024;
inline constexpr int32_t kScreenHeight = 768;

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const noexcept { return right - left; }
  int32_t Height() const noexcept { return bottom - top; }
};

// What the windows of one class do with their messages.
class WindowBehaviour {
 public:
  virtual ~WindowBehaviour() = default;
  virtual LRESULT OnMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) { return 0; }
  // After the window was shown or hidden (WS_VISIBLE changed).
  virtual void OnVisibilityChanged(HWND hwnd, bool visible) {}
  // While the window is being destroyed (its children are gone already).
  virtual void OnDestroy(HWND hwnd) {}
};

// Makes the behaviour of a new window; `createParam` is the last argument of CreateWindowEx.
using WindowFactory = std::function<std::unique_ptr<WindowBehaviour>(LPARAM createParam)>;

// Registers a window class for this thread; class names match without regard to case.
// False when the class exists already.
bool RegisterWindowClass(std::string_view className, WindowFactory factory);
bool IsWindowClassRegistered(std::string_view className);

// The handle of the running program's module (what hInstance arguments receive).
LPARAM ProgramInstance() noexcept;

// 0 when the class is not registered, or a child window (WS_CHILD) has no live parent.
HWND CreateWindowEx(uint32_t exStyle, std::string_view className, std::string_view text, uint32_t style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, LPARAM menu, LPARAM instance,
                    LPARAM createParam = 0);
// Destroys the window and its children (children first).
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd) noexcept;
HWND GetParent(HWND hwnd) noexcept;
uint32_t GetWindowStyle(HWND hwnd) noexcept;
std::string GetWindowText(HWND hwnd);
bool SetWindowText(HWND hwnd, std::string_view text);

// The window's rectangle in its parent's client coordinates (the screen's for a window
// without parent), and its client rectangle (left and top 0).
bool GetWindowRect(HWND hwnd, RECT* rect) noexcept;
bool GetClientRect(HWND hwnd, RECT* rect) noexcept;
// Moves and sizes a window (negative sizes count as 0); with `repaint` the window gets WM_PAINT.
bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// SW_HIDE or SW_SHOW; returns whether the window was visible before.
bool ShowWindow(HWND hwnd, int command);

// Calls the window's behaviour; 0 for a handle that is not a window.
LRESULT SendMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam);

// Destroys every window of this thread (tests).
void DestroyAllWindowsForTesting();

}  // namespace qd::win

/*
 * Keeps a per-thread table of in-process windows: a map from upper-cased class name to factory,
 * and a map from handle to window record. CreateWindowEx looks up the class, checks the parent,
 * calls the factory for the window's behaviour and hands out the next handle. The other calls find
 * the record by handle and read or change it. Messages, visibility changes and destruction reach
 * the window's behaviour object.
 */
#include "setup/status/window_table.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/text.h"

namespace qd::win {
namespace {

// One window's record. The behaviour is held by shared_ptr so a caller can keep it alive while a
// call erases this record.
struct Window {
  std::string className;
  std::string text;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  RECT rect;  // in the parent's client coordinates
  HWND parent = 0;
  std::shared_ptr<WindowBehaviour> behaviour;
};

// nextHandle starts at 0x00010010 and steps by 2, so the first windows get 0x00010010, 0x00010012,
// and so on, and none of them is 0.
struct WindowTable {
  std::map<std::string, WindowFactory> classes;  // by upper-case name
  std::map<HWND, Window> windows;
  HWND nextHandle = 0x00010010;
};

// Each thread gets its own table, so a handle made on one thread is not found on another.
WindowTable& Table() {
  thread_local WindowTable table;
  return table;
}

// The pointer leads into the map and becomes stale once that window is erased, so callers find the
// window again after anything that may destroy windows.
Window* Find(HWND hwnd) noexcept {
  auto& windows = Table().windows;
  auto found = windows.find(hwnd);
  return found == windows.end() ? nullptr : &found->second;
}

std::string ClassKey(std::string_view className) { return AsciiUpper(std::string(className)); }

}  // namespace

bool RegisterWindowClass(std::string_view className, WindowFactory factory) {
  return Table().classes.emplace(ClassKey(className), std::move(factory)).second;
}

bool IsWindowClassRegistered(std::string_view className) { return Table().classes.count(ClassKey(className)) != 0; }

LPARAM ProgramInstance() noexcept { return 0x00400000; }

HWND CreateWindowEx(uint32_t exStyle, std::string_view className, std::string_view text, uint32_t style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, LPARAM menu, LPARAM instance,
                    LPARAM createParam) {
  WindowTable& table = Table();
  auto windowClass = table.classes.find(ClassKey(className));
  if (windowClass == table.classes.end()) return 0;
  if ((style & WS_CHILD) && !Find(parent)) return 0;
  if (parent != 0 && !Find(parent)) return 0;

  Window window;
  window.className = std::string(className);
  window.text = std::string(text);
  window.style = style;
  window.exStyle = exStyle;
  // Negative sizes are clamped: a width of -5 at x 10 gives left 10 and right 10.
  window.rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  window.parent = parent;
  // The factory runs before the handle is assigned and receives createParam; the behaviour learns
  // its handle only from later calls.
  window.behaviour = windowClass->second(createParam);
  HWND hwnd = table.nextHandle;
  table.nextHandle += 2;
  table.windows.emplace(hwnd, std::move(window));
  return hwnd;
}

bool DestroyWindow(HWND hwnd) {
  if (!Find(hwnd)) return false;
  std::vector<HWND> children;
  // Children are collected before any is destroyed, because destroying erases from the map this
  // loop walks.
  for (const auto& [handle, window] : Table().windows) {
    if (window.parent == hwnd) children.push_back(handle);
  }
  for (HWND child : children) DestroyWindow(child);
  // Looked up again because a child's OnDestroy may have destroyed this window, which would leave
  // an earlier pointer stale.
  Window* window = Find(hwnd);
  if (!window) return true;  // destroyed by a child's behaviour meanwhile
  std::shared_ptr<WindowBehaviour> behaviour = window->behaviour;
  // The window is gone afterwards even when its behaviour fails while being destroyed.
  struct EraseOnExit {
    HWND hwnd;
    ~EraseOnExit() { Table().windows.erase(hwnd); }
  } erase{hwnd};
  // OnDestroy runs while the record is still in the table, so the behaviour can still query its
  // own window; the guard erases it afterwards.
  if (behaviour) behaviour->OnDestroy(hwnd);
  return true;
}

bool IsWindow(HWND hwnd) noexcept { return Find(hwnd) != nullptr; }

HWND GetParent(HWND hwnd) noexcept {
  Window* window = Find(hwnd);
  return window ? window->parent : 0;
}

uint32_t GetWindowStyle(HWND hwnd) noexcept {
  Window* window = Find(hwnd);
  return window ? window->style : 0;
}

std::string GetWindowText(HWND hwnd) {
  Window* window = Find(hwnd);
  return window ? window->text : std::string();
}

bool SetWindowText(HWND hwnd, std::string_view text) {
  Window* window = Find(hwnd);
  if (!window) return false;
  window->text = std::string(text);
  return true;
}

bool GetWindowRect(HWND hwnd, RECT* rect) noexcept {
  Window* window = Find(hwnd);
  if (!window || !rect) return false;
  *rect = window->rect;
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) noexcept {
  Window* window = Find(hwnd);
  if (!window || !rect) return false;
  // WS_CAPTION includes the WS_DLGFRAME bit, so a 300 x 200 captioned window has frame 3 and
  // caption 18, giving a 294 x 176 client area.
  int32_t frame = (window->style & WS_DLGFRAME) ? kDialogFrame : ((window->style & WS_BORDER) ? 1 : 0);
  int32_t caption = (window->style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
  *rect = {0, 0, std::max(window->rect.Width() - 2 * frame, 0),
           std::max(window->rect.Height() - 2 * frame - caption, 0)};
  return true;
}

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  Window* window = Find(hwnd);
  if (!window) return false;
  window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // The rectangle is stored first, so the WM_PAINT handler sees the new size.
  if (repaint) SendMessage(hwnd, WM_PAINT, 0, 0);
  return true;
}

bool ShowWindow(HWND hwnd, int command) {
  Window* window = Find(hwnd);
  if (!window) return false;
  bool wasVisible = (window->style & WS_VISIBLE) != 0;
  // Any command other than SW_HIDE counts as showing.
  bool visible = command != SW_HIDE;
  if (visible) {
    window->style |= WS_VISIBLE;
  } else {
    window->style &= ~WS_VISIBLE;
  }
  // The behaviour hears only of real changes; two SW_SHOW calls in a row notify once.
  if (visible != wasVisible && window->behaviour) {
    std::shared_ptr<WindowBehaviour> behaviour = window->behaviour;
    behaviour->OnVisibilityChanged(hwnd, visible);
  }
  return wasVisible;
}

LRESULT SendMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(hwnd);
  if (!window || !window->behaviour) return 0;
  // The behaviour may destroy its own window while it handles the message.
  std::shared_ptr<WindowBehaviour> behaviour = window->behaviour;
  return behaviour->OnMessage(hwnd, message, wParam, lParam);
}

void DestroyAllWindowsForTesting() {
  // Only top-level windows are collected; DestroyWindow removes their children with them.
  std::vector<HWND> topLevel;
  for (const auto& [handle, window] : Table().windows) {
    if (window.parent == 0) topLevel.push_back(handle);
  }
  for (HWND hwnd : topLevel) DestroyWindow(hwnd);
}

}  // namespace qd::win

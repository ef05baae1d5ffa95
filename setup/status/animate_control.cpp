/*
 * Implements the Animate control's window behaviour. ACM_OPEN loads an AVI from a resource or a
 * file into opened_, and ACM_PLAY puts all or part of its frames into playing_. UpdateSurface
 * hands playing_ to the user interface only while the window is visible. shown_ keeps what was
 * last handed over, so each change reaches SetStatusAnimation once and destruction can take it
 * back.
 */
#include "setup/status/animate_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/os/file_io.h"
#include "platform/os/paths.h"
#include "platform/os/resources.h"
#include "platform/ui/avi_reader.h"
#include "platform/ui/user_interface.h"

namespace qd::win {
namespace {

// Null when no "AVI" resource has this identifier or when ReadAvi rejects its bytes.
std::shared_ptr<const ui::StatusAnimation> LoadFromResource(int32_t id) {
  auto bytes = os::FindResource("AVI", id);
  if (!bytes) return nullptr;
  try {
    return std::make_shared<const ui::StatusAnimation>(ui::ReadAvi(*bytes).animation);
  } catch (const ui::AviError&) {
    return nullptr;
  }
}

// The path is in Windows form and is mapped to the host first; a file that cannot be opened,
// cannot be read within kMaxAnimationFileBytes or does not parse gives null.
std::shared_ptr<const ui::StatusAnimation> LoadFromFile(const std::string& windowsPath) {
  std::string hostPath = os::ToHostPath(windowsPath);
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::string bytes;
  std::uint32_t error = os::ReadAll(fd, bytes, kMaxAnimationFileBytes);
  ::close(fd);
  if (error != 0) return nullptr;
  try {
    auto data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return std::make_shared<const ui::StatusAnimation>(ui::ReadAvi({data, bytes.size()}).animation);
  } catch (const ui::AviError&) {
    return nullptr;
  }
}

class AnimateControl : public WindowBehaviour {
 public:
  LRESULT OnMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case ACM_OPEN: return Open(hwnd, lParam);
      case ACM_PLAY:
        // The low word of lParam is the first frame and the high word the last; wParam, the repeat
        // count, is not read.
        return Play(hwnd, static_cast<uint32_t>(lParam) & 0xFFFF, (static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
      case ACM_STOP:
        playing_.reset();
        UpdateSurface(hwnd);
        return 1;
      default: return 0;
    }
  }

  void OnVisibilityChanged(HWND hwnd, bool) override { UpdateSurface(hwnd); }

  void OnDestroy(HWND) override {
    playing_.reset();
    if (shown_) ui::CurrentInterface().SetStatusAnimation(nullptr);
    shown_ = nullptr;
  }

 private:
  LRESULT Open(HWND hwnd, LPARAM name) {
    playing_.reset();
    opened_.reset();
    if (name != 0) {
      // A value whose bits above the low 16 are all zero is taken as a resource identifier; any
      // other value is a pointer to a NUL-terminated path.
      bool isIdentifier = (static_cast<std::uintptr_t>(name) >> 16) == 0;
      opened_ = isIdentifier ? LoadFromResource(static_cast<int32_t>(name))
                             : LoadFromFile(std::string(reinterpret_cast<const char*>(name)));
    }
    // Runs before the result is checked, so an animation shown from the previous open leaves the
    // status window even when this open fails.
    UpdateSurface(hwnd);
    // Closing (name 0) succeeds, while a name that loads nothing fails.
    if (!opened_) return name == 0 ? 1 : 0;
    uint32_t style = GetWindowStyle(hwnd);
    if (!(style & ACS_CENTER)) {
      RECT rect;
      GetWindowRect(hwnd, &rect);
      MoveWindow(hwnd, rect.left, rect.top, opened_->width, opened_->height, false);
    }
    if (style & ACS_AUTOPLAY) Play(hwnd, 0, 0xFFFF);
    return 1;
  }

  LRESULT Play(HWND hwnd, uint32_t first, uint32_t last) {
    if (!opened_) return 0;
    uint32_t frames = static_cast<uint32_t>(opened_->frames.size());
    // Example: with 10 frames, lParam 0xFFFF0000 gives first 0 and last 9, and the whole animation
    // is shared; first 2 and last 5 give a copy holding frames 2 to 5. With no frames, frames - 1
    // wraps to the largest value and the range test returns 0.
    if (last == 0xFFFF) last = frames - 1;
    if (first > last || last >= frames) return 0;
    if (first == 0 && last == frames - 1) {
      playing_ = opened_;
    } else {
      auto range = std::make_shared<ui::StatusAnimation>(*opened_);
      range->frames.assign(opened_->frames.begin() + first, opened_->frames.begin() + last + 1);
      playing_ = std::move(range);
    }
    UpdateSurface(hwnd);
    return 1;
  }

  // What the operator sees follows what plays while the control is visible.
  void UpdateSurface(HWND hwnd) {
    std::shared_ptr<const ui::StatusAnimation> wanted = (GetWindowStyle(hwnd) & WS_VISIBLE) ? playing_ : nullptr;
    // Compares pointers, so a range copy made by each Play counts as a change, while replaying the
    // whole animation does not.
    if (wanted == shown_) return;
    ui::CurrentInterface().SetStatusAnimation(wanted);
    shown_ = wanted;
  }

  std::shared_ptr<const ui::StatusAnimation> opened_;
  std::shared_ptr<const ui::StatusAnimation> playing_;
  std::shared_ptr<const ui::StatusAnimation> shown_;
};

}  // namespace

bool InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return false;
  if ((init->dwICC & ICC_ANIMATE_CLASS) && !IsWindowClassRegistered(kAnimateClassName)) {
    RegisterWindowClass(kAnimateClassName, [](LPARAM) { return std::make_unique<AnimateControl>(); });
  }
  return true;
}

}  // namespace qd::win

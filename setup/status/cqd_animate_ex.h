#pragma once
// CQdAnimateEx wraps an Animate control (animate_control.h): it creates the control as a
// child of `Parent`, opens the animation named by `ResourceID` (or `FileName`), centres
// the control in the parent's client area when it is first played, and plays it in a loop.
//
// Positions and sizes are pixels in the parent's client area. Setting Left, Top, Width or
// Height moves an existing control at once; setting Visible shows or hides it. Setting
// ResourceID empties FileName and setting FileName sets ResourceID to 0. A resource
// identifier outside 1..65535 names no resource (the control is not asked to open it).
//
// Failures are logged ("CQdAnimateEx.<procedure>, #Line=<step>", Warning, Normal) and
// never raised: the status window then simply shows no animation.

#include <cstdint>
#include <optional>
#include <string>

#include "setup/status/window_table.h"

namespace qd {

class CQdAnimateEx {
 public:
  CQdAnimateEx();
  ~CQdAnimateEx();
  CQdAnimateEx(const CQdAnimateEx&) = delete;
  CQdAnimateEx& operator=(const CQdAnimateEx&) = delete;

  win::HWND hWnd() const noexcept { return hwnd_; }
  win::HWND Parent() const noexcept { return parent_; }
  void Parent(win::HWND value) noexcept { parent_ = value; }
  int32_t ResourceID() const noexcept { return resourceId_; }
  void ResourceID(int32_t value);
  const std::string& FileName() const noexcept { return fileName_; }
  void FileName(std::string value);
  bool AutoPlay() const noexcept { return autoPlay_; }
  void AutoPlay(bool value) noexcept { autoPlay_ = value; }
  bool Center() const noexcept { return center_; }
  void Center(bool value) noexcept { center_ = value; }
  bool Transparent() const noexcept { return transparent_; }
  void Transparent(bool value) noexcept { transparent_ = value; }
  bool Visible() const noexcept { return visible_; }
  void Visible(bool value);
  int32_t Left() const noexcept { return left_; }
  void Left(int32_t value) { Move(value); }
  int32_t Top() const noexcept { return top_; }
  void Top(int32_t value) { Move(std::nullopt, value); }
  int32_t Width() const noexcept { return width_; }
  void Width(int32_t value) { Move(std::nullopt, std::nullopt, value); }
  int32_t Height() const noexcept { return height_; }
  void Height(int32_t value) { Move(std::nullopt, std::nullopt, std::nullopt, value); }
  bool Playing() const noexcept { return playing_; }
  int32_t InstanceID() const noexcept { return instance_; }

  void PlayAnimateCtrl();
  void StopAnimateCtrl();
  // Each given argument replaces its member; an existing control is moved to the four
  // members and repainted.
  void Move(std::optional<int32_t> left = std::nullopt, std::optional<int32_t> top = std::nullopt,
            std::optional<int32_t> width = std::nullopt, std::optional<int32_t> height = std::nullopt);

 private:
  void GetControlWindowWidth();
  void CreateAnimateCtrl();
  void OpenAnimateCtrl();
  void Destroy();

  win::HWND hwnd_ = 0;
  win::HWND parent_ = 0;
  int32_t resourceId_ = 0;
  std::string fileName_;
  bool autoPlay_ = true;
  bool center_ = true;
  bool transparent_ = true;
  bool visible_ = true;
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool playing_ = false;
  int32_t instance_ = 0;
};

}  // namespace qd

#pragma once
// The user interface for a person at a terminal.
//
// A message box prints its title, an icon word ("[Question]"), the text and the buttons
// ("[Y]es / [N]o, Enter = Yes") and reads a line: the first letter or the word of a
// button, or its number (1..n); Enter alone takes the default button; anything else asks
// again. End of input cancels a box that has Cancel and takes the default of any other.
//
// An input box reads what is typed key by key with the terminal's own echo and line
// editing off: Enter accepts, Backspace deletes, Ctrl-U clears, Esc or Ctrl-D cancels. An
// unmasked box starts with the default text, shown and editable; a masked one starts empty
// and shows nothing of what is typed. The terminal's mode is restored on every way out,
// also when a signal (Ctrl-C) ends the program.
//
// The status window is one line redrawn in place: the animation, then the text. A thread
// redraws it at the animation's frame rate while the window is open; closing erases the
// line. A box or input box erases the line first and draws it again afterwards. When the
// output is not a terminal the status is plain lines, one per new text, without animation
// or escape codes.
//
// Output is written straight to the file descriptor (not through stdio), serialised by
// one lock.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/animation_cells.h"
#include "platform/ui/user_interface.h"

namespace qd::ui {

class TerminalInterface : public UserInterface {
 public:
  // Reads keys from inputFd and writes to outputFd; neither is closed. The colours of the
  // animation follow the environment (animation_cells.h).
  explicit TerminalInterface(int inputFd = STDIN_FILENO, int outputFd = STDOUT_FILENO);
  TerminalInterface(int inputFd, int outputFd, CellColors colors);
  ~TerminalInterface() override;
  TerminalInterface(const TerminalInterface&) = delete;
  TerminalInterface& operator=(const TerminalInterface&) = delete;

  int32_t ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) override;
  std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText, bool masked) override;
  void ShowStatus(const std::string& text) override;
  void SetStatusAnimation(std::shared_ptr<const StatusAnimation> animation) override;
  void CloseStatus() override;
  // Shown after the status text, on a terminal only.
  void ShowProgress(const StatusProgress& progress) override;

  // The width of the animation on the status line, in character cells.
  static constexpr int32_t kAnimationCells = 24;

 private:
  class PausedStatus;

  void Write(std::string_view bytes);
  void WriteLocked(std::string_view bytes);
  std::optional<std::string> ReadLine();
  void DrawStatusLocked();
  void EraseStatusLocked();
  void StartAnimatorLocked();
  void StopAnimator();
  void Animate();

  const int inputFd_;
  const int outputFd_;
  const CellColors colors_;
  const bool outputIsTerminal_;

  std::mutex promptMutex_;         // one box at a time
  std::mutex statusControlMutex_;  // one status call at a time: starts and stops the animator

  std::mutex mutex_;  // the status state and every write
  std::condition_variable wake_;
  bool statusOpen_ = false;
  bool statusDrawn_ = false;
  bool paused_ = false;
  std::string statusText_;
  std::string progressText_;
  bool eraseOnSignal_ = false;  // the signal handlers that erase the line are installed
  std::vector<std::string> frames_;
  size_t frameIndex_ = 0;
  std::chrono::microseconds frameInterval_{100000};
  bool stopAnimator_ = false;
  std::thread animator_;
};

}  // namespace qd::ui

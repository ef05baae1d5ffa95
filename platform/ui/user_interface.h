#pragma once
// What a program without a desktop shows and asks: message boxes, input boxes and a
// status window. One interface, three implementations: the terminal (a person at the
// keyboard), unattended (answers from a file, everything shown written to a
// transcript) and capture (tests queue the answers and read what was shown).
//
// The process has one current interface. Installing one also routes ui::MessageBox
// (and so every library message box) through it.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qd::ui {

// A looping animation for the status window: frames of 24-bit pixels, top row first,
// three bytes (red, green, blue) per pixel.
struct StatusAnimation {
  int32_t width = 0;
  int32_t height = 0;
  int32_t microsecondsPerFrame = 100000;
  std::vector<std::vector<uint8_t>> frames;
};

// How far a long step (the copy) has come: files and bytes done of the totals.
struct StatusProgress {
  int64_t filesDone = 0;
  int64_t filesTotal = 0;
  int64_t bytesDone = 0;
  int64_t bytesTotal = 0;
};

// "1,234 / 2,000 files, 412 / 790 MB" (bytes in MB, kB or bytes after the total's size).
std::string StatusProgressText(const StatusProgress& progress);
// The number with a comma between groups of three digits ("1,234").
std::string GroupedNumber(int64_t n);

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A message box: buttons and icon as in ui/message_box.h (kYesNo | kQuestion, ...);
  // returns the answer (kAnswerYes, ...).
  virtual int32_t ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) = 0;

  // An input box; nothing when cancelled. A masked input is never echoed nor recorded.
  virtual std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                             const std::string& defaultText, bool masked) = 0;

  // The status window: opened (or its text replaced) by ShowStatus, closed by CloseStatus.
  // The animation, when given, plays for as long as the window is open.
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void SetStatusAnimation(std::shared_ptr<const StatusAnimation> animation) = 0;
  virtual void CloseStatus() = 0;
  // The progress shown after the status window's text until its text changes or it
  // closes; an interface that has no room for it ignores it.
  virtual void ShowProgress(const StatusProgress& /*progress*/) {}

  // A failure of the interface itself that makes the run fail even when all its steps
  // succeeded (a transcript that could not be written); empty when there is none.
  virtual std::string Failure() { return {}; }
};

// One thing a capture interface was shown.
struct ShownItem {
  enum class Kind { Message, Input, Status, StatusClosed };
  Kind kind = Kind::Message;
  std::string title;
  std::string text;
  int32_t buttons = 0;
  std::string answer;  // the answer given ("6" for Yes), the text typed, or "" for statuses
};

// For tests: answers are queued by the test; a box without a queued answer takes its
// default (first) button, an input box without one is cancelled.
class CaptureInterface : public UserInterface {
 public:
  void QueueAnswer(int32_t answer);
  void QueueText(std::optional<std::string> text);

  int32_t ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) override;
  std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText, bool masked) override;
  void ShowStatus(const std::string& text) override;
  void SetStatusAnimation(std::shared_ptr<const StatusAnimation> animation) override;
  void CloseStatus() override;

  std::vector<ShownItem> Shown() const;
  bool StatusOpen() const;
  std::shared_ptr<const StatusAnimation> Animation() const;

 private:
  mutable std::mutex mutex_;
  std::deque<int32_t> answers_;
  std::deque<std::optional<std::string>> texts_;
  std::vector<ShownItem> shown_;
  bool statusOpen_ = false;
  std::shared_ptr<const StatusAnimation> animation_;
};

// The current interface (never null: without one installed, a quiet default that
// writes boxes to standard error and answers with the first button).
UserInterface& CurrentInterface();

// Installs an interface for the process (null restores the quiet default) and routes
// ui::MessageBox through it.
void SetCurrentInterface(std::shared_ptr<UserInterface> ui);

}  // namespace qd::ui

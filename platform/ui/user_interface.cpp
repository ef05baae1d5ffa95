/*
 * Keeps the process-wide current interface, with a quiet fallback when none is set, and routes
 * message boxes to it through SetMessageBoxHandler. CaptureInterface answers boxes from queues
 * filled by QueueAnswer and QueueText and records every box, input and status change as a
 * ShownItem, all under one lock. StatusProgressText and GroupedNumber format progress for display.
 */
#include "platform/ui/user_interface.h"

#include <cstdio>

#include "platform/ui/message_box.h"
#include "platform/ui/message_buttons.h"

namespace qd::ui {
namespace {

// Without an installed interface: boxes go to standard error and take their first
// button, nothing can be typed, and the status window is not drawn.
class QuietInterface : public UserInterface {
 public:
  int32_t ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) override {
    std::fprintf(stderr, "%s%s%s\n", title.c_str(), title.empty() ? "" : ": ", prompt.c_str());
    // A consent box takes UnansweredAnswer; any other takes its first button.
    return (buttons & kUnansweredIsNo) ? UnansweredAnswer(buttons) : FirstButtonAnswer(buttons);
  }
  std::optional<std::string> AskText(const std::string&, const std::string&, const std::string&, bool) override {
    // Empty means cancelled: nothing can be typed here.
    return std::nullopt;
  }
  void ShowStatus(const std::string&) override {}
  void SetStatusAnimation(std::shared_ptr<const StatusAnimation>) override {}
  void CloseStatus() override {}
};

// Guards g_current between CurrentInterface and SetCurrentInterface.
std::mutex g_currentMutex;
std::shared_ptr<UserInterface> g_current;

}  // namespace

void CaptureInterface::QueueAnswer(int32_t answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void CaptureInterface::QueueText(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  texts_.push_back(std::move(text));
}

int32_t CaptureInterface::ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) {
  std::lock_guard lock(mutex_);
  // With the queue empty, the first button is the answer.
  int32_t answer = FirstButtonAnswer(buttons);
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  // The kUnansweredIsNo bit is stripped from the recorded buttons, and the answer is stored as its
  // decimal number.
  shown_.push_back({ShownItem::Kind::Message, title, prompt, buttons & ~kUnansweredIsNo, std::to_string(answer)});
  return answer;
}

std::optional<std::string> CaptureInterface::AskText(const std::string& prompt, const std::string& title,
                                                     const std::string& defaultText, bool masked) {
  std::lock_guard lock(mutex_);
  std::optional<std::string> text;
  if (!texts_.empty()) {
    text = texts_.front();
    texts_.pop_front();
  }
  // A masked box records an empty text, and so does a cancelled one.
  shown_.push_back({ShownItem::Kind::Input, title, prompt, 0, masked ? std::string() : text.value_or("")});
  return text;
}

void CaptureInterface::ShowStatus(const std::string& text) {
  std::lock_guard lock(mutex_);
  statusOpen_ = true;
  // Unlike CloseStatus, this records every call, repeats included.
  shown_.push_back({ShownItem::Kind::Status, {}, text, 0, {}});
}

void CaptureInterface::SetStatusAnimation(std::shared_ptr<const StatusAnimation> animation) {
  std::lock_guard lock(mutex_);
  animation_ = std::move(animation);
}

void CaptureInterface::CloseStatus() {
  std::lock_guard lock(mutex_);
  // Closing a window that is not open records nothing.
  if (!statusOpen_) return;
  statusOpen_ = false;
  animation_.reset();
  shown_.push_back({ShownItem::Kind::StatusClosed, {}, {}, 0, {}});
}

std::vector<ShownItem> CaptureInterface::Shown() const {
  std::lock_guard lock(mutex_);
  // A copy, so the caller reads it without holding the lock.
  return shown_;
}

bool CaptureInterface::StatusOpen() const {
  std::lock_guard lock(mutex_);
  return statusOpen_;
}

std::shared_ptr<const StatusAnimation> CaptureInterface::Animation() const {
  std::lock_guard lock(mutex_);
  return animation_;
}

std::string StatusProgressText(const StatusProgress& progress) {
  // Bytes in the unit that keeps the total readable.
  const int64_t total = progress.bytesTotal;
  // A total of 81,920 bytes takes unit 1,000, so 4,096 done reads "4 / 81 kB"; 9,999 stays in
  // bytes and 10,000,000 switches to MB. The division truncates.
  const int64_t unit = total >= 10'000'000 ? 1'000'000 : total >= 10'000 ? 1'000 : 1;
  const char* name = unit == 1'000'000 ? " MB" : unit == 1'000 ? " kB" : " bytes";
  return GroupedNumber(progress.filesDone) + " / " + GroupedNumber(progress.filesTotal) + " files, " +
         GroupedNumber(progress.bytesDone / unit) + " / " + GroupedNumber(total / unit) + name;
}

std::string GroupedNumber(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose remaining count is a multiple of three: 1234567 gives
    // "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

UserInterface& CurrentInterface() {
  // Returned while no interface is installed.
  static QuietInterface quiet;
  std::lock_guard lock(g_currentMutex);
  return g_current ? *g_current : quiet;
}

void SetCurrentInterface(std::shared_ptr<UserInterface> ui) {
  {
    std::lock_guard lock(g_currentMutex);
    g_current = ui;
  }
  if (!ui) {
    // A null interface also removes the message box handler.
    SetMessageBoxHandler({});
    return;
  }
  // The lambda holds its own copy of the shared_ptr, so the interface lives as long as the handler
  // does.
  SetMessageBoxHandler([ui](const std::string& prompt, int32_t buttons, const std::string& title) {
    return ui->ShowMessage(prompt, buttons, title);
  });
}

}  // namespace qd::ui

/*
 * Keeps one process-wide handler behind a mutex. MessageBox copies it under the lock and calls it
 * after the lock is released, so a handler may call MessageBox or SetMessageBoxHandler itself.
 */
#include "platform/ui/message_box.h"

#include <cstdio>
#include <mutex>

#include "base/bounded_file.h"
#include "platform/ui/message_buttons.h"

namespace qd::ui {
namespace {
std::mutex g_mutex;
MessageBoxHandler g_handler;
}  // namespace

int32_t FirstButtonAnswer(int32_t buttons) noexcept {
  // The low three bits select the button set; kOkOnly, kOkCancel and the unused values 6 and 7 all
  // give OK.
  switch (buttons & 7) {
    case kAbortRetryIgnore: return kAnswerAbort;
    case kYesNoCancel:
    case kYesNo: return kAnswerYes;
    case kRetryCancel: return kAnswerRetry;
    default: return kAnswerOk;
  }
}

int32_t MessageBox(const std::string& fullPrompt, int32_t buttons, const std::string& title) {
  const std::string prompt = CutForDisplay(fullPrompt, kMaxMessageText);
  MessageBoxHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler) return handler(prompt, buttons, title);
  std::fprintf(stderr, "%s%s%s\n", title.c_str(), title.empty() ? "" : ": ", prompt.c_str());
  // Without a handler, the default-button bits are ignored unless kUnansweredIsNo is set.
  return (buttons & kUnansweredIsNo) ? UnansweredAnswer(buttons) : FirstButtonAnswer(buttons);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(g_mutex);
  g_handler = std::move(handler);
}

}  // namespace qd::ui

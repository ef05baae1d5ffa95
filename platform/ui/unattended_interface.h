#pragma once
// The user interface of a run nobody watches: answers come from an answers file
// (answers_file.h) and everything shown is appended to a transcript (transcript.h).
// Nothing waits for a keyboard. A prompt without a usable answer takes its default (the
// box's default button, the input box's default text); the transcript says so and a
// note goes to standard error.
//
// The entries, after the time:
//   message title="..." text="..." buttons="Yes No" answer=Yes source=answers:3
//   input title="..." text="..." default="..." answer="typed text" source=answers:4
//   input title="..." text="..." masked=yes answer=(masked) source=answers:5
//   status text="..."
//   progress files=12/40 bytes=4096/81920 text="12 / 40 files, 4 / 81 kB"   (at most once a second)
//   status-closed
// A message entry has icon=Error|Question|Warning|Information after its buttons when the
// box has an icon. A box asking for consent (kUnansweredIsNo) without a usable answer
// takes No or Cancel instead of its default button.
// answer is a button word for a message box; for an input box a quoted text, (masked) for
// a masked box, whose text and default are never written, or (cancelled). source is
// answers:<line of the answers file> or default, the latter with a note="..." saying why.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/answers_file.h"
#include "platform/ui/transcript.h"
#include "platform/ui/user_interface.h"

namespace qd::ui {

class UnattendedInterface : public UserInterface {
 public:
  // An empty transcript path writes no transcript. Throws std::runtime_error when the
  // transcript cannot be opened.
  UnattendedInterface(AnswersFile answers, const std::string& transcriptPath);

  int32_t ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) override;
  std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText, bool masked) override;
  void ShowStatus(const std::string& text) override;
  void SetStatusAnimation(std::shared_ptr<const StatusAnimation> animation) override;
  void CloseStatus() override;
  void ShowProgress(const StatusProgress& progress) override;
  std::string Failure() override;

 private:
  void Record(const std::string& entry);
  void NoteDefault(const std::string& prompt, const std::string& why);

  std::mutex mutex_;
  AnswersFile answers_;
  std::optional<TranscriptFile> transcript_;
  bool statusOpen_ = false;
  std::string statusText_;
  std::optional<std::chrono::steady_clock::time_point> progressRecorded_;
};

}  // namespace qd::ui

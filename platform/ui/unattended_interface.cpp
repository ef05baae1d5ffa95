/*
 * Serves a run nobody watches: each box or input box asks the answers file for the next answer for
 * its prompt, falls back to a default when there is none or it does not fit, and records one
 * transcript line for what was shown and chosen. Every public method holds mutex_, so answers are
 * taken and entries written one call at a time. Status calls record only changes, progress is
 * recorded at most once a second, and the animation is ignored. Failure reports the transcript's
 * first failed write.
 */
#include "platform/ui/unattended_interface.h"

#include <cstdio>

#include "base/text.h"
#include "base/text_compare.h"
#include "platform/ui/message_buttons.h"

namespace qd::ui {
namespace {

// Gives "answers:<line>" for an answer taken from the file and "default" otherwise; ShowMessage
// resets its answer when it names no button, so such a box also says default.
std::string Source(const std::optional<FileAnswer>& answer) {
  return answer ? "answers:" + std::to_string(answer->lineNumber) : "default";
}

// The first line of a prompt, for a short note.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

UnattendedInterface::UnattendedInterface(AnswersFile answers, const std::string& transcriptPath)
    : answers_(std::move(answers)) {
  // The TranscriptFile constructor throws when the file cannot be opened or is not a regular file,
  // and that escapes this constructor. With no path, transcript_ stays empty and Record drops
  // every entry.
  if (!transcriptPath.empty()) transcript_.emplace(transcriptPath);
}

void UnattendedInterface::Record(const std::string& entry) {
  if (transcript_) transcript_->Append(entry);
}

void UnattendedInterface::NoteDefault(const std::string& prompt, const std::string& why) {
  // Only the first line of the prompt is noted, so a prompt "Stop?\nAll data is kept" gives the
  // note "Stop?".
  std::fprintf(stderr, "unattended: \"%s\": %s\n", FirstLine(prompt).c_str(), why.c_str());
}

int32_t UnattendedInterface::ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) {
  std::lock_guard lock(mutex_);
  // The answer codes of this box's buttons, used both to check a given answer and to build the
  // buttons= word list.
  const std::vector<int32_t> buttonAnswers = ButtonAnswers(buttons);
  std::optional<FileAnswer> given = answers_.Next(prompt);
  std::optional<int32_t> answer;
  std::string note;
  // A confirmation nobody gave is a No (or Cancel), not the default button.
  const bool consent = (buttons & kUnansweredIsNo) != 0;
  const std::string taken =
      consent
          ? "this confirmation needs an answer: " + std::string(AnswerWord(UnansweredAnswer(buttons))) + " was taken"
          : "the default button was taken";
  if (!given) {
    note = "no answer: " + taken;
  } else if (!(answer = NamedButton(Trim(given->value), buttonAnswers))) {
    note = "the answer \"" + given->value + "\" on line " + std::to_string(given->lineNumber) +
           " is not a button of this box: " + taken;
    given.reset();
  }
  // Both fallbacks go through UnansweredAnswer; only the note's wording depends on the
  // kUnansweredIsNo bit.
  if (!answer) answer = UnansweredAnswer(buttons);

  std::string buttonWords;
  for (int32_t button : buttonAnswers) {
    if (!buttonWords.empty()) buttonWords += ' ';
    buttonWords += AnswerWord(button);
  }
  std::string entry = "message title=" + TranscriptQuote(title) + " text=" + TranscriptQuote(prompt) +
                      " buttons=" + TranscriptQuote(buttonWords);
  if (const std::string_view icon = IconWord(buttons); !icon.empty()) entry += " icon=" + std::string(icon);
  entry += " answer=" + std::string(AnswerWord(*answer)) + " source=" + Source(given);
  if (!note.empty()) {
    entry += " note=" + TranscriptQuote(note);
    // A note goes both into the entry and to standard error.
    NoteDefault(prompt, note);
  }
  Record(entry);
  return *answer;
}

std::optional<std::string> UnattendedInterface::AskText(const std::string& prompt, const std::string& title,
                                                        const std::string& defaultText, bool masked) {
  std::lock_guard lock(mutex_);
  const std::optional<FileAnswer> given = answers_.Next(prompt);
  std::optional<std::string> text;
  if (!given) text = defaultText;
  else if (given->exact || !EqualsNoCase(given->value, "Cancel")) text = given->value;

  std::string entry = "input title=" + TranscriptQuote(title) + " text=" + TranscriptQuote(prompt);
  // A masked box writes neither its default nor its answer.
  if (masked) entry += " masked=yes";
  else entry += " default=" + TranscriptQuote(defaultText);
  if (!text) entry += " answer=(cancelled)";
  else if (masked) entry += " answer=(masked)";
  else entry += " answer=" + TranscriptQuote(*text);
  entry += " source=" + Source(given);
  if (!given) {
    const std::string note = "no answer: the default text was taken";
    entry += " note=" + TranscriptQuote(note);
    NoteDefault(prompt, note);
  }
  Record(entry);
  return text;
}

void UnattendedInterface::ShowStatus(const std::string& text) {
  std::lock_guard lock(mutex_);
  // The same text repeated while the window is open records nothing.
  if (statusOpen_ && text == statusText_) return;
  // A window opened empty shows nothing yet: its first text is its first entry.
  const bool opening = !statusOpen_;
  statusOpen_ = true;
  statusText_ = text;
  // Resetting the progress time lets the first progress after a new text be recorded at once.
  progressRecorded_.reset();
  // ShowStatus("") then ShowStatus("Copying") gives one entry, for "Copying".
  if (opening && text.empty()) return;
  Record("status text=" + TranscriptQuote(text));
}

void UnattendedInterface::ShowProgress(const StatusProgress& progress) {
  std::lock_guard lock(mutex_);
  // Progress with no open status window is dropped.
  if (!statusOpen_) return;
  // At most one entry a second, the first one at once.
  const auto now = std::chrono::steady_clock::now();
  // Calls at 0 s, 0.4 s and 1.0 s record the first and the third.
  if (progressRecorded_ && now - *progressRecorded_ < std::chrono::seconds(1)) return;
  progressRecorded_ = now;
  Record("progress files=" + std::to_string(progress.filesDone) + "/" + std::to_string(progress.filesTotal) +
         " bytes=" + std::to_string(progress.bytesDone) + "/" + std::to_string(progress.bytesTotal) +
         " text=" + TranscriptQuote(StatusProgressText(progress)));
}

void UnattendedInterface::SetStatusAnimation(std::shared_ptr<const StatusAnimation>) {}

void UnattendedInterface::CloseStatus() {
  std::lock_guard lock(mutex_);
  if (!statusOpen_) return;
  statusOpen_ = false;
  // A second CloseStatus finds the window closed and records nothing.
  Record("status-closed");
}

std::string UnattendedInterface::Failure() {
  std::lock_guard lock(mutex_);
  // Locked because Append, called under this lock, sets the failure it reads.
  return transcript_ ? transcript_->Failure() : std::string();
}

}  // namespace qd::ui

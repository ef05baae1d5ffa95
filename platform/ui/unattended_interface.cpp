#include "platform/ui/unattended_interface.h"

#include <cstdio>

#include "base/text.h"
#include "base/text_compare.h"
#include "platform/ui/message_buttons.h"

namespace qd::ui {
namespace {

std::string Source(const std::optional<FileAnswer>& answer) {
  return answer ? "answers:" + std::to_string(answer->lineNumber) : "default";
}

// The first line of a prompt, for a short note.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

UnattendedInterface::UnattendedInterface(AnswersFile answers, const std::string& transcriptPath)
    : answers_(std::move(answers)) {
  if (!transcriptPath.empty()) transcript_.emplace(transcriptPath);
}

void UnattendedInterface::Record(const std::string& entry) {
  if (transcript_) transcript_->Append(entry);
}

void UnattendedInterface::NoteDefault(const std::string& prompt, const std::string& why) {
  std::fprintf(stderr, "unattended: \"%s\": %s\n", FirstLine(prompt).c_str(), why.c_str());
}

int32_t UnattendedInterface::ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) {
  std::lock_guard lock(mutex_);
  const std::vector<int32_t> buttonAnswers = ButtonAnswers(buttons);
  std::optional<FileAnswer> given = answers_.Next(prompt);
  std::optional<int32_t> answer;
  std::string note;
  if (!given) {
    note = "no answer: the default button was taken";
  } else if (!(answer = NamedButton(Trim(given->value), buttonAnswers))) {
    note = "the answer \"" + given->value + "\" on line " + std::to_string(given->lineNumber) +
           " is not a button of this box: the default button was taken";
    given.reset();
  }
  if (!answer) answer = DefaultButtonAnswer(buttons);

  std::string buttonWords;
  for (int32_t button : buttonAnswers) {
    if (!buttonWords.empty()) buttonWords += ' ';
    buttonWords += AnswerWord(button);
  }
  std::string entry = "message title=" + TranscriptQuote(title) + " text=" + TranscriptQuote(prompt) +
                      " buttons=" + TranscriptQuote(buttonWords) + " answer=" + std::string(AnswerWord(*answer)) +
                      " source=" + Source(given);
  if (!note.empty()) {
    entry += " note=" + TranscriptQuote(note);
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
  if (statusOpen_ && text == statusText_) return;
  statusOpen_ = true;
  statusText_ = text;
  Record("status text=" + TranscriptQuote(text));
}

void UnattendedInterface::SetStatusAnimation(std::shared_ptr<const StatusAnimation>) {}

void UnattendedInterface::CloseStatus() {
  std::lock_guard lock(mutex_);
  if (!statusOpen_) return;
  statusOpen_ = false;
  Record("status-closed");
}

std::string UnattendedInterface::Failure() {
  std::lock_guard lock(mutex_);
  return transcript_ ? transcript_->Failure() : std::string();
}

}  // namespace qd::ui

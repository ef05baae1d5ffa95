/*
 * Maps MsgBox button values to the ordered answers of their buttons and back. ButtonAnswers gives
 * the set, and DefaultButtonAnswer and UnansweredAnswer choose from it. kWords links each answer
 * code to its word, both for display and for parsing typed replies through AnswerFromWord and
 * NamedButton.
 */
#include "platform/ui/message_buttons.h"

#include <array>
#include <string>

#include "base/text.h"
#include "base/text_compare.h"

namespace qd::ui {
namespace {

struct NamedAnswer {
  int32_t answer;
  std::string_view word;
};

constexpr std::array<NamedAnswer, 7> kWords = {{{kAnswerOk, "OK"},
                                                {kAnswerCancel, "Cancel"},
                                                {kAnswerAbort, "Abort"},
                                                {kAnswerRetry, "Retry"},
                                                {kAnswerIgnore, "Ignore"},
                                                {kAnswerYes, "Yes"},
                                                {kAnswerNo, "No"}}};

}  // namespace

std::vector<int32_t> ButtonAnswers(int32_t buttons) {
  switch (buttons & 7) {
    case kOkCancel: return {kAnswerOk, kAnswerCancel};
    case kAbortRetryIgnore: return {kAnswerAbort, kAnswerRetry, kAnswerIgnore};
    case kYesNoCancel: return {kAnswerYes, kAnswerNo, kAnswerCancel};
    case kYesNo: return {kAnswerYes, kAnswerNo};
    case kRetryCancel: return {kAnswerRetry, kAnswerCancel};
    default: return {kAnswerOk};
  }
}

int32_t DefaultButtonAnswer(int32_t buttons) {
  const std::vector<int32_t> answers = ButtonAnswers(buttons);
  // Bits 8 and 9 give the index: 256 gives 1, 512 gives 2. An index past the last button, such as
  // kDefaultButton3 on kYesNo, falls back to the first button.
  const size_t index = static_cast<size_t>((buttons >> 8) & 3);
  return index < answers.size() ? answers[index] : answers.front();
}

int32_t UnansweredAnswer(int32_t buttons) {
  if (buttons & kUnansweredIsNo) {
    const std::vector<int32_t> answers = ButtonAnswers(buttons);
    // Cancel is tried before No, so kYesNoCancel gives Cancel and kYesNo gives No; a box with
    // neither, such as kOkOnly, falls through to its default.
    for (int32_t wanted : {kAnswerCancel, kAnswerNo}) {
      for (int32_t answer : answers) {
        if (answer == wanted) return answer;
      }
    }
  }
  return DefaultButtonAnswer(buttons);
}

bool HasCancelButton(int32_t buttons) {
  for (int32_t answer : ButtonAnswers(buttons)) {
    if (answer == kAnswerCancel) return true;
  }
  return false;
}

std::string_view AnswerWord(int32_t answer) noexcept {
  for (const NamedAnswer& named : kWords) {
    if (named.answer == answer) return named.word;
  }
  return {};
}

std::optional<int32_t> AnswerFromWord(std::string_view word) noexcept {
  for (const NamedAnswer& named : kWords) {
    if (EqualsNoCase(word, named.word)) return named.answer;
  }
  return std::nullopt;
}

std::optional<int32_t> NamedButton(std::string_view answer, const std::vector<int32_t>& buttonAnswers) {
  // One or two digits only, so stoi can neither overflow nor throw. On a Yes/No box "2" gives No,
  // while "0" or "9" gives nothing rather than a word lookup.
  if (!answer.empty() && answer.size() <= 2 && IsAsciiDigit(answer.front()) && IsAsciiDigit(answer.back())) {
    const size_t number = static_cast<size_t>(std::stoi(std::string(answer)));
    if (number >= 1 && number <= buttonAnswers.size()) return buttonAnswers[number - 1];
    return std::nullopt;
  }
  const std::optional<int32_t> named = AnswerFromWord(answer);
  // An unknown word leaves named empty, and an empty optional never equals a button, so the result
  // is nothing.
  for (int32_t button : buttonAnswers) {
    if (named == button) return button;
  }
  return std::nullopt;
}

std::string_view IconWord(int32_t buttons) noexcept {
  // The icon bits are masked with 0x70; 0 and the other combinations (80, 96, 112) give the empty
  // word.
  switch (buttons & 0x70) {
    case kCritical: return "Error";
    case kQuestion: return "Question";
    case kExclamation: return "Warning";
    case kInformation: return "Information";
    default: return {};
  }
}

}  // namespace qd::ui

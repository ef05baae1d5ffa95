#pragma once
// The buttons of a message box as the interfaces present and answer them: which buttons a
// box has, which one is the default, and their words ("Yes", "Cancel", ...).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/message_box.h"

namespace qd::ui {

// The default-button values of MsgBox: the second or third button takes Enter.
inline constexpr int32_t kDefaultButton2 = 256;
inline constexpr int32_t kDefaultButton3 = 512;

// The answers of the box's buttons, left to right (kYesNoCancel gives Yes, No, Cancel).
// An unknown button value gives the OK button alone.
std::vector<int32_t> ButtonAnswers(int32_t buttons);

// The answer of the default button: the first one, or the second / third when the box
// asks for it and has that many buttons.
int32_t DefaultButtonAnswer(int32_t buttons);

// The answer of a box nobody answered: its default button, or for a box marked
// kUnansweredIsNo its Cancel button, else its No button.
int32_t UnansweredAnswer(int32_t buttons);

// Whether the box has a Cancel button (only such a box can be cancelled).
bool HasCancelButton(int32_t buttons);

// The word of an answer: "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No".
std::string_view AnswerWord(int32_t answer) noexcept;

// The answer a word names, without case ("yes", "CANCEL"); nothing for another word.
std::optional<int32_t> AnswerFromWord(std::string_view word) noexcept;

// The button an answer names among the box's buttons: its word (without case) or its
// number, 1..n from the left; nothing when it names none of them.
std::optional<int32_t> NamedButton(std::string_view answer, const std::vector<int32_t>& buttonAnswers);

// The icon's word for a person reading the box ("Error", "Question", "Warning",
// "Information"); empty when the box has no icon.
std::string_view IconWord(int32_t buttons) noexcept;

}  // namespace qd::ui

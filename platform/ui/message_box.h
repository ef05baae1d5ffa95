#pragma once
// Message boxes. A program that runs without a desktop shows them through a
// handler: the default writes the text to standard error and answers with the
// box's first button; the setup program installs its terminal or unattended
// handler, and tests install a recording one.

#include <cstdint>
#include <functional>
#include <string>

namespace qd::ui {

// Buttons and icons (the values of VBScript's MsgBox constants).
inline constexpr int32_t kOkOnly = 0;
inline constexpr int32_t kOkCancel = 1;
inline constexpr int32_t kAbortRetryIgnore = 2;
inline constexpr int32_t kYesNoCancel = 3;
inline constexpr int32_t kYesNo = 4;
inline constexpr int32_t kRetryCancel = 5;
inline constexpr int32_t kCritical = 16;
inline constexpr int32_t kQuestion = 32;
inline constexpr int32_t kExclamation = 48;
inline constexpr int32_t kInformation = 64;

// Not a MsgBox value: the box asks for consent. When nobody answers it (no answer in
// the answers file, the end of the terminal's input) it takes No, or Cancel, instead of
// its default button: a confirmation nobody gave is not a Yes.
inline constexpr int32_t kUnansweredIsNo = 0x10000000;

// Answers.
inline constexpr int32_t kAnswerOk = 1;
inline constexpr int32_t kAnswerCancel = 2;
inline constexpr int32_t kAnswerAbort = 3;
inline constexpr int32_t kAnswerRetry = 4;
inline constexpr int32_t kAnswerIgnore = 5;
inline constexpr int32_t kAnswerYes = 6;
inline constexpr int32_t kAnswerNo = 7;

using MessageBoxHandler = std::function<int32_t(const std::string& prompt, int32_t buttons, const std::string& title)>;

// The longest prompt a box shows, in bytes: a longer one (an error that quotes a whole SQL
// batch) is cut there, followed by " ... (N bytes left out)".
inline constexpr std::size_t kMaxMessageText = 4096;

// Shows a message box and returns the answer.
int32_t MessageBox(const std::string& prompt, int32_t buttons = kOkOnly, const std::string& title = {});

// Replaces the handler for this process; an empty function restores the default.
void SetMessageBoxHandler(MessageBoxHandler handler);

// The answer of a box's first button (OK, Abort, Yes or Retry).
int32_t FirstButtonAnswer(int32_t buttons) noexcept;

}  // namespace qd::ui

#pragma once
// The user interface a program takes from its environment:
//
//   QD_UI             "terminal" or "unattended" (without case). Unset or empty: unattended
//                     when QD_UI_ANSWERS is set or standard input is not a terminal, else
//                     the terminal.
//   QD_UI_ANSWERS     unattended: the answers file (answers_file.h). Unset: no answers,
//                     every prompt takes its default.
//   QD_UI_TRANSCRIPT  unattended: the transcript file, appended to (transcript.h). Unset:
//                     `defaultTranscript` in the current folder; set and empty: none.
//
// The terminal interface reads standard input and writes standard output.

#include <memory>
#include <string>

#include "platform/ui/user_interface.h"

namespace qd::ui {

// Throws std::runtime_error with a text for the person running the program when a
// setting is wrong: an unknown QD_UI, an answers file that cannot be read or has a bad
// line, a transcript that cannot be opened.
std::shared_ptr<UserInterface> MakeInterfaceFromEnvironment(
    const std::string& defaultTranscript = "setup-transcript.txt");

}  // namespace qd::ui

/*
 * Picks the user interface from QD_UI, QD_UI_ANSWERS and QD_UI_TRANSCRIPT: either a terminal one,
 * or an unattended one fed by an optional answers file and writing a transcript.
 */
#include "platform/ui/interface_from_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "base/text_compare.h"
#include "platform/ui/terminal_interface.h"
#include "platform/ui/unattended_interface.h"

namespace qd::ui {
namespace {

// The variable's value; nothing when unset.
std::optional<std::string> Setting(const char* name) {
  // A null from getenv means unset; an empty value becomes an empty string, which QD_UI_TRANSCRIPT
  // treats differently from unset.
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::shared_ptr<UserInterface> MakeInterfaceFromEnvironment(const std::string& defaultTranscript) {
  const std::string kind = Setting("QD_UI").value_or("");
  const std::optional<std::string> answersPath = Setting("QD_UI_ANSWERS");
  bool unattended;
  // With QD_UI unset or empty, isatty returning anything but 1 (not a terminal, or an error)
  // selects unattended.
  if (kind.empty()) unattended = answersPath.has_value() || ::isatty(STDIN_FILENO) != 1;
  else if (EqualsAsciiNoCase(kind, "unattended")) unattended = true;
  else if (EqualsAsciiNoCase(kind, "terminal")) unattended = false;
  else throw std::runtime_error("QD_UI is \"" + kind + "\"; it must be \"terminal\" or \"unattended\"");

  if (!unattended) return std::make_shared<TerminalInterface>();
  AnswersFile answers;
  // Without a path, the answers stay default-constructed.
  if (answersPath) answers = AnswersFile::Load(*answersPath);
  return std::make_shared<UnattendedInterface>(std::move(answers),
                                               Setting("QD_UI_TRANSCRIPT").value_or(defaultTranscript));
}

}  // namespace qd::ui

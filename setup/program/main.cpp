// setup: updates the installed server from the update package that holds this
// program ("setup.ini" and the payload folders beside it).
//
//   setup                 the interactive update: questions, warnings, closing messages
//   setup /mode N         one link of a chain of updates (see the README for the modes)
//   setup --rollback JOURNAL   undoes the file changes of a run from its undo journal
//
// The user interface comes from the environment (QD_UI, QD_UI_ANSWERS,
// QD_UI_TRANSCRIPT); the exit status tells how the run ended (basMain::ExitStatus).
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/this_program.h"
#include "platform/os/prefix.h"
#include "platform/ui/interface_from_environment.h"
#include "setup/core/bas_main.h"
#include "setup/core/command_line.h"
#include "setup/core/deploy_journal.h"
#include "setup/core/error_box.h"
#include "setup/status/status_resources.h"

int main(int argc, char** argv) {
  // Everything the setup reads and changes is found through the machine prefix.
  if (const std::string problem = qd::os::MachinePrefixProblem(); !problem.empty()) {
    std::fprintf(stderr, "setup: %s\n", problem.c_str());
    return qd::basMain::kBadInvocation;
  }
  // Only this exact form is the rollback; every other command line is the update's.
  if (argc == 3 && std::string(argv[1]) == "--rollback") return qd::setup::RollBack(argv[2], std::cout);
  qd::setup::SetProgramArguments(std::vector<std::string>(argv + 1, argv + argc));
  qd::SetProgramTitle(qd::setup::kProgramTitle);
  qd::RegisterSetupResources();
  try {
    qd::ui::SetCurrentInterface(qd::ui::MakeInterfaceFromEnvironment());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setup: %s\n", e.what());
    return qd::basMain::kBadInvocation;
  }
  int status = qd::basMain::Main();
  qd::ui::SetCurrentInterface(nullptr);
  return status;
}

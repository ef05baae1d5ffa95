// setup: updates the installed server from the update package that holds this
// program ("setup.ini" and the payload folders beside it).
//
//   setup                 the interactive update: questions, warnings, closing messages
//   setup /mode N         one link of a chain of updates (see the README for the modes)
//   setup --rollback JOURNAL   undoes the file changes of a run from its undo journal
//
// The user interface comes from the environment (QD_UI, QD_UI_ANSWERS,
// QD_UI_TRANSCRIPT); the exit status tells how the run ended (basMain::ExitStatus).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/bounded_file.h"
#include "common/event_logger.h"
#include "common/this_program.h"
#include "platform/os/prefix.h"
#include "platform/os/registry.h"
#include "platform/ui/interface_from_environment.h"
#include "platform/ui/user_interface.h"
#include "setup/core/bas_main.h"
#include "setup/core/command_line.h"
#include "setup/core/deploy_journal.h"
#include "setup/core/error_box.h"
#include "setup/status/status_resources.h"

namespace {

// The answers file of an unattended run may hold the SQL password: say so (on the terminal,
// never in the log) when users other than its owner can read it.
void WarnWhenAnswersAreReadable() {
  const char* path = std::getenv("QD_UI_ANSWERS");
  struct stat st {};
  if (!path || !*path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
  std::fprintf(stderr,
               "setup: warning: the answers file %s can be read by other users, and it may hold the SQL password; "
               "make it readable by its owner only (chmod 600)\n",
               path);
}

// A registry line the store skipped (or a registry file it refused) changes what the
// setup finds there, so the reason goes to the log and the terminal, not only to the
// message of whatever check then fails.
void ReportRegistryDiagnostics() {
  qd::os::SetRegistryDiagnosticHandler([](const qd::os::RegistryDiagnostic& d) {
    const std::string text = "registry file " + d.file + (d.line > 0 ? " line " + std::to_string(d.line) : "") + ": " +
                             qd::CutForDisplay(d.message, 1024);
    std::fprintf(stderr, "setup: %s\n", text.c_str());
    qd::basEventLogger::LogGlobalEvent("Setup, " + text);
  });
}

}  // namespace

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
  WarnWhenAnswersAreReadable();
  ReportRegistryDiagnostics();
  try {
    qd::ui::SetCurrentInterface(qd::ui::MakeInterfaceFromEnvironment());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setup: %s\n", e.what());
    return qd::basMain::kBadInvocation;
  }
  int status = qd::basMain::Main();
  // A transcript that could not be written leaves the run without its record: a failure.
  if (const std::string failure = qd::ui::CurrentInterface().Failure(); !failure.empty()) {
    std::fprintf(stderr, "setup: %s\n", failure.c_str());
    if (status == qd::basMain::kCompleted) status = qd::basMain::kCompletedWithFailures;
  }
  qd::ui::SetCurrentInterface(nullptr);
  return status;
}

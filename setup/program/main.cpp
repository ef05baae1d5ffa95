// setup: updates the installed server from the update package that holds this
// program ("setup.ini" and the payload folders beside it).
//
//   setup                 the interactive update: questions, warnings, closing messages
//   setup /mode N         one link of a chain of updates (see the README for the modes)
//   setup --dry-run       the plan of the update, nothing changed
//   setup --rollback JOURNAL   undoes the file changes of a run from its undo journal
//   setup --help | --version
//
// The user interface comes from the environment (QD_UI, QD_UI_ANSWERS,
// QD_UI_TRANSCRIPT); the exit status tells how the run ended (basMain::ExitStatus).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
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
#include "setup/core/run_plan.h"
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

constexpr const char* kUsage =
    "usage: setup [/mode N] [--dry-run]\n"
    "       setup --rollback JOURNAL\n"
    "       setup --help | --version\n"
    "\n"
    "Updates the installed server from the update package that holds this program\n"
    "(setup.ini and the payload folders beside it).\n"
    "\n"
    "  (no argument)      the interactive update (mode 4): welcome question, stop-services\n"
    "                     warning, last-setup question, closing messages\n"
    "  /mode 1            a first link of a chain: the questions; no last-setup steps, no closing messages\n"
    "  /mode 3            the last link of a chain: no question; last-setup steps and closing messages\n"
    "  /mode 0            silent: no question, no last-setup steps, no closing messages\n"
    "                     (any other \"/\" argument without a mode is a silent run too)\n"
    "  --dry-run          passes the gates, then prints what the update would change and changes nothing\n"
    "  --rollback JOURNAL undoes the file changes of an earlier run from its undo journal\n"
    "  --help, -h, /?     this text\n"
    "  --version          the version\n"
    "\n"
    "Environment:\n"
    "  QD_PREFIX          the machine prefix (default $HOME/.qdprefix)\n"
    "  QD_UI              terminal or unattended\n"
    "  QD_UI_ANSWERS      unattended: the answers file (a confirmation without an answer is No)\n"
    "  QD_UI_TRANSCRIPT   unattended: the transcript, appended to\n"
    "  QD_EVENTLOG_FILE   the log file (syslog always); the undo journal goes beside it\n"
    "  QD_WINDOWS_RUNNER  the runner of Windows programs (for example wine)\n"
    "\n"
    "Exit status:\n"
    "  0   the update ran to its end (a dry run: the plan was made)\n"
    "  1   not confirmed (No, Cancel, or no answer to a confirmation): nothing changed\n"
    "  2   a requirement is not met (.NET Framework release, installed build): nothing changed\n"
    "  3   ran to its end, but some steps failed (see the summary and the log)\n"
    "  4   a failure ended the run early\n"
    "  64  not started: a wrong option, no installation in the prefix, a wrong interface setting\n";

#ifndef QD_VERSION
#define QD_VERSION "unknown"
#endif

// The prefix holds an installation when it is a folder with a registry.
bool InstallationFound() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path prefix = qd::os::MachinePrefix();
  const char* why = nullptr;
  if (!fs::is_directory(prefix, ec)) why = "the folder does not exist";
  else if (!fs::is_regular_file(qd::os::MachineRegistryFile(), ec)) why = "it has no registry (system.reg)";
  if (!why) return true;
  std::fprintf(stderr, "setup: no installation found in the machine prefix %s (QD_PREFIX): %s\n",
               prefix.string().c_str(), why);
  return false;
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
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Help and the version need no installation and touch nothing.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("setup %s\n", QD_VERSION);
      return 0;
    }
  }
  // Everything the setup reads and changes is found through the machine prefix.
  if (const std::string problem = qd::os::MachinePrefixProblem(); !problem.empty()) {
    std::fprintf(stderr, "setup: %s\n", problem.c_str());
    return qd::basMain::kBadInvocation;
  }
  // Only this exact form is the rollback.
  if (arguments.size() == 2 && arguments[0] == "--rollback") return qd::setup::RollBack(arguments[1], std::cout);
  // Arguments starting with "--" are ours; those starting with "/" are the update's own
  // command line, where anything unknown is ignored (outer installers rely on that).
  std::vector<std::string> update;
  for (const std::string& argument : arguments) {
    if (argument == "--dry-run") {
      qd::setup::SetDryRun(true);
    } else if (argument.rfind("--", 0) == 0) {
      std::fprintf(
          stderr, "setup: %s\n\n%s",
          argument == "--rollback" ? "--rollback takes exactly one journal" : ("unknown option " + argument).c_str(),
          kUsage);
      return qd::basMain::kBadInvocation;
    } else {
      update.push_back(argument);
    }
  }
  if (!InstallationFound()) return qd::basMain::kBadInvocation;
  qd::setup::SetProgramArguments(update);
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

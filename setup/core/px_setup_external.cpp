// External programs, follow-up tasks and scheduled tasks.
#include "base/text.h"
#include "common/report.h"
#include "fs/file_system.h"
#include "setup/core/error_box.h"
#include "setup/core/process_launcher.h"
#include "setup/core/px_setup.h"
#include "setup/core/run_plan.h"
#include "setup/core/run_summary.h"
#include "setup/core/win_scheduled_task.h"

namespace qd {
namespace {

constexpr const char* kCrLf = "\r\n";

// The scheduled tasks of the product family that are no longer used, in the order they go.
const char* const kObsoleteTasks[] = {
    "Talvo Import - SCCM Computers (2)",
    "Talvo Import - SCCM Laptops (1)",
    "Talvo Import - SCCM Servers (5)",
    "Talvo Import - SCCM Printers (6)",
    "Talvo Import - SCCM Installed Software Catalog (7)",
    "Talvo Import - SCCM Installed Software (8)",
    "Talvo SCCM Exporter",
    "Talvo Import - KLD Computers (3)",
    "Talvo Import - KLD Installed Software (10)",
    "Talvo Import - KLD Installed Software Catalog (9)",
    "Talvo Import - KLD Servers (11)",
    "Talvo KLD Exporter",
};

// How long the setup waits for each program, in seconds.
constexpr int32_t kExtAppSeconds = 600;
constexpr int32_t kAdditionalTasksSeconds = 1800;
constexpr int32_t kAppSetupTasksSeconds = 1200;
constexpr int32_t kGenerateSeconds = 6000;

// Gives the "True"/"False" text used in the step and log lines below.
const char* TrueFalse(bool flag) { return flag ? "True" : "False"; }

// Starts a command line and waits for it up to the limit; a program still running then
// keeps running.
void RunAndWait(const std::string& commandLine, int32_t seconds) {
  // Counted before the dry-run check, so a planned run counts the program as well.
  setup::CountInRun(setup::RunCount::ProgramsRun);
  // In a dry run only a plan line is written and no process is started.
  if (setup::DryRun()) {
    setup::PlanLine("Run and wait up to " + std::to_string(seconds) + " s: " + commandLine);
    return;
  }
  ProcessLauncher launcher;
  int32_t pid = StartProgram(commandLine, true);
  launcher.WaitOnProgram(pid, false, seconds, false);
}

}  // namespace

// Deletes each name in kObsoleteTasks in array order through one WinScheduledTask; the report's At
// marks show which step was reached if GuardOr handles a failure.
void PxSetup::DeleteWinScheduledTasks() {
  StepRan("DeleteWinScheduledTasks");
  Report r(kClassName, "DeleteWinScheduledTasks");
  r.Form(Report::LineForm::Comma);
  GuardOr(r, 0, [&] {
    r.At(1);
    WinScheduledTask task;
    r.At(2);
    // The result of each Delete is not checked, so the loop goes on to the next name whatever it
    // returns.
    for (const char* name : kObsoleteTasks) task.Delete(name);
    return 0;
  });
}

// Reads two keys built from the infix and suffix: with fAtEnd true and strSuffix "2" they are
// "ExtAppEnd2" and "ExtAppShellEnd2"; with fAtEnd false they are "ExtApp2" and "ExtAppShell2".
// Either, both or neither may run. The method returns false on every path, errors included.
bool PxSetup::RunExtApp(bool fAtEnd, const std::string& strSuffix) {
  StepRan("RunExtApp", "Suffix:" + strSuffix + ", End:" + TrueFalse(fAtEnd));
  Report r(kClassName, "RunExtApp");
  int32_t step = 0;
  // Holds the value being worked on at each step, so the catch block can put it in the error
  // message.
  std::string handled;
  auto logRunning = [&](const std::string& what) {
    Report info(kClassName, "RunExtApp");
    info.EventType(QdEventInformation);
    info.Log(std::string(kClassName) + ".RunExtApp, Running:" + what + ", End:" + TrueFalse(fAtEnd));
  };
  try {
    step = 1;
    const std::string infix = fAtEnd ? "End" : "";
    ProcessLauncher launcher;

    step = 2;
    std::string program = ini_.GetValue(kSection, "ExtApp" + infix + strSuffix);
    handled = program;
    if (!program.empty()) {
      std::string package = PackageFolder();
      // The program is taken relative to the package folder, and macros are resolved after
      // joining.
      handled = folders_->ResolveMacrosInPaths(fs_->ConcatenatePath(package, program));
      // A program file that does not exist is skipped without any message.
      if (fs_->CheckFileExists(handled, true)) {
        step = 3;
        logRunning(handled);
        RunAndWait(handled, kExtAppSeconds);
      }
    }

    step = 4;
    // The shell line is trimmed of spaces, then environment variables are resolved, then macros;
    // there is no file check because it is a whole command line.
    handled = std::string(Trim(ini_.GetValue(kSection, "ExtAppShell" + infix + strSuffix), " "));
    handled = launcher.ResolveEnvironmentVariables(handled);
    handled = folders_->ResolveMacrosInPaths(handled);
    // Emptiness is tested after resolution, so a key that resolves to nothing runs nothing.
    if (!handled.empty()) {
      step = 5;
      logRunning(handled);
      RunAndWait(handled, kExtAppSeconds);
    }
  } catch (...) {
    // The step number goes into the message as "@Line#", followed by the value being handled.
    r.FixedMessage(std::string(kClassName) + ".RunExtApp, @Line#" + std::to_string(step) + kCrLf + handled +
                   ", End:" + TrueFalse(fAtEnd));
    setup::ReportWithErrorBox(r, "RunExtApp");
  }
  return false;
}

// Runs "<common folder>\VeDazev.exe /IniFile <AdditionalIni>" with the key value appended as it
// is. An empty key runs nothing. Both paths return false.
bool PxSetup::RunAdditionalTasks() {
  StepRan("RunAdditionalTasks");
  Report r(kClassName, "RunAdditionalTasks");
  r.Form(Report::LineForm::Comma);
  return setup::GuardWithErrorBox(r, "RunAdditionalTasks", false, [&] {
    r.At(1);
    std::string ini = ini_.GetValue(kSection, "AdditionalIni");
    if (ini.empty()) return false;
    r.At(2);
    std::string common = folders_->GetHalvornCommonFolder();
    std::string program = "VeDazev.exe";
    std::string command = fs_->ConcatenatePath(common, program) + " /IniFile " + ini;
    r.At(3);
    RunAndWait(command, kAdditionalTasksSeconds);
    return false;
  });
}

// A RunAppSetupTasks value of 0 skips the program; any other value runs it. Both paths return
// true.
bool PxSetup::RunAppSetupTasks() {
  StepRan("RunAppSetupTasks");
  Report r(kClassName, "RunAppSetupTasks");
  r.Form(Report::LineForm::Comma);
  return setup::GuardWithErrorBox(r, "RunAppSetupTasks", false, [&] {
    r.At(1);
    if (GetIntegerValue("RunAppSetupTasks") == 0) return true;
    r.At(2);
    std::string common = folders_->GetHalvornCommonFolder();
    std::string program = "VuVirozAdu.exe";
    r.At(3);
    RunAndWait(fs_->ConcatenatePath(common, program), kAppSetupTasksSeconds);
    return true;
  });
}

// Mode 4 takes the two flags from settings, mode 3 turns both on, and any other mode turns both
// off. For example, mode 4 with GenerateWebAdmin 1 and GenerateWebViews 0 picks
// "GenerateWebAdmin.ini". The method returns false on every path.
bool PxSetup::GenerateAdminAndViews() {
  StepRan("GenerateAdminAndViews");
  Report r(kClassName, "GenerateAdminAndViews");
  int32_t step = 0;
  std::string ini;
  try {
    step = 1;
    bool webAdmin = false;
    bool webViews = false;
    int32_t mode = SetupMode();
    if (mode == 4) {
      webAdmin = GetIntegerValue("GenerateWebAdmin") != 0;
      webViews = GetIntegerValue("GenerateWebViews") != 0;
    } else if (mode == 3) {
      webAdmin = webViews = true;
    }
    step = 2;
    if (webAdmin && webViews) ini = "GenerateAll.ini";
    else if (webAdmin) ini = "GenerateWebAdmin.ini";
    else if (webViews) ini = "GenerateViews.ini";
    // Neither flag set means there is no ini file, so nothing runs.
    if (ini.empty()) return false;
    step = 3;
    std::string common = folders_->GetHalvornCommonFolder();
    std::string program = "VeDazev.exe";
    std::string command = fs_->ConcatenatePath(common, program) + " /IniFile " + ini;
    step = 4;
    // This has the longest wait limit in the file, 6000 s.
    RunAndWait(command, kGenerateSeconds);
  } catch (...) {
    r.FixedMessage(std::string(kClassName) + ".GenerateAdminAndViews, @Line#" + std::to_string(step) + kCrLf + ini);
    setup::ReportWithErrorBox(r, "GenerateAdminAndViews");
  }
  return false;
}

}  // namespace qd

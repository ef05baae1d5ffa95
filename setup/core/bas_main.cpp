/*
 * Runs one setup update and reports how it ended. Main clears the run's failure, problem and count
 * state and any open journal, runs RunSequence, folds the outcome for a dry run, then writes the
 * summary to standard output and the log. RunSequence checks its gates first and returns before
 * anything is changed. It then runs database scripts, deletions, payload copies, external programs
 * and the build-number update in a fixed order. A single status window is opened lazily by
 * UpdateStatusDialog and dropped by CloseStatusDialog, so a later status text opens a fresh one.
 */
#include "setup/core/bas_main.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "common/registry_access.h"
#include "common/report.h"
#include "platform/os/paths.h"
#include "setup/core/deploy_journal.h"
#include "setup/core/error_box.h"
#include "setup/core/px_setup.h"
#include "setup/core/run_plan.h"
#include "setup/core/run_summary.h"
#include "setup/core/special_folder.h"
#include "setup/core/talvo_version.h"
#include "setup/status/cqd_status_dialog.h"

namespace qd::basMain {
namespace {

// The status window of the run, from the first status text to its closing.
std::unique_ptr<CQdStatusDialog> g_statusDialog;

// Declared ahead because Main, outside this unnamed namespace, calls it before its definition.
ExitStatus RunSequence();

// Whether the console's folder, where the "KLD" payload goes, exists (only then is it copied).
bool ConsoleFolderExists() {
  // A missing registry value, an empty path or a path that is not a directory all count as absent.
  // Any exception is cleared and also reads as absent.
  try {
    std::string folder = basCQdRegistry::GetRegistryValue(os::RegistryRoot::LocalMachine,
                                                          "SOFTWARE\\Ostrell Networks\\Tandry Enterprise\\",
                                                          "Enterprise Console", "InstallLocation")
                             .ToString();
    return !folder.empty() && std::filesystem::is_directory(os::ToHostPath(folder));
  } catch (...) {
    ClearCurrentError();
    return false;
  }
}

}  // namespace

// kBadInvocation and any unknown number fall to the default text.
std::string ExitStatusMeaning(int status) {
  switch (status) {
    case kCompleted: return "the update ran to its end without a failure";
    case kDeclined: return "the operator did not confirm the update (or nobody answered); nothing was changed";
    case kRequirementNotMet: return "a requirement is not met (.NET Framework or installed build); nothing was changed";
    case kCompletedWithFailures: return "the update ran to its end, but some steps failed: see the problems in the log";
    case kAborted: return "a failure ended the update early: see the log";
    default: return "the setup could not start its run";
  }
}

bool UpdateStatusDialog(const std::string& strText) {
  Report r("", "UpdateStatusDialog");
  r.LineLabel(", @ Line#");
  return GuardOr(r, false, [&] {
    r.At(1);
    // Created and shown only on the first text after a close, so later calls just replace the
    // text.
    if (!g_statusDialog) {
      g_statusDialog = std::make_unique<CQdStatusDialog>();
      g_statusDialog->ShowDialog("", 0);
    }
    r.At(2);
    g_statusDialog->UpdateDialog(Variant(strText));
    return true;
  });
}

void CloseStatusDialog() {
  Report r("", "CloseStatusDialog");
  r.Form(Report::LineForm::Comma);
  GuardOr(r, 0, [&] {
    r.At(1);
    if (g_statusDialog) g_statusDialog->CloseDialog();
    r.At(2);
    g_statusDialog.reset();
    return 0;
  });
}

ExitStatus Main() {
  // Cleared before the run so that counts and problems left by an earlier call cannot turn this
  // run's status into a failure.
  setup::ResetReportedFailures();
  setup::ResetRecordedProblems();
  setup::ResetRunCounts();
  setup::CloseJournal();
  ExitStatus status = RunSequence();
  const bool dryRun = setup::DryRun();
  // In a dry run, completion with failures is reported as kCompleted; declined, requirement not
  // met and aborted are kept.
  if (dryRun && status != kDeclined && status != kRequirementNotMet && status != kAborted) status = kCompleted;
  const std::string meaning =
      dryRun && status == kCompleted ? "the dry run made its plan; nothing was changed" : ExitStatusMeaning(status);
  std::string summary = setup::RunSummary(status, meaning, setup::CurrentJournalPath(), dryRun);
  setup::CloseJournal();
  std::fputs(summary.c_str(), stdout);
  std::fflush(stdout);
  Report note("", "Main");
  note.EventType(QdEventInformation);
  note.Log(summary);
  return status;
}

namespace {

ExitStatus RunSequence() {
  Report r("", "Main");
  r.Form(Report::LineForm::Comma);
  ExitStatus status = kCompleted;
  try {
    r.At(1);
    PxSetup setup;
    setup.Init();
    NetInstallation net;
    CQdSpecialFolder folders;
    TalvoVersion version;

    r.At(2);
    // Every gate returns before the first status text, so there is no window to close on these
    // early returns.
    if (!setup.DisplayWelcomeMessage()) return kDeclined;
    r.At(3);
    if (!setup.DisplayStopServicesMessage()) return kDeclined;
    r.At(4);
    if (!net.MeetsRequirements()) {
      int32_t mode = setup.SetupMode();
      // Only modes 4 and 1 tell the operator about the missing framework; other modes just return
      // the status.
      if (mode == 4 || mode == 1) setup.DisplayNetFrameworkMessage();
      return kRequirementNotMet;
    }
    r.At(5);
    if (!setup.CheckRequiredVersion(version)) return kRequirementNotMet;
    // Nothing in the installation has changed up to here.

    r.At(6);
    const std::string shortName = setup.GetProductShortName();
    UpdateStatusDialog("Updating " + shortName + " Databases...");
    setup.RunSQLScripts(folders.GetServerLocation(), 1);

    r.At(7);
    setup.DeleteFolders();
    setup.DeleteFiles();
    setup.DeleteWinScheduledTasks();

    r.At(8);
    const std::string package = setup.PackageFolder();
    const std::string copying = "Copying " + shortName + " Files...";
    UpdateStatusDialog(copying);
    int64_t files = 0, bytes = 0;
    // Files and bytes of all payload folders are summed first, so one progress run covers every
    // copy step below.
    for (const char* payload : {"Server", "Common Files", "Tools", "System"})
      setup::CountPayload(os::ToHostPath(package + "\\" + payload), files, bytes);
    if (ConsoleFolderExists()) setup::CountPayload(os::ToHostPath(package + "\\KLD"), files, bytes);
    if (!setup::DryRun()) setup::StartCopyProgress(files, bytes);
    setup.SetupServerFiles(package, folders.GetServerLocation(), folders.GetToolsLocation());
    UpdateStatusDialog(copying);
    setup.SetupCommonFiles(package, folders.GetHalvornCommonFolder(), folders.GetToolsLocation());
    UpdateStatusDialog(copying);
    setup.SetupToolsFiles(package, folders.GetToolsLocation());
    UpdateStatusDialog(copying);
    setup.CopyKLDFiles(package, folders.GetToolsLocation());
    UpdateStatusDialog(copying);
    setup.SetupSystemFiles(package, folders.GetWinSysFolder(), folders.GetToolsLocation());
    setup::EndCopyProgress();

    r.At(9);
    // External programs run once with each suffix before the closing tasks; the same three run
    // again after the update with true.
    for (const char* suffix : {"", "1", "2"}) setup.RunExtApp(false, suffix);
    r.At(10);
    setup.RunAdditionalTasks();
    r.At(11);
    CloseStatusDialog();

    r.At(12);
    // Application setup tasks, admin and views run only in the last setup.
    if (setup.IsLastSetup()) {
      r.At(13);
      UpdateStatusDialog("Updating " + shortName + " Installation...");
      setup.RunAppSetupTasks();
      CloseStatusDialog();
      setup.GenerateAdminAndViews();
    }

    r.At(14);
    // A dry run only records the planned build change; an empty package build keeps the installed
    // one.
    if (setup::DryRun()) {
      const std::string build = setup.GetBuildNumber();
      const std::string installed = version.GetCurrentBuildNumber();
      setup::PlanLine(build.empty() ? "Build: stays " + installed + " (the package names no build)"
                                    : "Build: " + installed + " -> " + build);
    } else {
      version.UpdateBuildNumber(setup.GetBuildNumber());
    }
    r.At(15);
    setup.RunSQLScripts(folders.GetServerLocation(), 2);

    r.At(16);
    int32_t mode = setup.SetupMode();
    // A dry run changed nothing: it does not say that the installation was updated.
    if ((mode == 4 || mode == 3) && !setup::DryRun()) {
      setup.DisplayUpdatedMessage();
      setup.DisplayStartServicesMessage();
    }
    r.At(17);
    for (const char* suffix : {"", "1", "2"}) setup.RunExtApp(true, suffix);
    // Modes 0 and 1 show no closing message: their problems go to the summary and the log.
    setup::ReportProblemSummary(mode == 4 || mode == 3);
    // Any reported failure or recorded problem turns an otherwise complete run into
    // kCompletedWithFailures.
    bool failed = setup::ReportedFailures() > 0 || !setup::RecordedProblems().empty();
    status = failed ? kCompletedWithFailures : kCompleted;
  } catch (...) {
    setup::ReportWithErrorBox(r, "Main");
    status = kAborted;
  }
  // Reached after a normal end or an exception, so a window left open by a throw is closed.
  CloseStatusDialog();
  return status;
}

}  // namespace

}  // namespace qd::basMain

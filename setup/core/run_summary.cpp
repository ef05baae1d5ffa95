/*
 * Keeps the run's recorded problems and its per-kind counters under one mutex, and turns them into
 * the closing texts. Steps call RecordProblem and CountInRun as they go. ProblemSummary and
 * RunSummary read snapshots at the end, and the Reset functions clear both for a new run.
 */
#include "setup/core/run_summary.h"

#include <mutex>

#include "common/report.h"
#include "platform/ui/message_box.h"
#include "setup/core/error_box.h"

namespace qd::setup {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_problems;
// The array size comes from SqlScriptsFailed being the last enumerator; a kind placed after it
// would index past the array.
constexpr size_t kCounts = static_cast<size_t>(RunCount::SqlScriptsFailed) + 1;
int64_t g_counts[kCounts] = {};
}  // namespace

void RecordProblem(const std::string& problem) {
  std::lock_guard lock(g_mutex);
  g_problems.push_back(problem);
}

std::vector<std::string> RecordedProblems() {
  std::lock_guard lock(g_mutex);
  return g_problems;
}

void ResetRecordedProblems() {
  std::lock_guard lock(g_mutex);
  g_problems.clear();
}

std::string ProblemSummary() {
  // Works on a copy, so the lock is not held while the text is built; two problems give "The
  // update could not do everything (2 problems):", then "\r\n- " and each problem.
  std::vector<std::string> problems = RecordedProblems();
  if (problems.empty()) return {};
  std::string text = "The update could not do everything (" + std::to_string(problems.size()) +
                     (problems.size() == 1 ? " problem" : " problems") + "):";
  for (const std::string& problem : problems) text += "\r\n- " + problem;
  return text;
}

void ReportProblemSummary(bool showBox) {
  std::string summary = ProblemSummary();
  if (summary.empty()) return;
  Report("", "Main").Log(summary);
  if (!showBox) return;
  // A failure to show the box is swallowed, since the summary is already in the log.
  try {
    ui::MessageBox(summary, ui::kOkOnly | ui::kExclamation, kProgramTitle);
  } catch (...) {
  }
}

void CountInRun(RunCount what, int64_t n) {
  std::lock_guard lock(g_mutex);
  g_counts[static_cast<size_t>(what)] += n;
}

int64_t RunCountOf(RunCount what) {
  std::lock_guard lock(g_mutex);
  return g_counts[static_cast<size_t>(what)];
}

void ResetRunCounts() {
  std::lock_guard lock(g_mutex);
  for (int64_t& count : g_counts) count = 0;
}

std::string RunSummary(int exitStatus, const std::string& meaning, const std::string& journal, bool dryRun) {
  auto line = [](const std::string& what, RunCount count) {
    // Each count is read under its own lock, so this lambda must not run while g_mutex is held.
    return "  " + what + ": " + std::to_string(RunCountOf(count)) + "\n";
  };
  std::string text = dryRun ? "Summary of the dry run (nothing was changed; the counts are what the update would do):\n"
                            : "Summary of the update:\n";
  text += line("files added", RunCount::FilesAdded);
  text += line("files replaced with a backup", RunCount::FilesReplacedWithBackup);
  text += line("files replaced without a backup", RunCount::FilesReplacedNoBackup);
  text += line("files not copied", RunCount::FilesNotCopied);
  text += line("obsolete items removed", RunCount::ObsoleteItemsRemoved);
  text += line("components registered", RunCount::ComponentsRegistered);
  text += line("programs run", RunCount::ProgramsRun);
  text += "  SQL scripts run: " + std::to_string(RunCountOf(RunCount::SqlScriptsRun)) +
          ", failed: " + std::to_string(RunCountOf(RunCount::SqlScriptsFailed)) + "\n";
  size_t problems = RecordedProblems().size();
  if (problems > 0) text += "  problems: " + std::to_string(problems) + " (listed in the log)\n";
  if (!journal.empty()) {
    std::string quoted = "'";
    // The journal path is wrapped in single quotes for a shell, with each quote inside becoming
    // '\''; a journal named a'b yields 'a'\''b'.
    for (char c : journal) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += "  undo journal: " + journal + "\n  to roll back: setup --rollback " + quoted + "'\n";
  } else if (!dryRun) text += "  undo journal: none (no file was changed)\n";
  text += "  exit status: " + std::to_string(exitStatus) + " (" + meaning + ")\n";
  return text;
}

}  // namespace qd::setup

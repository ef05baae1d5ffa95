#pragma once
// What a run could not do (a file not copied or not backed up, a registration command
// that did not start, ...). The steps record each problem as it happens; the run ends
// with a summary of them in the log and in a message, and a run with problems never
// exits as a success.

#include <cstdint>
#include <string>
#include <vector>

namespace qd::setup {

// One line: what could not be done, and why ("File not copied: C:\x\a.dll (Permission denied)").
void RecordProblem(const std::string& problem);
std::vector<std::string> RecordedProblems();
void ResetRecordedProblems();

// The text of the closing summary ("" when there is nothing to report).
std::string ProblemSummary();

// Logs the summary and, with showBox, shows it (OK button, exclamation icon, the program's
// title) when there is anything to report.
void ReportProblemSummary(bool showBox = true);

// What a run did, counted by the steps as they go (in a dry run: what it would do).
enum class RunCount {
  FilesAdded,               // a payload file written where there was none
  FilesReplacedWithBackup,  // an installed file renamed to its dated backup, then replaced
  FilesReplacedNoBackup,    // an installed file with the payload's time, overwritten
  FilesNotCopied,
  ObsoleteItemsRemoved,
  ComponentsRegistered,  // registration commands started
  ProgramsRun,           // external programs and command lines run and waited for
  SqlScriptsRun,         // a script once for each project it ran for
  SqlScriptsFailed,      // of those, the ones with a failing statement or no login
};
void CountInRun(RunCount what, int64_t n = 1);
int64_t RunCountOf(RunCount what);
void ResetRunCounts();

// The closing summary of a run: the counts, the undo journal and how to roll back, the
// exit status and its meaning. Lines end with "\n".
std::string RunSummary(int exitStatus, const std::string& meaning, const std::string& journal, bool dryRun);

}  // namespace qd::setup

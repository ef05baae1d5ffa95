#pragma once
// What a run could not do (a file not copied or not backed up, a registration command
// that did not start, ...). The steps record each problem as it happens; the run ends
// with a summary of them in the log and in a message, and a run with problems never
// exits as a success.

#include <string>
#include <vector>

namespace qd::setup {

// One line: what could not be done, and why ("File not copied: C:\x\a.dll (Permission denied)").
void RecordProblem(const std::string& problem);
std::vector<std::string> RecordedProblems();
void ResetRecordedProblems();

// The text of the closing summary ("" when there is nothing to report).
std::string ProblemSummary();

// Logs the summary and shows it (OK button, exclamation icon, the program's title) when
// there is anything to report.
void ReportProblemSummary();

}  // namespace qd::setup

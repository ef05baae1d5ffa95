#pragma once
// The dry run and the copy's progress.
//
// A dry run (`setup --dry-run`) passes the gates and reads everything, but every step
// that would change something (a deletion, a copy, a registration, a program, a SQL
// script, the recorded build) prints what it would do instead: the plan, one line each,
// on standard output and in the log.
//
// The copy's progress: the files and bytes of the payload are counted before the copy
// steps; each file copied moves the status window's progress on.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace qd::setup {

bool DryRun() noexcept;
void SetDryRun(bool dryRun) noexcept;

// One line of the plan ("  add      C:\Server\a.dll").
void PlanLine(const std::string& line);
// Where the plan goes (standard output unless set; null restores it).
void SetPlanOutput(std::ostream* out);

// Counts the regular files under the host folder and their bytes (links are not followed).
void CountPayload(const std::string& hostFolder, int64_t& files, int64_t& bytes);
// The copy steps begin with these totals; nothing is shown for an empty payload.
void StartCopyProgress(int64_t files, int64_t bytes);
// One payload file (a Windows path) was copied: its size counts, the status window shows it.
void FileCopied(const std::string& sourceFile);
void EndCopyProgress();

}  // namespace qd::setup

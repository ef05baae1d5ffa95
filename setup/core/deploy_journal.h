#pragma once
// The undo journal of a run: every installed file the deployment backs up, every file
// and folder it creates, every file it overwrites without a backup, the customization
// folder it moves and every obsolete item it deletes. Each line is written before the
// change it names, so a run stopped at any point can still be undone, and
// `setup --rollback JOURNAL` undoes it.
//
// The journal is "setup-<yyyy-mm-dd_hh.mm.ss>.journal" in the folder of the log file
// (QD_EVENTLOG_FILE) or, when the log goes to syslog only, in the package folder. It is
// created at the first change of the run; a run that changes no file writes none.
//
// Lines: "#" comments, then one change per line, its kind and host paths separated by tabs:
//   backup    ORIGINAL  BACKUP   the installed file was renamed (or copied) to its backup name
//   unsaved   FILE               the installed file is overwritten although its backup failed
//   folder    FOLDER             a folder the run creates
//   new       FILE               a file the run writes where there was none
//   overwrite FILE               a file overwritten without a backup (same modification time)
//   move      OLD  NEW           a folder moved to a new name (the customization folder)
//   deleted   PATH               an obsolete file or folder deleted; it has no backup
//   build     INIFILE  BUILD     the installed build is recorded anew; BUILD is the one before

#include <iosfwd>
#include <string>

namespace qd::setup {

void JournalBackup(const std::string& original, const std::string& backup);
void JournalUnsaved(const std::string& file);
void JournalCreatedFolder(const std::string& folder);
void JournalCreatedFile(const std::string& file);
void JournalOverwritten(const std::string& file);
void JournalMoved(const std::string& oldPath, const std::string& newPath);
void JournalDeleted(const std::string& path);
void JournalBuild(const std::string& iniFile, const std::string& previousBuild);

// The host path of this run's journal ("" while nothing was written).
std::string CurrentJournalPath();
// Ends the run's journal; the next change starts a new one.
void CloseJournal();

// Exit statuses of a rollback.
enum RollbackStatus : int {
  kRollbackComplete = 0,     // every change of the run was undone
  kRollbackIncomplete = 3,   // some changes could not be undone (listed)
  kRollbackBadJournal = 64,  // the file cannot be read or is no journal
};

// Undoes the journal's changes, newest first: backups are renamed back over the files
// that replaced them, files and folders the run created are removed, a moved folder goes
// back to its old name, the installed build before the run is recorded again. Writes one line per action and per change
// it could not undo to `out`.
int RollBack(const std::string& journalFile, std::ostream& out);

}  // namespace qd::setup

#pragma once
// The undo journal of a run: every installed file the deployment backs up, every file
// and folder it creates, every file it overwrites without a backup, the customization
// folder it moves and every obsolete item it removes. Each line is written before the
// change it names, so a run stopped at any point can still be undone, and
// `setup --rollback JOURNAL` undoes it.
//
// The journal is "setup-<yyyy-mm-dd_hh.mm.ss>.journal" in the folder of the log file
// (QD_EVENTLOG_FILE) or, when the log goes to syslog only, in the package folder. It is
// created at the first change of the run; a run that changes no file writes none.
// Obsolete items are moved into "setup-<yyyy-mm-dd_hh.mm.ss>.removed/" beside it.
//
// Lines: "#" comments, then one entry per line, its kind and fields separated by tabs.
// Every path is an absolute host path.
//   root      FOLDER             a folder of the installation the run may change; rollback
//                                acts only inside these (written before the changes in it)
//   backup    ORIGINAL  BACKUP   the installed file was renamed (or copied) to its backup name
//   unsaved   FILE               the installed file is overwritten although its backup failed
//   folder    FOLDER             a folder the run creates
//   new       FILE  SIZE  MTIME  a file the run writes where there was none, with the size and
//                                modification time ("seconds.nanoseconds") the copy gives it
//   overwrite FILE               a file overwritten without a backup (same modification time)
//   move      OLD  NEW           a folder moved to a new name (the customization folder)
//   deleted   PATH  KEPT         an obsolete file or folder moved to KEPT in the .removed
//                                folder (KEPT empty: deleted for good, no journal to keep it by)
//   build     INIFILE  BUILD  MTIME  the installed build is recorded anew; BUILD is the one before,
//                                MTIME the ini file's modification time before (absent: no file)
//   rolledback TIME              the last line of a journal whose run was rolled back

#include <iosfwd>
#include <string>

namespace qd::setup {

// A folder of the installation (host path) the run may change. Written once, before the
// first change inside it; a run that changes nothing writes no journal for it.
void JournalInstallationFolder(const std::string& folder);

void JournalBackup(const std::string& original, const std::string& backup);
void JournalUnsaved(const std::string& file);
void JournalCreatedFolder(const std::string& folder);
// `source`: the payload file the copy writes there, whose size and modification time the
// new file gets; rollback removes the file only while it still has them.
void JournalCreatedFile(const std::string& file, const std::string& source = {});
void JournalOverwritten(const std::string& file);
void JournalMoved(const std::string& oldPath, const std::string& newPath);
void JournalDeleted(const std::string& path, const std::string& kept = {});
void JournalBuild(const std::string& iniFile, const std::string& previousBuild);

// The host path of this run's journal ("" while nothing was written).
std::string CurrentJournalPath();
// The folder beside the journal that keeps the obsolete items the run removes ("" without a
// journal); a name below it for a Windows path: its drive letter (or "UNC") and its path below.
std::string RemovedItemsFolder();
std::string RemovedItemPath(const std::string& windowsPath);
// Ends the run's journal; the next change starts a new one.
void CloseJournal();

// Moves a file, a link (as a link) or a folder to a name that does not exist yet, creating
// its missing parent folders; across file systems it copies (content, modes, times) and
// then removes the original. "" on success, else the reason.
std::string MoveItem(const std::string& from, const std::string& to);

// Exit statuses of a rollback.
enum RollbackStatus : int {
  kRollbackComplete = 0,     // every change of the run was undone, or it was undone before
  kRollbackIncomplete = 3,   // some changes could not be undone (listed)
  kRollbackBadJournal = 64,  // the file cannot be read, is no journal, or cannot be trusted
};

// Undoes the journal's changes, newest first: backups are renamed back over the files
// that replaced them, files and folders the run created are removed while they are still
// what the run wrote, a moved folder goes back to its old name, removed obsolete items
// come back, the installed build before the run is recorded again. Only a journal owned by
// root or the running user and writable by nobody else is read, and only its lines inside
// its installation folders (themselves inside the machine prefix) are acted on. A complete
// rollback marks the journal rolled back; a second one changes nothing. Writes one line per
// action and per change it could not undo to `out` and to the log.
int RollBack(const std::string& journalFile, std::ostream& out);

}  // namespace qd::setup

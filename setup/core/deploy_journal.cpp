/*
 * Records a run's changes in an undo journal and undoes them later. The Journal* functions share
 * one process-wide JournalState under its mutex and append tab-separated lines to it. The file
 * opens lazily at the first appended line, and roots named earlier are carried into its header. If
 * the file cannot be created or written, the state is marked failed and the run goes on without a
 * journal. RollBack reads a journal that passes the ownership checks, collects its roots, and
 * replays the other lines newest first through Undo. Undo acts only inside those roots, and a
 * complete rollback marks the journal as rolled back by replacing it in one rename.
 */
#include "setup/core/deploy_journal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "base/text.h"
#include "common/report.h"
#include "platform/os/file_copy.h"
#include "platform/os/file_operation_seam.h"
#include "platform/os/paths.h"
#include "platform/os/prefix.h"
#include "platform/os/profile.h"
#include "platform/os/win32_errors.h"
#include "setup/core/run_summary.h"
#include "setup/core/special_folder.h"
#include "setup/core/talvo_version.h"

namespace qd::setup {
namespace {

namespace fs = std::filesystem;

// RollBack accepts a file only when its first line equals this text exactly.
constexpr const char* kHeader = "# setup undo journal 1";
constexpr const char* kJournalSuffix = ".journal";
constexpr const char* kRemovedSuffix = ".removed";
// A journal holds a line of about a hundred bytes per file of a run: far below this.
constexpr off_t kMaxJournalSize = 256 * 1024 * 1024;

// fd stays -1 until the first line is appended. Once failed is set, nothing more is written until
// CloseJournal resets the state. Every field is read and written under mutex.
struct JournalState {
  std::mutex mutex;
  int fd = -1;
  bool failed = false;  // could not be created: the run goes on without one
  std::string path;
  std::vector<std::string> pendingRoots;  // named before the journal exists
  std::set<std::string> roots;
};

// A function-local static is built on first use, whatever the order of static initialisation
// elsewhere.
JournalState& State() {
  static JournalState state;
  return state;
}

// localtime_r fills a caller-owned tm, so calls from several threads do not share a buffer.
std::string LocalTimeText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// A bare log file name such as setup.log has no parent path, so "." is used and made absolute
// against the working directory.
fs::path JournalFolder() {
  const char* log = std::getenv("QD_EVENTLOG_FILE");
  if (log && *log) {
    fs::path folder = fs::path(log).parent_path();
    std::error_code ec;
    return fs::absolute(folder.empty() ? fs::path(".") : folder, ec).lexically_normal();
  }
  // Without a log file, the journal goes in the folder of the running process.
  return fs::path(os::ToHostPath(CQdSpecialFolder::RunningProcessFolder()));
}

// An absolute path without "." components or a trailing separator.
std::string Absolute(const std::string& path) {
  // Empty in, empty out, so AddRoot skips it.
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
  // lexically_normal keeps a trailing separator as an empty filename, so /opt/app/ becomes
  // /opt/app here. The same folder named with or without the slash is then one root. The bare root
  // / has no relative path and is kept as it is.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p.string();
}

// write may accept fewer bytes than asked, so this loops until all are written. An interrupted
// call is retried; any other error returns false with errno still set.
bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Fields are written as they are, tab-separated; RollBack splits each line on tabs to get them
// back.
std::string Line(const std::string& kind, const std::vector<std::string>& fields) {
  std::string line = kind;
  for (const std::string& field : fields) line += "\t" + field;
  return line + "\n";
}

// Opens a new journal with a name no other run has taken (two runs within a second get "-2", "-3", ...).
void Open(JournalState& s) {
  fs::path folder = JournalFolder();
  std::string stem = "setup-" + LocalTimeText("%Y-%m-%d_%H.%M.%S");
  // O_EXCL makes creation fail with EEXIST when another run took the name, so the next suffix is
  // tried. Any other error stops the search at once.
  for (int n = 1; n < 1000 && s.fd < 0; ++n) {
    fs::path candidate = folder / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + kJournalSuffix);
    s.fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (s.fd >= 0) s.path = candidate.string();
    else if (errno != EEXIST) break;
  }
  // After 999 taken names, or any other open error, failed is set: later changes write nothing,
  // and one problem is recorded.
  if (s.fd < 0) {
    s.failed = true;
    std::string reason = std::strerror(errno);
    RecordProblem("Undo journal not written in " + folder.string() + " (" + reason + ")");
    return;
  }
  std::string header = std::string(kHeader) + "\n# started " + LocalTimeText("%Y-%m-%d %H:%M:%S") + ", package " +
                       CQdSpecialFolder::RunningProcessFolder() + "\n";
  // Roots named before the file existed go into the header, so they come before every entry that
  // relies on them.
  for (const std::string& root : s.pendingRoots) header += Line("root", {root});
  s.pendingRoots.clear();
  WriteAll(s.fd, header);
  os::FileOperationDone();
  Report r("PxSetup", "Journal");
  r.EventType(QdEventInformation);
  r.Log("PxSetup.Journal, Undo journal: " + s.path);
}

// The caller holds the mutex. The journal is opened at the first entry, so a run that changes
// nothing creates no file. After a failed write the journal is marked failed, so no later line
// follows a gap.
void AppendLocked(JournalState& s, const std::string& kind, const std::vector<std::string>& fields) {
  if (s.failed) return;
  if (s.fd < 0) Open(s);
  if (s.fd < 0) return;
  if (!WriteAll(s.fd, Line(kind, fields))) {
    RecordProblem("Undo journal incomplete: " + s.path + " (" + std::strerror(errno) + ")");
    s.failed = true;
    return;
  }
  os::FileOperationDone();
}

// An empty second field is left out: JournalDeleted with no kept path writes one field, which
// Entry::Field reads back as empty.
void Append(const std::string& kind, const std::string& first, const std::string& second = {}) {
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  AppendLocked(s, kind, second.empty() ? std::vector<std::string>{first} : std::vector<std::string>{first, second});
}

// The set keeps each root to one line per journal. Before the file exists, a root waits in
// pendingRoots, so naming a folder alone creates no file. After a failure it is dropped.
void AddRoot(const std::string& folder) {
  std::string root = Absolute(folder);
  if (root.empty()) return;
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.roots.insert(root).second) return;
  if (s.fd >= 0) AppendLocked(s, "root", {root});
  else if (!s.failed) s.pendingRoots.push_back(root);
}

// Nanoseconds are zero-padded to nine digits: 12 s and 5 ns give 12.000000005. ParseTime accepts
// only this form, and RemoveFile compares the whole text.
std::string TimeText(const struct timespec& t) {
  char nanoseconds[16];
  std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(t.tv_nsec));
  return std::to_string(static_cast<long long>(t.tv_sec)) + "." + nanoseconds;
}

// --- moving items, also across file systems ----------------------------------------

std::string ErrnoText(int error) { return std::strerror(error); }

// Copies a file, a link or a folder with everything in it to `to`, which does not exist:
// content, modes and modification times.
std::string CopyTree(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return ErrnoText(errno);
  // A link is recreated pointing at the same target and is never followed.
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    fs::path target = fs::read_symlink(from, ec);
    if (!ec) fs::create_symlink(target, to, ec);
    return ec ? ec.message() : std::string();
  }
  if (S_ISREG(st.st_mode)) {
    // A non-zero code from os::CopyFile is returned as its system message.
    if (std::uint32_t code = os::CopyFile(from, to, true, true)) return os::SystemMessageText(code);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return "neither a file, a folder nor a link";
  // The folder is created owner-only at first, and its real mode is set only after its contents
  // are copied. A read-only source folder therefore does not block the copies into it.
  if (::mkdir(to.c_str(), 0700) != 0) return ErrnoText(errno);
  std::error_code ec;
  // The first failing entry stops the copy and its message is returned; MoveItem then removes the
  // partial copy.
  for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
    std::string error = CopyTree(entry.path(), to / entry.path().filename());
    if (!error.empty()) return error;
  }
  if (ec) return ec.message();
  // Mode and times are set last, because adding entries would change the folder's modification
  // time.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::chmod(to.c_str(), st.st_mode & 07777) != 0 || ::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
    return ErrnoText(errno);
  return {};
}

}  // namespace

// With RENAME_NOREPLACE, the rename fails rather than replacing an existing destination. Only
// EXDEV, meaning a different file system, leads to the copy path. Any other failure returns its
// errno text with nothing moved.
std::string MoveItem(const std::string& from, const std::string& to) {
  std::error_code ec;
  // Missing parent folders are created first, and an error there ends the move before the source
  // is touched.
  fs::create_directories(fs::path(to).parent_path(), ec);
  if (ec) return ec.message();
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    os::FileOperationDone();
    return {};
  }
  if (errno != EXDEV) return ErrnoText(errno);
  // Another file system: the original goes only when its copy is complete.
  if (std::string error = CopyTree(from, to); !error.empty()) {
    // The partial copy is removed so that the destination name stays free.
    os::RemoveTree(to);
    return error;
  }
  if (std::uint32_t code = os::RemoveTree(from)) return os::SystemMessageText(code);
  return {};
}

namespace {

// --- rollback --------------------------------------------------------------------

struct Entry {
  // Field returns empty for a missing field, so short or malformed lines never index out of range.
  std::string kind;
  std::vector<std::string> fields;
  std::string Field(size_t n) const { return n < fields.size() ? fields[n] : std::string(); }
};

// A time as TimeText writes it ("seconds.nanoseconds"); nothing for any other text.
std::optional<struct timespec> ParseTime(const std::string& text) {
  size_t dot = text.find('.');
  // Accepts only digits around one dot, with exactly nine digits after it and at most 18 before,
  // so stoll and stol cannot overflow. For example, 5.000000000 gives 5 s and 0 ns, while 5.5 is
  // rejected.
  if (dot == std::string::npos || dot == 0 || text.size() - dot - 1 != 9 || dot > 18) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != dot && (text[i] < '0' || text[i] > '9')) return std::nullopt;
  struct timespec t {};
  t.tv_sec = static_cast<time_t>(std::stoll(text.substr(0, dot)));
  t.tv_nsec = std::stol(text.substr(dot + 1));
  return t;
}

// This uses lstat, so a dangling link still counts as existing.
bool Exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Whether the owner is root or the running user and nobody else may write it.
std::string UntrustedReason(const struct stat& st) {
  // Empty means acceptable: the owner is root or the effective user, and there is no group or
  // other write bit.
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return "it belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "others may write it";
  return {};
}

// The path with symbolic links and ".." resolved on the way to it; its last component is
// kept as it is, so that a link is handled as the link. Empty for a relative path.
fs::path Resolved(const std::string& text) {
  // Only the parent is resolved through links, so /opt/app/link keeps link as its last name. A
  // last name that is empty, "." or ".." is resolved together with the rest.
  fs::path path(text);
  if (!path.is_absolute()) return {};
  std::error_code ec;
  fs::path name = path.filename();
  fs::path resolved = name.empty() || name == "." || name == ".." ? fs::weakly_canonical(path, ec)
                                                                  : fs::weakly_canonical(path.parent_path(), ec) / name;
  // A resolution error yields an empty path, which Inside and Usable both refuse.
  if (ec) return {};
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

// A lexical check on already resolved paths: /a/b against /a gives b, and a path outside gives a
// leading "..". The same path against itself gives ".", which also counts as inside.
bool IsInside(const fs::path& path, const fs::path& folder) {
  fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// prefix_, roots_ and removedFolder_ bound where Undo may act. complete_ drops to false at the
// first entry it refuses or cannot undo. leftovers_ caches, per folder, the copy leftovers found
// there.
class Undo {
 public:
  Undo(std::ostream& out, fs::path removedFolder) : out_(out), removedFolder_(std::move(removedFolder)) {
    std::error_code ec;
    // If this fails and prefix_ is empty, Usable refuses every root, so no entry is acted on.
    prefix_ = fs::weakly_canonical(fs::absolute(os::MachinePrefix(), ec), ec);
  }

  // A root is taken as named (a link as the link) and, when it leads elsewhere inside the
  // prefix, also as the folder it leads to, where the paths below it resolve.
  void AddRoot(const std::string& text) {
    fs::path root = Resolved(text);
    if (!Usable(root)) {
      Failed(text, "refused: an installation folder must be a folder inside the machine prefix " + prefix_.string());
      return;
    }
    roots_.push_back(root);
    std::error_code ec;
    // The link target is added as a second root when it differs and is also usable. Entry paths
    // resolve through the link in Inside, so they must match where it leads.
    fs::path target = fs::weakly_canonical(root, ec);
    if (!ec && target != root && Usable(target)) roots_.push_back(target);
  }

  void Apply(const Entry& e) {
    // An unknown kind is reported and marks the rollback incomplete.
    if (e.kind == "new") RemoveFile(e);
    else if (e.kind == "folder") RemoveFolder(e);
    else if (e.kind == "backup") Restore(e);
    else if (e.kind == "move") MoveBack(e);
    else if (e.kind == "overwrite") Overwritten(e);
    else if (e.kind == "unsaved") Unsaved(e);
    else if (e.kind == "deleted") Deleted(e);
    else if (e.kind == "build") RestoreBuild(e);
    else Failed(e.Field(0), "unknown journal entry \"" + e.kind + "\"");
  }

  bool Complete() const { return complete_; }

  // A line for the operator and the log; control characters from the journal are shown as
  // "\xNN", never sent to the terminal.
  void Say(const std::string& text, bool problem = false) {
    std::string line;
    for (char c : text) {
      // Bytes from 0x20 up, except DEL, pass unchanged, including UTF-8 bytes from 0x80. A tab,
      // for example, shows as \x09.
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
        line += c;
        continue;
      }
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
      line += code;
    }
    out_ << line << "\n";
    Report r("PxSetup", "RollBack");
    r.EventType(problem ? QdEventWarning : QdEventInformation);
    r.Log("PxSetup.RollBack, " + line);
  }

  // Clearing complete_ keeps RollBack from marking the journal, so the rollback can be run again.
  void Failed(const std::string& path, const std::string& why) {
    Say("Not restored: " + path + " (" + why + ")", true);
    complete_ = false;
  }

 private:
  bool Usable(const fs::path& root) const {
    // IsInside accepts the prefix itself, so the inequality is what makes a root lie strictly
    // below the prefix. The prefix itself and a filesystem root are refused.
    return !root.empty() && !prefix_.empty() && IsInside(root, prefix_) && root != prefix_ && !os::IsRootHostPath(root);
  }

  // The resolved path of a field when it lies inside an installation folder; otherwise
  // the line is refused and reported, and nothing is done for it.
  std::optional<fs::path> Inside(const Entry& e, size_t field) {
    const std::string text = e.Field(field);
    fs::path path = Resolved(text);
    // Fields are resolved the same way as roots, so a link on the way is compared by where it
    // leads.
    if (!path.empty())
      for (const fs::path& root : roots_)
        if (IsInside(path, root)) return path;
    Refused(e, "outside the installation's folders named in the journal");
    return std::nullopt;
  }

  // Shows the kind and every field, so the operator sees the whole refused line.
  void Refused(const Entry& e, const std::string& why) {
    std::string line = e.kind;
    for (const std::string& field : e.fields) line += " " + field;
    Say("Refused: " + line + " (" + why + ")", true);
    complete_ = false;
  }

  // What an interrupted copy leaves beside its destination: ".<name>.copy-XXXXXX". Each
  // folder is read once, whatever the number of files the run wrote there.
  void RemoveCopyLeftovers(const fs::path& file) {
    // try_emplace adds an empty map only on the first visit to a folder, and only then is the
    // folder listed.
    auto [at, added] = leftovers_.try_emplace(file.parent_path().string());
    if (added) {
      std::error_code ec;
      for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), ec)) {
        std::string name = entry.path().filename().string();
        // mark is where .copy- starts, six characters before the end. For .app.ini.copy-Ab12Cd (20
        // characters), mark is 8 and the original name is substr(1, 7), app.ini.
        size_t mark = name.size() >= 13 ? name.size() - 12 : std::string::npos;
        if (name[0] == '.' && mark != std::string::npos && name.compare(mark, 6, ".copy-") == 0)
          at->second[name.substr(1, mark - 1)].push_back(entry.path());
      }
    }
    auto found = at->second.find(file.filename().string());
    if (found == at->second.end()) return;
    std::error_code ec;
    // Removal errors are ignored, and the entry is erased so a later call for the same file finds
    // nothing.
    for (const fs::path& leftover : found->second) fs::remove(leftover, ec);
    at->second.erase(found);
  }

  void RemoveFile(const Entry& e) {
    std::optional<fs::path> file = Inside(e, 0);
    if (!file) return;
    RemoveCopyLeftovers(*file);
    struct stat st {};
    if (::lstat(file->c_str(), &st) != 0) return;  // never written, or gone
    const std::string size = e.Field(1), modified = e.Field(2);
    // A new line without size and time, because the source could not be statted, never leads to
    // removal.
    if (size.empty() || modified.empty())
      return Failed(file->string(), "the journal does not say which file the run wrote there; left as it is");
    // The file is removed only while it is still a regular file with the journalled size and
    // exactly the journalled time text.
    if (!S_ISREG(st.st_mode) || std::to_string(st.st_size) != size || TimeText(st.st_mtim) != modified)
      return Failed(file->string(), "changed since the run wrote it; left as it is");
    if (::unlink(file->c_str()) == 0) Say("Removed: " + file->string());
    else Failed(file->string(), "cannot remove it: " + ErrnoText(errno));
  }

  void RemoveFolder(const Entry& e) {
    std::optional<fs::path> folder = Inside(e, 0);
    if (!folder || !Exists(*folder)) return;
    // rmdir removes only an empty folder. Since entries are replayed newest first, the run's files
    // in it are handled before the folder. Both ENOTEMPTY and EEXIST mean the folder is not empty.
    if (::rmdir(folder->c_str()) == 0) return Say("Removed: " + folder->string());
    Failed(folder->string(), errno == ENOTEMPTY || errno == EEXIST ? "the folder holds files this run did not create"
                                                                   : "cannot remove it: " + ErrnoText(errno));
  }

  void Restore(const Entry& e) {
    std::optional<fs::path> original = Inside(e, 0);
    if (!original) return;
    std::optional<fs::path> backup = Inside(e, 1);
    if (!backup) return;
    // Requiring the same parent keeps a line from renaming a file from one installed folder into
    // another.
    if (original->parent_path() != backup->parent_path())
      return Refused(e, "a backup lies in the folder of its original");
    RemoveCopyLeftovers(*original);
    if (!Exists(*backup)) {
      // Journalled before the rename: a run stopped in between left the original in place.
      if (!Exists(*original)) Failed(original->string(), "its backup " + backup->string() + " is missing");
      return;
    }
    // Back to its own name, replacing what the copy wrote there; nothing else is touched.
    if (::rename(backup->c_str(), original->c_str()) == 0) Say("Restored: " + original->string());
    else Failed(original->string(), "cannot rename " + backup->string() + " back: " + ErrnoText(errno));
  }

  void MoveBack(const Entry& e) {
    std::optional<fs::path> oldPath = Inside(e, 0);
    if (!oldPath) return;
    std::optional<fs::path> newPath = Inside(e, 1);
    if (!newPath || !Exists(*newPath) || Exists(*oldPath)) return;  // not moved, or already back
    // RENAME_NOREPLACE keeps anything created at the old name in the meantime from being replaced.
    if (::renameat2(AT_FDCWD, newPath->c_str(), AT_FDCWD, oldPath->c_str(), RENAME_NOREPLACE) == 0)
      Say("Moved back: " + oldPath->string());
    else Failed(oldPath->string(), "cannot move " + newPath->string() + " back: " + ErrnoText(errno));
  }

  // Nothing can be restored here: only copy leftovers are cleared, and the entry does not make the
  // rollback incomplete.
  void Overwritten(const Entry& e) {
    std::optional<fs::path> file = Inside(e, 0);
    if (!file) return;
    RemoveCopyLeftovers(*file);
    Say("Kept: " + file->string() +
        " (overwritten by a file with the same modification time, the same version; no backup was made)");
  }

  // Reported only when the path lies inside a root; it always makes the rollback incomplete.
  void Unsaved(const Entry& e) {
    if (std::optional<fs::path> file = Inside(e, 0))
      Failed(file->string(), "overwritten although its backup failed; the old version is lost");
  }

  void Deleted(const Entry& e) {
    std::optional<fs::path> path = Inside(e, 0);
    if (!path) return;
    // An empty KEPT means deleted for good. A missing path is reported as lost; one that exists
    // again is left alone.
    if (e.Field(1).empty()) {
      if (!Exists(*path)) Failed(path->string(), "deleted as obsolete; there is no backup");
      return;
    }
    fs::path kept = Resolved(e.Field(1));
    // KEPT must lie strictly below the .removed folder. When RollBack found no usable one,
    // removedFolder_ is empty and every kept item is refused.
    if (kept.empty() || removedFolder_.empty() || !IsInside(kept, removedFolder_) || kept == removedFolder_)
      return Refused(e, "a removed item is kept only in the .removed folder beside its journal");
    if (!Exists(kept)) {
      if (!Exists(*path)) Failed(path->string(), "removed as obsolete; its kept copy " + kept.string() + " is missing");
      return;  // otherwise the run stopped before it moved the item
    }
    if (Exists(*path))
      return Failed(path->string(), "something new is in its place; the removed item stays at " + kept.string());
    // MoveItem recreates missing parent folders of the original path and also works across file
    // systems.
    if (std::string error = MoveItem(kept.string(), path->string()); !error.empty())
      return Failed(path->string(), "cannot move " + kept.string() + " back: " + error);
    Say("Restored: " + path->string());
  }

  void RestoreBuild(const Entry& e) {
    std::optional<fs::path> iniFile = Inside(e, 0);
    if (!iniFile) return;
    const std::string build = e.Field(1);
    // A build holding a control character is refused before anything is written.
    for (char c : build)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return Refused(e, "the build holds a control character");
    std::optional<std::string_view> value;
    if (!build.empty()) value = build;  // no build before: the key goes again
    if (std::uint32_t code =
            os::WritePrivateProfileString(TalvoVersion::kSection, TalvoVersion::kKey, value, iniFile->string()))
      return Failed(iniFile->string(), "cannot record the build again: " + os::SystemMessageText(code));
    // The time is restored only when the journal holds one in exact TimeText form. UTIME_OMIT
    // leaves the access time unchanged, and AT_SYMLINK_NOFOLLOW does not follow a link.
    if (std::optional<struct timespec> modified = ParseTime(e.Field(2))) {
      const struct timespec times[2] = {{0, UTIME_OMIT}, *modified};
      if (::utimensat(AT_FDCWD, iniFile->c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return Failed(iniFile->string(), "cannot give it back its modification time: " + ErrnoText(errno));
    }
    Say("Restored build: " + (build.empty() ? std::string("(none)") : build) + " in " + iniFile->string());
  }

  std::ostream& out_;
  // The .removed folder of this journal, or empty when RollBack found none usable.
  fs::path removedFolder_;
  fs::path prefix_;
  std::vector<fs::path> roots_;
  // Folder path, then original file name, then the copy leftovers found for that name.
  std::map<std::string, std::map<std::string, std::vector<fs::path>>> leftovers_;
  bool complete_ = true;
};

// Reads a journal the rollback may trust: a regular file of a bounded size that belongs to
// root or the running user and that nobody else may write.
std::optional<std::string> ReadTrustedJournal(const std::string& file, std::string& why) {
  // O_NOFOLLOW refuses a link as the last component. O_NONBLOCK keeps open from waiting on a FIFO,
  // which the S_ISREG check then refuses.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = ErrnoText(errno);
    return std::nullopt;
  }
  // Closes the descriptor on every return path.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // The checks use the open descriptor, so the file that is read is the one that was checked.
  if (::fstat(fd, &st) != 0) why = ErrnoText(errno);
  else if (!S_ISREG(st.st_mode)) why = "not a regular file";
  else if (st.st_size > kMaxJournalSize) why = "larger than " + std::to_string(kMaxJournalSize) + " bytes";
  else why = UntrustedReason(st);
  if (!why.empty()) return std::nullopt;
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  // A short read, for example from a file that shrank, ends the loop, and the text is cut to what
  // was read.
  while (done < text.size()) {
    ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  text.resize(done);
  return text;
}

// Replaces the journal by a copy that ends with the "rolledback" line; the journal is
// either the old one or the marked one, never a part.
std::string MarkRolledBack(const fs::path& journal, const std::string& text) {
  struct stat st {};
  if (::stat(journal.c_str(), &st) != 0) return ErrnoText(errno);
  // The temporary file lies in the journal's own folder, so the final rename stays within one file
  // system and replaces the journal in one step.
  std::string temp = (journal.parent_path() / ("." + journal.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return ErrnoText(errno);
  std::string marked = text;
  if (!marked.empty() && marked.back() != '\n') marked += "\n";
  marked += Line("rolledback", {LocalTimeText("%Y-%m-%d %H:%M:%S")});
  // The new file keeps the old mode limited to 0644. fsync runs before the rename so that the
  // marked contents are on disk when the name switches.
  bool ok = WriteAll(fd, marked) && ::fchmod(fd, st.st_mode & 0644) == 0 && ::fsync(fd) == 0;
  // errno is saved before close can change it. If only the rename fails, the rename's errno is
  // reported instead.
  int error = errno;
  ::close(fd);
  if (ok && ::rename(temp.c_str(), journal.c_str()) == 0) return {};
  error = ok ? errno : error;
  ::unlink(temp.c_str());
  return ErrnoText(error);
}

// Removes the folders a complete rollback emptied in the .removed folder, deepest first.
void RemoveEmptyFolders(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> folders;
  // Folders are collected parent before child and removed in reverse, so children go first. rmdir
  // simply fails on any folder that still holds something, and links to folders are skipped.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::rmdir(it->c_str());
  ::rmdir(folder.c_str());
}

}  // namespace

void JournalInstallationFolder(const std::string& folder) { AddRoot(folder); }
void JournalBackup(const std::string& original, const std::string& backup) { Append("backup", original, backup); }
void JournalUnsaved(const std::string& file) { Append("unsaved", file); }
void JournalCreatedFolder(const std::string& folder) { Append("folder", folder); }
void JournalCreatedFile(const std::string& file, const std::string& source) {
  struct stat st {};
  JournalState& s = State();
  // Without a source, or when it cannot be statted, the line has no size and time, and rollback
  // will not remove that file.
  if (source.empty() || ::stat(source.c_str(), &st) != 0) return Append("new", file);
  std::lock_guard lock(s.mutex);
  AppendLocked(s, "new", {file, std::to_string(st.st_size), TimeText(st.st_mtim)});
}
void JournalOverwritten(const std::string& file) { Append("overwrite", file); }
void JournalMoved(const std::string& oldPath, const std::string& newPath) { Append("move", oldPath, newPath); }
void JournalDeleted(const std::string& path, const std::string& kept) { Append("deleted", path, kept); }
void JournalBuild(const std::string& iniFile, const std::string& previousBuild) {
  // The ini file's folder becomes a root, so rollback may act on the file.
  AddRoot(fs::path(iniFile).parent_path().string());
  // The file's modification time too: recording the build rewrites it, and a rollback that
  // records the old build again gives the file back the time it had.
  struct stat st {};
  std::vector<std::string> fields = {iniFile, previousBuild};
  // No time field when the file does not exist yet; ParseTime then finds nothing and rollback
  // leaves the time alone.
  if (::stat(iniFile.c_str(), &st) == 0) fields.push_back(TimeText(st.st_mtim));
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  AppendLocked(s, "build", fields);
}

std::string CurrentJournalPath() {
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  return s.path;
}

std::string RemovedItemsFolder() {
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  // The journal is opened here if needed, so the .removed name always matches a journal:
  // setup-X.journal gives setup-X.removed. The result is empty when no journal could be created.
  if (s.fd < 0 && !s.failed) Open(s);
  if (s.path.size() <= std::strlen(kJournalSuffix)) return {};
  return s.path.substr(0, s.path.size() - std::strlen(kJournalSuffix)) + kRemovedSuffix;
}

std::string RemovedItemPath(const std::string& windowsPath) {
  std::string folder = RemovedItemsFolder();
  if (folder.empty()) return {};
  // Only its owner may reach what it keeps, whatever the umask: rollback trusts no other folder.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  std::string path = windowsPath;
  // After the separators become backslashes and empty parts are dropped, \\srv\sh\a maps to
  // UNC/srv/sh/a and C:\Prog\x maps to C/Prog/x below the folder. A path with neither a UNC start
  // nor a drive gives empty.
  std::replace(path.begin(), path.end(), '/', '\\');
  std::vector<std::string> parts;
  for (const std::string& part : Split(path, "\\"))
    if (!part.empty()) parts.push_back(part);
  if (path.starts_with("\\\\")) parts.insert(parts.begin(), "UNC");
  else if (!parts.empty() && parts[0].size() == 2 && parts[0][1] == ':') parts[0] = parts[0].substr(0, 1);
  else return {};
  fs::path kept = folder;
  for (const std::string& part : parts) {
    // A "." or ".." part gives empty, so the name cannot leave the folder.
    if (part == "." || part == "..") return {};
    kept /= part;
  }
  return kept.string();
}

// Everything is reset, including failed, so the next change opens a new journal under a new name
// and writes its roots again.
void CloseJournal() {
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.failed = false;
  s.path.clear();
  s.pendingRoots.clear();
  s.roots.clear();
}

int RollBack(const std::string& journalFile, std::ostream& out) {
  // This Undo has no .removed folder and is used only to report a journal that cannot be used.
  Undo undo(out, {});
  std::string why;
  std::optional<std::string> text = ReadTrustedJournal(journalFile, why);
  if (!text) {
    undo.Say("Not a setup undo journal that can be trusted: " + journalFile + " (" + why + ")", true);
    return kRollbackBadJournal;
  }
  std::vector<std::string> lines = Split(*text, "\n");
  if (lines.empty() || lines[0] != kHeader) {
    undo.Say("Not a setup undo journal: " + journalFile, true);
    return kRollbackBadJournal;
  }
  // The .removed folder of this journal: a real folder beside it that nobody else may write.
  std::error_code ec;
  // The canonical journal path gives the .removed name. That folder is used only when lstat finds
  // a real folder that passes the ownership checks; otherwise it stays empty.
  fs::path journal = fs::canonical(fs::absolute(journalFile, ec), ec);
  fs::path removed;
  if (!ec && journal.string().ends_with(kJournalSuffix)) {
    std::string name = journal.filename().string();
    removed = journal.parent_path() / (name.substr(0, name.size() - std::strlen(kJournalSuffix)) + kRemovedSuffix);
    struct stat st {};
    if (::lstat(removed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !UntrustedReason(st).empty()) removed.clear();
  }
  Undo run(out, removed);
  std::vector<Entry> entries;
  // Blank and comment lines are skipped. A rolledback line ends the rollback at once with success
  // and no change.
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = Split(line, "\t");
    Entry entry{fields[0], std::vector<std::string>(fields.begin() + 1, fields.end())};
    if (entry.kind == "rolledback") {
      run.Say("The run was rolled back already (" + entry.Field(0) + "); nothing was changed.");
      return kRollbackComplete;
    }
    // Roots are only collected during this loop, so every root is known before any entry is
    // applied.
    if (entry.kind == "root") run.AddRoot(entry.Field(0));
    else entries.push_back(std::move(entry));
  }
  // Newest first, so each change is undone after the changes that followed it; for example, a file
  // is removed before the folder the run created for it.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) run.Apply(*it);
  if (!run.Complete()) {
    run.Say("The run was undone except for the items listed above.");
    return kRollbackIncomplete;
  }
  // Empty folders in .removed are cleared only when every entry was undone.
  if (!removed.empty()) RemoveEmptyFolders(removed);
  // Marking comes last. A journal whose run was not fully undone stays unmarked, so the rollback
  // can run again.
  if (std::string error = MarkRolledBack(journal, *text); !error.empty()) {
    run.Say("The run was undone, but the journal could not be marked as rolled back (" + error + ").", true);
    return kRollbackIncomplete;
  }
  run.Say("The run was undone.");
  return kRollbackComplete;
}

}  // namespace qd::setup

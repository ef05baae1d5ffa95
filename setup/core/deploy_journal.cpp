#include "setup/core/deploy_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

#include "base/text.h"
#include "base/text_compare.h"
#include "common/report.h"
#include "platform/os/paths.h"
#include "platform/os/profile.h"
#include "platform/os/win32_errors.h"
#include "setup/core/run_summary.h"
#include "setup/core/special_folder.h"
#include "setup/core/talvo_version.h"

namespace qd::setup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "# setup undo journal 1";

struct JournalState {
  std::mutex mutex;
  int fd = -1;
  bool failed = false;  // could not be created: the run goes on without one
  std::string path;
};

JournalState& State() {
  static JournalState state;
  return state;
}

std::string LocalTimeText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

fs::path JournalFolder() {
  const char* log = std::getenv("QD_EVENTLOG_FILE");
  if (log && *log) {
    fs::path folder = fs::path(log).parent_path();
    return folder.empty() ? fs::path(".") : folder;
  }
  return fs::path(os::ToHostPath(CQdSpecialFolder::RunningProcessFolder()));
}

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

// Opens a new journal with a name no other run has taken (two runs within a second get "-2", "-3", ...).
void Open(JournalState& s) {
  fs::path folder = JournalFolder();
  std::string stem = "setup-" + LocalTimeText("%Y-%m-%d_%H.%M.%S");
  for (int n = 1; n < 1000 && s.fd < 0; ++n) {
    fs::path candidate = folder / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".journal");
    s.fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (s.fd >= 0) s.path = candidate.string();
    else if (errno != EEXIST) break;
  }
  if (s.fd < 0) {
    s.failed = true;
    std::string reason = std::strerror(errno);
    RecordProblem("Undo journal not written in " + folder.string() + " (" + reason + ")");
    return;
  }
  WriteAll(s.fd, std::string(kHeader) + "\n# started " + LocalTimeText("%Y-%m-%d %H:%M:%S") + ", package " +
                     CQdSpecialFolder::RunningProcessFolder() +
                     "\n# Obsolete files and folders deleted by the run (\"deleted\") have no backup and cannot be "
                     "restored.\n");
  Report r("PxSetup", "Journal");
  r.EventType(QdEventInformation);
  r.Log("PxSetup.Journal, Undo journal: " + s.path);
}

void Append(const std::string& kind, const std::string& first, const std::string& second = {}) {
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.failed) return;
  if (s.fd < 0) Open(s);
  if (s.fd < 0) return;
  std::string line = kind + "\t" + first + (second.empty() ? "" : "\t" + second) + "\n";
  if (!WriteAll(s.fd, line)) {
    RecordProblem("Undo journal incomplete: " + s.path + " (" + std::strerror(errno) + ")");
    s.failed = true;
  }
}

// --- rollback --------------------------------------------------------------------

struct Entry {
  std::string kind;
  std::string first;
  std::string second;
};

bool Exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// What an interrupted copy leaves beside its destination: ".<name>.copy-XXXXXX".
void RemoveCopyLeftovers(const fs::path& file) {
  std::error_code ec;
  std::string prefix = "." + file.filename().string() + ".copy-";
  for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) fs::remove(entry.path(), ec);
  }
}

// The files in the folder of `file` whose names equal its name without case (the copy may
// have written the package's spelling of the name).
std::vector<fs::path> SameNameFiles(const fs::path& file) {
  std::vector<fs::path> found;
  std::error_code ec;
  std::string name = file.filename().string();
  for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), ec))
    if (EqualsNoCase(entry.path().filename().string(), name)) found.push_back(entry.path());
  return found;
}

class Undo {
 public:
  explicit Undo(std::ostream& out) : out_(out) {}

  void Apply(const Entry& e) {
    if (e.kind == "new") RemoveFile(e.first);
    else if (e.kind == "folder") RemoveFolder(e.first);
    else if (e.kind == "backup") Restore(e.first, e.second);
    else if (e.kind == "move") MoveBack(e.first, e.second);
    else if (e.kind == "overwrite") Overwritten(e.first);
    else if (e.kind == "unsaved") Failed(e.first, "overwritten although its backup failed; the old version is lost");
    else if (e.kind == "deleted") Deleted(e.first);
    else if (e.kind == "build") RestoreBuild(e.first, e.second);
    else Failed(e.first, "unknown journal entry \"" + e.kind + "\"");
  }

  bool Complete() const { return complete_; }

 private:
  void RemoveFile(const fs::path& file) {
    RemoveCopyLeftovers(file);
    if (!Exists(file)) return;
    std::error_code ec;
    if (fs::remove(file, ec)) out_ << "Removed: " << file.string() << "\n";
    else Failed(file, "cannot remove it: " + ec.message());
  }

  void RemoveFolder(const fs::path& folder) {
    if (!Exists(folder)) return;
    if (::rmdir(folder.c_str()) == 0) {
      out_ << "Removed: " << folder.string() << "\n";
      return;
    }
    Failed(folder, errno == ENOTEMPTY || errno == EEXIST ? "the folder holds files this run did not create"
                                                         : std::string("cannot remove it: ") + std::strerror(errno));
  }

  void Restore(const fs::path& original, const fs::path& backup) {
    RemoveCopyLeftovers(original);
    if (!Exists(backup)) {
      // Journalled before the rename: a run stopped in between left the original in place.
      if (!Exists(original)) Failed(original, "its backup " + backup.string() + " is missing");
      return;
    }
    std::error_code ec;
    for (const fs::path& replacement : SameNameFiles(original))
      if (replacement != backup) fs::remove(replacement, ec);
    fs::rename(backup, original, ec);
    if (ec) Failed(original, "cannot rename " + backup.string() + " back: " + ec.message());
    else out_ << "Restored: " << original.string() << "\n";
  }

  void MoveBack(const fs::path& oldPath, const fs::path& newPath) {
    if (!Exists(newPath) || Exists(oldPath)) return;  // not moved, or already back
    std::error_code ec;
    fs::rename(newPath, oldPath, ec);
    if (ec) Failed(oldPath, "cannot move " + newPath.string() + " back: " + ec.message());
    else out_ << "Moved back: " << oldPath.string() << "\n";
  }

  void Overwritten(const fs::path& file) {
    RemoveCopyLeftovers(file);
    out_ << "Kept: " << file.string()
         << " (overwritten by a file with the same modification time, the same version; no backup was made)\n";
  }

  void Deleted(const std::string& path) {
    if (Exists(os::ToHostPath(path))) return;  // the deletion did not happen
    Failed(path, "deleted as obsolete; there is no backup");
  }

  void RestoreBuild(const std::string& iniFile, const std::string& build) {
    std::optional<std::string_view> value;
    if (!build.empty()) value = build;  // no build before: the key goes again
    if (std::uint32_t code = os::WritePrivateProfileString(TalvoVersion::kSection, TalvoVersion::kKey, value, iniFile))
      Failed(iniFile, "cannot record the build again: " + os::SystemMessageText(code));
    else out_ << "Restored build: " << (build.empty() ? "(none)" : build) << " in " << iniFile << "\n";
  }

  void Failed(const fs::path& path, const std::string& why) {
    out_ << "Not restored: " << path.string() << " (" << why << ")\n";
    complete_ = false;
  }

  std::ostream& out_;
  bool complete_ = true;
};

}  // namespace

void JournalBackup(const std::string& original, const std::string& backup) { Append("backup", original, backup); }
void JournalUnsaved(const std::string& file) { Append("unsaved", file); }
void JournalCreatedFolder(const std::string& folder) { Append("folder", folder); }
void JournalCreatedFile(const std::string& file) { Append("new", file); }
void JournalOverwritten(const std::string& file) { Append("overwrite", file); }
void JournalMoved(const std::string& oldPath, const std::string& newPath) { Append("move", oldPath, newPath); }
void JournalDeleted(const std::string& path) { Append("deleted", path); }
void JournalBuild(const std::string& iniFile, const std::string& previousBuild) {
  Append("build", iniFile, previousBuild);
}

std::string CurrentJournalPath() {
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  return s.path;
}

void CloseJournal() {
  JournalState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.failed = false;
  s.path.clear();
}

int RollBack(const std::string& journalFile, std::ostream& out) {
  std::ifstream in(journalFile, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kHeader) {
    out << "Not a setup undo journal: " << journalFile << "\n";
    return kRollbackBadJournal;
  }
  std::vector<Entry> entries;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = Split(line, "\t");
    entries.push_back({fields[0], fields.size() > 1 ? fields[1] : "", fields.size() > 2 ? fields[2] : ""});
  }
  Undo undo(out);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) undo.Apply(*it);
  out << (undo.Complete() ? "The run was undone.\n" : "The run was undone except for the items listed above.\n");
  return undo.Complete() ? kRollbackComplete : kRollbackIncomplete;
}

}  // namespace qd::setup

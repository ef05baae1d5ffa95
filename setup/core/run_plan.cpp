/*
 * Holds the process-wide dry-run flag, the stream the plan lines go to, and the copy's progress
 * totals. One mutex guards the stream and the progress state. The copy calls StartCopyProgress,
 * then FileCopied for each file, then EndCopyProgress; a FileCopied call outside that window
 * changes nothing.
 */
#include "setup/core/run_plan.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "common/report.h"
#include "platform/os/paths.h"
#include "platform/ui/user_interface.h"

namespace qd::setup {
namespace {

std::atomic<bool> g_dryRun{false};
std::mutex g_mutex;
std::ostream* g_planOutput = nullptr;
bool g_progressOn = false;
ui::StatusProgress g_progress;

}  // namespace

bool DryRun() noexcept { return g_dryRun.load(); }
void SetDryRun(bool dryRun) noexcept { g_dryRun.store(dryRun); }

void PlanLine(const std::string& line) {
  {
    std::lock_guard lock(g_mutex);
    std::ostream& out = g_planOutput ? *g_planOutput : std::cout;
    out << line << '\n';
    out.flush();
  }
  Report note("", "DryRun");
  note.EventType(QdEventInformation);
  note.Log("Dry run: " + line);
}

void SetPlanOutput(std::ostream* out) {
  std::lock_guard lock(g_mutex);
  g_planOutput = out;
}

// Adds to files and bytes rather than setting them, so callers start them at zero; a root that is
// not a real folder leaves both untouched.
void CountPayload(const std::string& hostFolder, int64_t& files, int64_t& bytes) {
  std::error_code ec;
  namespace fs = std::filesystem;
  if (!fs::is_directory(fs::symlink_status(hostFolder, ec))) return;
  // The walk stops at the first iteration error and keeps what it has counted so far.
  for (fs::recursive_directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    fs::file_status status = it->symlink_status(statusError);
    if (statusError || !fs::is_regular_file(status)) continue;
    ++files;
    bytes += static_cast<int64_t>(it->file_size(statusError));
  }
}

void StartCopyProgress(int64_t files, int64_t bytes) {
  {
    std::lock_guard lock(g_mutex);
    g_progressOn = files > 0;
    g_progress = {0, files, 0, bytes};
    if (!g_progressOn) return;
  }
  ui::CurrentInterface().ShowProgress({0, files, 0, bytes});
}

void FileCopied(const std::string& sourceFile) {
  struct stat st {};
  // A file whose size cannot be read still counts as copied, with zero bytes.
  const int64_t size = ::stat(os::ToHostPath(sourceFile).c_str(), &st) == 0 ? st.st_size : 0;
  ui::StatusProgress now;
  {
    std::lock_guard lock(g_mutex);
    if (!g_progressOn) return;
    ++g_progress.filesDone;
    g_progress.bytesDone += size;
    now = g_progress;
  }
  // The window is updated outside the lock, from a copy of the totals.
  ui::CurrentInterface().ShowProgress(now);
}

void EndCopyProgress() {
  std::lock_guard lock(g_mutex);
  g_progressOn = false;
}

}  // namespace qd::setup

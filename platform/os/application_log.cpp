/*
 * Routes each application event to one main sink picked by the low four bits of the mode given to
 * StartApplicationLog: nothing, the target file, or syslog. While capture is on, the in-memory
 * list replaces the target file or syslog. The same event is then also appended to an extra file,
 * named by SetApplicationLogFile or else $QD_EVENTLOG_FILE. All state sits in one never-freed
 * LogState behind a mutex that every entry point takes; the noexcept calls swallow any exception.
 * Syslog is opened on the first event that reaches it.
 */
#include "platform/os/application_log.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

#include "platform/os/paths.h"
#include "platform/os/program_info.h"

namespace qd::os {

namespace {

struct LogState {
  std::mutex mutex;
  std::string target;
  int mode = kLogModeAuto;
  std::optional<std::string> extraFile;  // unset: $QD_EVENTLOG_FILE decides
  bool capturing = false;
  std::vector<CapturedEvent> captured;
  std::string syslogIdent;  // openlog keeps the pointer
  bool syslogOpen = false;
};

LogState& State() {
  static LogState* s = new LogState;  // never destroyed: logging works until the very end
  return *s;
}

const char* TypeWord(int type) {
  switch (type) {
    case kEventError: return "Error";
    case kEventWarning: return "Warning";
    default: return "Information";
  }
}

int SyslogPriority(int type) {
  switch (type) {
    case kEventError: return LOG_ERR;
    case kEventWarning: return LOG_WARNING;
    default: return LOG_INFO;
  }
}

// openlog runs once, with the program name and LOG_PID. The "%.*s" format passes the text as data,
// so a '%' in it is not interpreted and no terminating null is needed.
void WriteSyslog(LogState& s, std::string_view text, int type) {
  if (!s.syslogOpen) {
    s.syslogIdent = GetProgramIdentity().name;
    ::openlog(s.syslogIdent.c_str(), LOG_PID, LOG_USER);
    s.syslogOpen = true;
  }
  ::syslog(SyslogPriority(type), "%.*s", static_cast<int>(text.size()), text.data());
}

// The file is opened and closed for each event, so no handle is kept. An empty host path or a
// failed open silently drops the line.
void AppendLine(const std::string& file, std::string_view text, int type) {
  std::string host = ToHostPath(file);
  if (host.empty()) return;
  std::FILE* f = std::fopen(host.c_str(), "ab");
  if (!f) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // Each line is the local timestamp, a tab, the type word, a tab, and the text.
  std::string line = std::string(stamp) + "\t" + TypeWord(type) + "\t";
  for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;  // one line per event
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

}  // namespace

void StartApplicationLog(std::string_view targetFile, int mode) noexcept {
  try {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.target = std::string(targetFile);
    s.mode = mode;
    // Only kLogModeToFile with the overwrite bit and a non-empty target empties the file. For
    // example, mode 18 (2 | 16) truncates and mode 2 appends. Mode 16 alone has low bits 0, which
    // means syslog, so nothing is truncated.
    if ((mode & 0x0F) == kLogModeToFile && (mode & kLogModeOverwrite) && !s.target.empty()) {
      std::string host = ToHostPath(s.target);
      if (std::FILE* f = std::fopen(host.c_str(), "wb")) std::fclose(f);
    }
  } catch (...) {
  }
}

void LogApplicationEvent(std::string_view text, int eventType) noexcept {
  try {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // kLogModeAuto, kLogModeToSystem and any other unrecognised value end up at syslog.
    // kLogModeOff returns before capture and before the extra file.
    int mode = s.mode & 0x0F;
    if (mode == kLogModeOff) return;
    if (s.capturing) s.captured.push_back({eventType, std::string(text)});
    else if (mode == kLogModeToFile) AppendLine(s.target, text, eventType);
    else WriteSyslog(s, text, eventType);

    std::string extra;
    // Once SetApplicationLogFile has been called, even with an empty string, the environment
    // variable is no longer read. The extra file is written even while capturing.
    if (s.extraFile) extra = *s.extraFile;
    else if (const char* env = std::getenv("QD_EVENTLOG_FILE")) extra = env;
    if (!extra.empty()) AppendLine(extra, text, eventType);
  } catch (...) {
  }
}

void SetApplicationLogFile(std::string_view file) noexcept {
  try {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.extraFile = std::string(file);
  } catch (...) {
  }
}

std::string ApplicationLogTarget() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.target;
}

void CaptureApplicationLog(bool on) noexcept {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Turning capture off keeps the events gathered so far until ClearCapturedApplicationEvents.
  s.capturing = on;
}

std::vector<CapturedEvent> CapturedApplicationEvents() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.captured;
}

void ClearCapturedApplicationEvents() noexcept {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.captured.clear();
}

}  // namespace qd::os

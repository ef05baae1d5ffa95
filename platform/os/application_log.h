#pragma once
// The application log: where the system's events go. Sinks:
//   - syslog (default): ident = program name; type 1 LOG_ERR, 2 LOG_WARNING,
//     4 (and any other) LOG_INFO;
//   - a file, when $QD_EVENTLOG_FILE names one or SetApplicationLogFile was
//     called: one line per event, "yyyy-mm-dd hh:mm:ss<TAB>Type<TAB>text";
//   - an in-memory capture for tests, which replaces syslog while it is on.
// Nothing here throws; a sink that fails is skipped.

#include <string>
#include <string_view>
#include <vector>

namespace qd::os {

constexpr int kEventError = 1;
constexpr int kEventWarning = 2;
constexpr int kEventInformation = 4;

// Modes of StartApplicationLog.
constexpr int kLogModeAuto = 0;        // the system log (syslog)
constexpr int kLogModeOff = 1;         // nothing is written
constexpr int kLogModeToFile = 2;      // the target file instead of the system log
constexpr int kLogModeToSystem = 3;    // the system log
constexpr int kLogModeOverwrite = 16;  // with kLogModeToFile: the file is emptied first

// Starts (or restarts) logging: mode 0 means the system log, where the target
// file is only remembered; see the modes above.
void StartApplicationLog(std::string_view targetFile, int mode) noexcept;

// Writes one event of type 1, 2 or 4.
void LogApplicationEvent(std::string_view text, int eventType) noexcept;

// The extra file sink (host or Windows path); empty turns it off.
void SetApplicationLogFile(std::string_view file) noexcept;

// The target file given to the last StartApplicationLog.
std::string ApplicationLogTarget();

struct CapturedEvent {
  int type = 0;
  std::string text;
  bool operator==(const CapturedEvent&) const = default;
};

// While capturing, events are kept in memory instead of going to syslog.
void CaptureApplicationLog(bool on) noexcept;
std::vector<CapturedEvent> CapturedApplicationEvents();
void ClearCapturedApplicationEvents() noexcept;

}  // namespace qd::os

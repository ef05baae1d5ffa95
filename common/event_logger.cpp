/*
 * Writes log events for the current thread to the application log and, in file mode, to a buffered
 * text file. The level, log mode, file properties and line buffer live in thread_local state
 * shared by every CQdEventLogger on that thread. Only the first logger constructed on a thread
 * reads the level from the registry. LogEvent filters by level, saves any pending error, writes
 * the event, and then puts that error back for the caller. File lines collect in eleven places and
 * are appended to the file only when the last place fills.
 */
#include "common/event_logger.h"

#include <pthread.h>

#include <array>
#include <cstdio>
#include <vector>

#include "base/number_text.h"
#include "base/text_edit.h"
#include "common/common_res.h"
#include "common/error_handling.h"
#include "common/file_utils.h"
#include "common/log_file_mgr.h"
#include "common/this_program.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/utf8.h"
#include "platform/os/application_log.h"
#include "platform/os/program_info.h"
#include "platform/os/registry.h"

namespace qd {

namespace {

// WriteToApplicationLog cuts the message at the offset utf8::ByteOffset gives for this count, and
// writes one application-log event per piece.
constexpr size_t kEventChunk = 908;
// The number of lines held before a file write; the line stored in the last place triggers the
// write.
constexpr int kBufferPlaces = 11;

// Per-thread state: a level of 0 means the registry has not been read yet, and -1 is stored when
// the read fails.
struct ThreadState {
  int32_t level = 0;  // 0: not read yet
  int32_t logMode = 0;
  Variant properties;  // array: template, file
  std::array<std::string, kBufferPlaces> buffer;
  int count = 0;
};

thread_local ThreadState t_state;

// Reads a level value the way a 4-byte buffer read does: missing values and
// data longer than 4 bytes fail (-1); shorter data fills the low bytes.
int32_t ReadLevelValue(const os::RegistryKey& key, const std::string& name) {
  os::RegistryValue value;
  // The data is read as little-endian: a 2-byte value 0x10 0x00 gives 16, and a 5-byte value gives
  // -1.
  if (key.QueryValue(name, value) != 0 || value.data.size() > 4) return -1;
  uint32_t n = 0;
  for (size_t i = 0; i < value.data.size(); ++i)
    n |= static_cast<uint32_t>(static_cast<unsigned char>(value.data[i])) << (8 * i);
  return static_cast<int32_t>(n);
}

int32_t ReadThreadLevel() {
  std::string path = "SOFTWARE\\Halvorn";
  if (!path.empty() && path.front() == '\\') path.erase(0, 1);
  for (char& c : path)
    if (c == '/') c = '\\';
  os::RegistryKey key;
  auto registry = os::Registry::Machine();
  if (!registry || registry->OpenKey(os::RegistryRoot::LocalMachine, path, key) != 0) return -1;
  // The program-specific value EventLogLevel_<program name> wins; when it is missing, too long or
  // 0, the general EventLogLevel is read. A final 0 also becomes -1, so that level 0 stays
  // reserved for "not read yet".
  int32_t result = ReadLevelValue(key, "EventLogLevel_" + ThisProgram().name);
  if (result == -1 || result == 0) result = ReadLevelValue(key, "EventLogLevel");
  key.Close();
  return result == 0 ? -1 : result;
}

// True only for a one-dimensional array whose bounds include the index.
bool HasElement(const Variant& list, int32_t index) {
  if (!list.IsArray()) return false;
  const SafeArray& a = *list.AsArray();
  return a.Dimensions() == 1 && index >= a.LBound(1) && index <= a.UBound(1);
}

std::string ElementText(const Variant& list, int32_t index) {
  if (!HasElement(list, index)) return {};
  const Variant& v = list.AsArray()->At(index);
  // Null and Empty elements give empty text, so WriteEvent falls back to the default template.
  return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

}  // namespace

std::string LongDateText(double oleDate) {
  static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  DateTimeParts p = SplitOleDate(oleDate);
  // Weekday with first day 1 counts Sunday as 1, which matches the order of kDays.
  return std::string(kDays[Weekday(oleDate, 1) - 1]) + ", " + kMonths[p.month - 1] + " " + std::to_string(p.day) +
         ", " + std::to_string(p.year);
}

std::string LongTimeText(double oleDate) { return FormatLongTime(TimePart(oleDate)); }

CQdEventLogger::CQdEventLogger() : defaultTemplate_("%2\tType: %4\t%3") {
  logFileMgr_ = std::make_unique<CQdLogFileMgr>();
  // Only a logger constructed while the thread's level is 0 reads the registry and sets log mode
  // 1; later loggers copy the thread's level as it stands when they are constructed.
  if (t_state.level == 0) {
    int32_t level = -1;
    try {
      level = ReadThreadLevel();
    } catch (...) {
      level = -1;
    }
    // A failed read still stores -1, so the registry is not read again on this thread.
    t_state.level = level;
    t_state.logMode = 1;
  }
  level_ = t_state.level;

  try {
    DateTimeParts now = SplitOleDate(Now());
    // The default file name is per hour, of the form Px_YYYY-MM-DD_HH.log in the program folder.
    defaultFile_ = ThisProgram().folder + "\\Px_" + std::to_string(now.year) + "-" + TwoDigits(now.month) + "-" +
                   TwoDigits(now.day) + "_" + TwoDigits(now.hour) + ".log";
    auto list = SafeArray::CreateVector(2);
    list->At(0) = Variant(defaultTemplate_);
    list->At(1) = Variant(defaultFile_);
    // Every new logger overwrites the thread's properties with these defaults, which replaces any
    // properties set earlier through SetProperties.
    t_state.properties = Variant(list);
    os::StartApplicationLog(defaultFile_, 0);
  } catch (...) {
    // Construction never fails: a logger without defaults still writes to the log.
  }
}

CQdEventLogger::~CQdEventLogger() = default;

void CQdEventLogger::SetProperties(const Variant& arrProperties, int32_t lngLogMode) {
  // Only mode 8 together with an array is accepted; anything else is ignored, and the thread's log
  // mode is not changed here.
  if (arrProperties.IsArray() && lngLogMode == 8) t_state.properties = arrProperties;
}

int32_t CQdEventLogger::LogMode() const noexcept { return t_state.logMode; }
void CQdEventLogger::LogMode(int32_t value) noexcept { t_state.logMode = value; }

void CQdEventLogger::InitializeEventLogger(std::string& strLogFileName, std::string& strLogFilePath) {
  Initialize(strLogFileName, strLogFilePath, 0);
}

void CQdEventLogger::Initialize(std::string& strLogFileName, std::string& strLogFilePath, int32_t lngLogMode) {
  // Initialize does nothing when the level is -1, and both names are then left untouched.
  if (level_ == -1) return;
  try {
    // The names are passed by reference and filled in for the caller: PxMM-DD-YYYY_HH.MM.SS.log,
    // and the program folder with a trailing backslash.
    if (strLogFileName.empty()) {
      DateTimeParts now = SplitOleDate(Now());
      strLogFileName = "Px" + TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + std::to_string(now.year) + "_" +
                       TwoDigits(now.hour) + "." + TwoDigits(now.minute) + "." + TwoDigits(now.second) + ".log";
    }
    if (strLogFilePath.empty()) strLogFilePath = ThisProgram().folder;
    if (strLogFilePath.back() != '\\') strLogFilePath += '\\';
    // Modes accumulate: OR-ing keeps every mode set earlier on this thread.
    t_state.logMode |= lngLogMode;
    os::StartApplicationLog(strLogFilePath + strLogFileName, lngLogMode);
  } catch (...) {
  }
}

std::string CQdEventLogger::GetBodyFromTextFile(const std::string& strFileName, int32_t) const {
  try {
    return basFileUtils::ReadTextFile(strFileName, 2);  // the system default encoding
  } catch (...) {
    return {};
  }
}

int32_t CQdEventLogger::EffectiveCallerLevel(const ErrorInfo* oError, int32_t lngCallerLevel) noexcept {
  // An error whose helpFile is "LogLevel" carries its own caller level in helpContext; otherwise a
  // caller level of 0 counts as 1.
  if (oError && oError->helpFile == "LogLevel") return oError->helpContext;
  return lngCallerLevel == 0 ? 1 : lngCallerLevel;
}

void CQdEventLogger::LogEvent(const std::string& strMessage, ErrorInfo* oError, int32_t lngEventType,
                              int32_t lngCallerLevel) noexcept {
  // This is a bitwise test: level 5 passes caller levels 1, 4 and 5 but drops 2.
  if ((level_ & EffectiveCallerLevel(oError, lngCallerLevel)) == 0) return;

  // The pending error is saved before writing and put back afterwards, because the write itself
  // may replace the current error.
  bool saved = false;
  try {
    if (oError == nullptr) {
      if (IsErrorPending(CurrentError())) {
        savedError_.Push(CurrentError());
        saved = true;
      }
    } else {
      savedError_.Push(*oError);
      saved = true;
    }
  } catch (...) {
  }

  try {
    // With no error object the message is written as given, even when a current error was saved;
    // only an explicit pending error adds its text and forces QdEventError.
    if (oError == nullptr || !IsErrorPending(savedError_.Saved())) {
      WriteEvent(strMessage, lngEventType);
    } else {
      const ErrorInfo& e = savedError_.Saved();
      WriteEvent(strMessage + "\t" + FormatErrorText(e.number, e.source, e.description), QdEventError);
    }
  } catch (...) {
    // A failed write sets the level to -1 both for this logger and for the thread.
    level_ = -1;
    t_state.level = -1;
  }

  if (saved) {
    try {
      ClearCurrentError();
      // The error is restored into the object passed in, or into the current error when no object
      // was passed.
      savedError_.Pop(oError ? *oError : CurrentError());
    } catch (...) {
    }
  }
}

std::string CQdEventLogger::FormatErrorText(int32_t number, const std::string& source, const std::string& description) {
  return "Error: #" + std::to_string(number) + "\tSource: " + source + "\tDescription: " + description;
}

void CQdEventLogger::WriteEvent(const std::string& text, int32_t eventType, const std::string& file,
                                const std::string& lineTemplate) {
  int32_t mode = t_state.logMode;
  // Modes 1, 2 and 4 all go to the application log; mode 8 writes to the file only when the
  // properties are an array.
  if (mode & (1 | 2 | 4)) WriteToApplicationLog(text, eventType);
  if ((mode & 8) && t_state.properties.IsArray()) {
    std::string useTemplate = lineTemplate;
    std::string useFile = file;
    // Explicit arguments win, then properties element 0 (template) and element 1 (file), then the
    // default template; the file has no default beyond the properties.
    if (useTemplate.empty() && HasElement(t_state.properties, 0)) useTemplate = ElementText(t_state.properties, 0);
    if (useTemplate.empty()) useTemplate = defaultTemplate_;
    if (useFile.empty() && HasElement(t_state.properties, 1)) useFile = ElementText(t_state.properties, 1);
    AppendToLogFileBuffer(useFile, FormatEventLine(text, useTemplate, eventType));
  }
}

void CQdEventLogger::WriteToApplicationLog(const std::string& text, int32_t eventType) {
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t cut = utf8::ByteOffset(rest, kEventChunk);
    os::LogApplicationEvent(rest.substr(0, cut), eventType);
    rest.remove_prefix(cut);
  }
}

void CQdEventLogger::ShowLogFailure(const std::string& description) noexcept {
  basErrorHandling::ShowMessageBox(description);
}

std::string CQdEventLogger::FormatEventLine(const std::string& message, const std::string& lineTemplate,
                                            int32_t eventType) {
  double now = Now();
  std::string line = lineTemplate;
  // Placeholders: %1 is the long date, %2 the time, %3 the message, %4 the localized type name and
  // %5 the thread id; the default "%2\tType: %4\t%3" gives time, type and message.
  line = ReplaceAll(line, "%1", LongDateText(now));
  line = ReplaceAll(line, "%2", LongTimeText(now));
  line = ReplaceAll(line, "%3", message);
  // Event types other than 1 and 2 are reported as information.
  const char* id = eventType == 1 ? "ERROR_TYPE_ID" : eventType == 2 ? "WARNING_TYPE_ID" : "INFO_TYPE_ID";
  line = ReplaceAll(line, "%4", basCommonRes::LoadCommonResString(id));
  line = ReplaceAll(line, "%5", std::to_string(static_cast<unsigned long>(pthread_self())));
  return line;
}

void CQdEventLogger::AppendToLogFileBuffer(const std::string& file, const std::string& line) {
  try {
    // A new round starts by clearing any lines left from the previous one.
    if (t_state.count == 0) t_state.buffer.fill(std::string());
    t_state.buffer[t_state.count] = line;
    // Places 0 to 9 only store the line; the line stored in place 10 completes the round and
    // triggers the write.
    if (t_state.count != kBufferPlaces - 1) {
      ++t_state.count;
      return;
    }
    // The whole file is read and written back with the eleven lines appended, joined by CR LF.
    std::string body = GetBodyFromTextFile(file, 0);
    std::string lines;
    for (int i = 0; i < kBufferPlaces; ++i) {
      if (i) lines += "\r\n";
      lines += t_state.buffer[i];
    }
    if (!body.empty()) body += "\r\n";
    body += lines;
    // Raises on failure (the buffer then keeps its lines); never logs, since it runs while logging.
    basFileUtils::WriteTextFile(file, body, 0);
    t_state.buffer.fill(std::string());
    t_state.count = 0;
  } catch (const AutomationError& e) {
    ShowLogFailure(e.info().description);
  } catch (const std::exception& e) {
    ShowLogFailure(e.what());
  }
}

namespace basEventLogger {
namespace {
// Created on first use and kept until the thread ends.
thread_local std::unique_ptr<CQdEventLogger> t_shared;

// The logger is created on the thread's first global event; ResetShared destroys it, so the next
// call constructs a new one, which also resets the thread's properties to their defaults.
CQdEventLogger& Shared() {
  if (!t_shared) t_shared = std::make_unique<CQdEventLogger>();
  return *t_shared;
}
}  // namespace

void ResetShared() noexcept { t_shared.reset(); }

void LogGlobalEvent(const std::string& strMessage, ErrorInfo* oError, int32_t lngEventType,
                    int32_t lngCallerLevel) noexcept {
  try {
    Shared().LogEvent(strMessage, oError, lngEventType, lngCallerLevel);
  } catch (...) {
  }
}

// Exposes the shared logger as a log target, creating it first if needed.
ILogTarget& SharedTarget() noexcept { return Shared(); }

}  // namespace basEventLogger

void Trace(const std::string& strMessage, int32_t lngCallerLevel, int32_t lngEventType) noexcept {
  // Trace passes no error object, so a pending current error is saved and restored but not added
  // to the text.
  basEventLogger::LogGlobalEvent(strMessage, nullptr, lngEventType, lngCallerLevel);
}

void ResetEventLoggerThreadStateForTesting() noexcept {
  basEventLogger::ResetShared();
  // Level 0 makes the next logger constructed on this thread read the registry again.
  t_state.level = 0;
  t_state.logMode = 0;
  t_state.properties = Variant();
  t_state.buffer.fill(std::string());
  t_state.count = 0;
}

}  // namespace qd
